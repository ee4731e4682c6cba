#pragma once

#include <array>

#include "engine/ChainSignals.h"
#include "engine/blocks/DirectFormSection.h"
#include "engine/blocks/KWeightingFilter.h"
#include "engine/blocks/LaneQuad.h"
#include "engine/blocks/LaneSections.h"
#include "engine/blocks/OnePoleSection.h"

namespace tessaline
{
/** Band levels against the overall level and the gate detector: gate values G1 .. G4, the
    split controls for the next sample and the second band's gain. */
struct BandGates
{
    static constexpr std::size_t numBands = 4;
    static constexpr std::size_t numHighPassSections = 5;
    static constexpr std::size_t numWeightingSections = 2;

    /** Everything initialise resets. */
    struct State
    {
        // Each band's level followers, which steer the split points on either side of it: the mean
        // follower and the difference follower over the clipped level.
        std::array<double, numBands> levelMean {};
        std::array<double, numBands> levelDifference {};
        ChainFeedback::FromBandGates next; // the split controls for the next sample
        double band2Gain = 0.0;            // applied to Q2 in the next sample
        double overallLevel = 0.0;         // A, the stored output of its follower
    };

    void initialise() noexcept;
    void step (ChainSignals& s, const StageContext& context) noexcept;

    /** The step itself, four bands at a time in Quad; step runs it compiled for AVX (in LaneQuad)
        where the processor has it, otherwise in SplitLaneQuad. */
    template <typename Quad = LaneQuad>
    inline void run (ChainSignals& s, const StageContext& context) noexcept;
    void endOfSample (const ChainSignals& s, const StageContext& context, ChainFeedback::FromBandGates& handBack) noexcept;

    /** Marks the filter objects released (the model's terminate); nothing is freed. */
    void terminate() noexcept;

    /** The factor the density control puts on the detector scale. */
    static double densityFactor (double densityControl) noexcept;

    State state;

    // Set up by initialise and released by terminate: band 3's weighting filter object. Its two
    // sections run beside band 1's first two high-pass sections (bandFilters), so its own states
    // stay at rest.
    KWeightingFilter band3Weighting;

    // Runs on across initialise: the band filters, the level and dominance smoothers, the follower
    // behind the overall level and the split-control smoothers. Quads run four bands side by side
    // (band 1 in lane 0); band 1's high-pass runs both channels (left in lane 0), its first two
    // sections in bandFilters beside band 3's weighting sections (lanes 2 and 3).
    std::array<FullDirectFormSectionLanes<LaneQuad>, numWeightingSections> bandFilters;
    LaneDirectFormCascade<numHighPassSections - numWeightingSections> band1HighPassRest;
    OnePoleSectionLanes<LaneQuad> level50Hz;         // L1, L2, L3 (fast), L4's 50 Hz part
    OnePoleSectionLanes<LaneQuad> slowLevels;        // L3 and L4's 3 Hz parts, L4's 1 Hz part (twice)
    OnePoleSectionLanes<LaneQuad> ownDominance;      // 0.75 Hz
    OnePoleSectionLanes<LaneQuad> restDominance;     // 0.75 Hz
    OnePoleSectionLanes<LaneQuad> dominance;         // 3 Hz: d1 .. d4
    OnePoleSection overallFollower;                  // 0.333 Hz
    OnePoleSectionLanes<LaneQuad> splitSmoothers;    // 0.07 Hz: A, B, C (the fourth lane unused)
};
} // namespace tessaline
