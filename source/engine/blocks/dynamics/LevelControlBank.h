#pragma once

#include <array>
#include <cstddef>

#include "engine/blocks/dynamics/BandLevelControlConstants.h"
#include "engine/blocks/lanes/LaneQuad.h"
#include "engine/blocks/filters/LaneSections.h"
#include "engine/blocks/utilities/NonFiniteStates.h"
#include "engine/blocks/filters/OnePoleSection.h"

namespace tessaline
{
namespace levelControlLanes
{
    template <typename Quad>
    struct LevelControlLanes;
}

/** The four per-band level controls run side by side: every value a BandLevelControl keeps per
    channel is held here per channel and band, so that vector operations move the four bands of a
    channel together, and every value it keeps once is held per band. Each band and channel gets
    exactly the arithmetic of its own BandLevelControl, to the last bit, but for the excess switches:
    those are told from the mix levels (levelControl::AverageExcessLevels and ExcessSwitchGains), the
    same answer but within a rounding of a switching point, mostly without the mix's decibels. Band 1
    (the lowest) comes first; channels are left, right.

    The values only the gain step reads are kept by the gain step itself rather than handed over by
    the detector update: after each pair of steps the state is the plain controls' all the same.

    Every band is handed the same cross-band reference, so the reference's gated smoother, which
    each BandLevelControl runs for itself on identical input, is run once per channel. */
class LevelControlBank
{
public:
    static constexpr std::size_t numBands = 4;

    using BandValues = std::array<double, numBands>;
    using LaneValues = std::array<BandValues, 2>; // [channel][band]

    /** Everything resetStates sets back to its start value (all 0; flags 0.0 for false, 1.0 for true). */
    struct State
    {
        LaneValues posFollower {};
        LaneValues negFollower {};
        LaneValues excessTracker {};
        LaneValues holdTracker {};
        LaneValues boostTracker {};
        LaneValues floorTracker {};    // only the gain step reads it: it keeps its own
        LaneValues reductionMemory {}; // the same
        LaneValues lastReduction {};
        std::array<double, 2> crossRefMemory {};
        std::array<double, 2> flagThreshold {};
        LaneValues aboveFlag {};
        BandValues gateFollowerMemory {}; // the same
        BandValues peakMemory {};
        BandValues peakFastMemory {};
        BandValues peakSlowMemory {};
        BandValues hangCounter {};
        BandValues reductionInput {}; // the bands' own gains as the detector last saw them
        BandValues driveScale {};
    };

    /** What the gain step gives the chain for the current sample (all of it written by the step). */
    struct GainStepOutput
    {
        LaneValues gainReduction; // GR, 0 or more
        LaneValues activity;      // A
    };

    /** What the gain step leaves for the same sample's detector update. */
    struct GainStepResults
    {
        LaneValues increment {};
        LaneValues reduction {};
        LaneValues holdAboveThreshold {}; // 0.0 or 1.0
    };

    /** The inputs of one detector update of all four bands (see BandLevelControl::DetectorInputs). */
    struct DetectorInputs
    {
        LaneValues band {};                       // X
        std::array<double, 2> levelReference {};     // Y, per channel
        std::array<double, 2> crossBandReference {}; // Z, per channel
        BandValues bandRate {};                   // a
        BandValues bandHoldRate {};               // b
        BandValues holdValue {};                  // hv
        BandValues bandWeight {};                 // e
        BandValues levelWeight {};                // lw
        BandValues ownGain { 1.0, 1.0, 1.0, 1.0 }; // lower channel, limited to [0, 1]
        BandValues bandGate {};
        double holdCountRate = 0.0;               // hr
        double gateModulation = 0.0;              // mod
        double floorDb = 0.0;
        double gateToZero = 0.0;                  // gz
        double density = 0.0;
    };

    /** All trackers, memories and flags to 0; the filter states run on, unless no longer finite. */
    void resetStates() noexcept
    {
        state = {};
        auto& f = filters;
        clearNonFiniteStates (f.reductionSmoother, f.gainReductionSmoother, f.bandHighPass, f.followerDifference, f.allPass,
                              f.crossRefSmoother, f.excessRateSmoother, f.gateFollowerSmoother, f.peakFastSmoother, f.peakSlowSmoother);
    }

    /** One gain step of the four bands, in the four-lane type of the chain's form (the rate in every
        lane: a value the wide form spreads is best read from memory). */
    template <typename Quad>
    void gainStep (const BandValues& rate, double gateToZero, const BandValues& bandGate, double density, GainStepOutput& out) noexcept;

    /** One detector update of the four bands, in the four-lane type of the chain's form. */
    template <typename Quad>
    void detectorUpdate (const DetectorInputs& in) noexcept;

    State state;
    GainStepResults gainStepResults; // this sample's, for the detector update

private:
    template <typename Quad>
    friend struct levelControlLanes::LevelControlLanes;


    // Run on from construction; resetStates leaves them alone.
    struct FilterStates
    {
        LaneValues reductionSmoother {};     // 2 Hz
        LaneValues gainReductionSmoother {}; // 250 Hz
        LaneValues bandHighPass {};          // 5 Hz
        LaneValues followerDifference {};    // 3 Hz
        std::array<LaneValues, 3> allPass {};
        LaneOnePoleSection crossRefSmoother;  // 0.5 Hz, both channels
        LaneValues excessRateSmoother {};    // 500 Hz
        BandValues gateFollowerSmoother {};  // 0.08 Hz
        BandValues peakFastSmoother {};      // 3 Hz
        BandValues peakSlowSmoother {};      // 1 Hz
    };
    FilterStates filters;
    levelControl::FloorGains floorGains;
    levelControl::ExcessSwitchGains excessSwitchGains;
};
} // namespace tessaline

#include "engine/blocks/dynamics/LevelControlLanes.h"
