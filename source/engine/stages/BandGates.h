#pragma once

#include <array>

#include "engine/ChainSignals.h"
#include "engine/blocks/DirectFormSection.h"
#include "engine/blocks/KWeightingFilter.h"
#include "engine/blocks/OnePoleSection.h"

namespace tessaline
{
/** Band levels against the overall level and the gate detector: gate values G1 .. G4, the
    split controls for the next sample and the second band's gain. */
struct BandGates
{
    static constexpr std::size_t numBands = 4;
    static constexpr std::size_t numHighPassSections = 5;

    /** The followers of one adjacent pair of bands whose difference steers a split point. */
    struct SplitFollowers
    {
        double lowerMean = 0.0;
        double upperMean = 0.0;
        double lowerDifference = 0.0;
        double upperDifference = 0.0;
    };

    /** Everything initialise resets. */
    struct State
    {
        std::array<SplitFollowers, 3> split {}; // Q1/Q2, Q2/Q3, Q3/Q4
        ChainFeedback::FromBandGates next;      // the split controls for the next sample
        double band2Gain = 0.0;                 // applied to Q2 in the next sample
        double overallLevel = 0.0;              // A, the stored output of its follower
    };

    void initialise() noexcept;
    void step (ChainSignals& s, const StageContext& context) noexcept;
    void endOfSample (const ChainSignals& s, const StageContext& context, ChainFeedback::FromBandGates& handBack) noexcept;

    /** Marks the filter objects released (the model's terminate); nothing is freed. */
    void terminate() noexcept;

    /** The factor the density control puts on the detector scale. */
    static double densityFactor (double densityControl) noexcept;

    State state;

    // Set up by initialise.
    KWeightingFilter band3Weighting;

    // Runs on across initialise: the band filters, the level and dominance smoothers, the follower
    // behind the overall level and the split-control smoothers.
    std::array<std::array<DirectFormSection, numHighPassSections>, 2> band1HighPass;
    std::array<OnePoleSection, numBands> level50Hz;     // L1 .. L4
    OnePoleSection band3Level3Hz;
    OnePoleSection band4Level3Hz;
    OnePoleSection band4Level1Hz;
    std::array<OnePoleSection, numBands> ownDominance;  // 0.75 Hz
    std::array<OnePoleSection, numBands> restDominance; // 0.75 Hz
    std::array<OnePoleSection, numBands> dominance;     // 3 Hz: d1 .. d4
    OnePoleSection overallFollower;                     // 0.333 Hz
    std::array<OnePoleSection, 3> splitSmoother;        // 0.07 Hz
};
} // namespace tessaline
