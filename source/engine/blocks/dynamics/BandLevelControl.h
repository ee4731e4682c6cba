#pragma once

#include <array>

#include "engine/blocks/utilities/NonFiniteStates.h"
#include "engine/blocks/filters/OnePoleSection.h"

namespace tessaline
{
/** One per-band level control. Its gain step, in the middle of the chain, turns the band's gate value
    and the trackers into a smoothed gain reduction per channel (the band gain is 1 - GR) and an activity
    value; its detector update, at the end of the chain, analyses the band's signal against a level
    reference and moves the trackers that the next sample's gain step reads. Channels are left, right. */
class BandLevelControl
{
public:
    using ChannelValues = std::array<double, 2>;

    /** Everything resetStates sets back to its start value (all 0, flags false). */
    struct State
    {
        ChannelValues posFollower {};
        ChannelValues negFollower {};
        ChannelValues excessTracker {};
        ChannelValues holdTracker {};
        ChannelValues boostTracker {};
        ChannelValues floorTracker {};
        ChannelValues reductionMemory {};
        ChannelValues lastReduction {};
        ChannelValues crossRefMemory {};
        ChannelValues flagThreshold {};
        std::array<bool, 2> aboveFlag {};
        double gateFollowerMemory = 0.0;
        double peakMemory = 0.0;
        double peakFastMemory = 0.0;
        double peakSlowMemory = 0.0;
        double hangCounter = 0.0;
        double reductionInput = 0.0; // the band's own gain as the detector last saw it
        double driveScale = 0.0;
    };

    /** What the gain step gives the chain for the current sample. */
    struct GainStepOutput
    {
        ChannelValues gainReduction {}; // GR, 0 or more
        ChannelValues activity {};      // A
    };

    /** What the gain step leaves for the same sample's detector update. */
    struct GainStepResults
    {
        ChannelValues increment {};          // inc
        ChannelValues reduction {};          // red
        ChannelValues smoothedReduction {};  // becomes reductionMemory
        ChannelValues floor {};              // becomes floorTracker
        std::array<bool, 2> holdAboveThreshold {};
        double gateFollower = 0.0;           // gf, becomes gateFollowerMemory
    };

    /** The inputs of one detector update; the chain gives each band its own. */
    struct DetectorInputs
    {
        ChannelValues band {};               // X
        ChannelValues levelReference {};     // Y
        double bandRate = 0.0;               // a
        double bandHoldRate = 0.0;           // b
        double holdCountRate = 0.0;          // hr
        double holdValue = 0.0;              // hv
        ChannelValues crossBandReference {}; // Z
        double bandWeight = 0.0;             // e
        double gateModulation = 0.0;         // mod
        double floorDb = 0.0;
        double gateToZero = 0.0;             // gz
        double levelWeight = 0.0;            // lw
        double ownGain = 1.0;                // the band's own gain, lower channel, limited to [0, 1]
        double bandGate = 0.0;
        double density = 0.0;
    };

    /** All trackers, memories and flags to 0; the filter states run on, unless no longer finite. */
    void resetStates() noexcept
    {
        state = {};
        clearNonFiniteStates (reductionSmoother, gainReductionSmoother, gateFollowerSmoother, bandHighPass, followerDifference,
                              allPassStates, crossRefSmoother, excessRateSmoother, peakFastSmoother, peakSlowSmoother);
    }

    GainStepOutput gainStep (double rate, double gateToZero, double bandGate, double density) noexcept;

    void detectorUpdate (const DetectorInputs& in) noexcept;

    State state;
    GainStepResults gainStepResults; // this sample's, for the detector update

private:
    // Run on from construction; resetStates leaves them alone.
    std::array<OnePoleSection, 2> reductionSmoother;       // 2 Hz
    std::array<OnePoleSection, 2> gainReductionSmoother;   // 250 Hz
    OnePoleSection gateFollowerSmoother;                   // 0.08 Hz
    std::array<OnePoleSection, 2> bandHighPass;            // 5 Hz
    std::array<OnePoleSection, 2> followerDifference;      // 3 Hz
    std::array<std::array<double, 3>, 2> allPassStates {};
    std::array<OnePoleSection, 2> crossRefSmoother;        // 0.5 Hz
    std::array<OnePoleSection, 2> excessRateSmoother;      // 500 Hz
    OnePoleSection peakFastSmoother;                       // 3 Hz
    OnePoleSection peakSlowSmoother;                       // 1 Hz
};
} // namespace tessaline
