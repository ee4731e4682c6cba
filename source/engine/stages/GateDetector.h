#pragma once

#include <algorithm>
#include <cmath>

#include "engine/ChainSignals.h"
#include "engine/blocks/utilities/CheckedMath.h"
#include "engine/blocks/filters/KWeightingFilter.h"
#include "engine/blocks/lanes/LaneConstants.h"
#include "engine/blocks/filters/LaneSections.h"
#include "engine/blocks/filters/OnePoleSection.h"
#include "engine/blocks/filters/SharedFilters.h"
#include "engine/stages/StereoLanes.h"

namespace tessaline
{
/** A side chain: the K-weighted programme level (taken from codecOut, so with the codec stage's tilt)
    against the Freeze Gate Threshold, giving levelPresent, signalPresent and gateHold. Nothing of it
    reaches the audio directly. */
struct GateDetector
{
    static constexpr bool runsInQuads = false;

    // Besides its own filters it runs the shared 50 Hz high-pass and the 500 Hz and 10 Hz smoothers.
    static constexpr OnePoleCoefficients smoother0p1Hz { 6.5449418585279e-06, 0.999986910116283 };
    // The low-pass form (y = w + w1) needs the positive feedback coefficient: this is the bilinear
    // first-order low-pass at 5 kHz with unity gain at DC.
    static constexpr OnePoleCoefficients lowPass5kHz { 0.253427286984348, 0.493145426031304 };

    static constexpr double presentAbove = 0.1; // of the level relative to the gate reference
    static constexpr double holdLow = 0.4, holdHigh = 1.0;
    static constexpr double holdRiseLimit = 208.33;    // per sample: in effect none
    static constexpr double holdFallLimit = -1.875e-07; // per sample: 0.009 per second

    /** Everything initialise resets. */
    struct State
    {
        double presenceFollower = 0.0;
        double gateHold = 0.0;
    };

    void initialise() noexcept;
    /** One sample, in the form of the chain it is compiled into. */
    inline void run (ChainSignals& s, const StageContext& context) noexcept;
    void endOfSample (const ChainSignals&, const StageContext&) noexcept {}

    /** Marks the K-weighting filter released; frees nothing. */
    void release() noexcept;

    State state;

    // Set up again by every initialise (which clears its states).
    KWeightingFilter kWeighting;

    // Runs on across initialise, from zero at construction only.
    OnePoleSection slowRamp;
    LaneOnePoleSection highPass; // both channels side by side, left in lane 0
    LaneOnePoleSection lowPass;
    OnePoleSection levelSmoother;
    OnePoleSection openSmoother;
};

namespace gateDetectorDetail
{
    // The detector's input gain of 2 taken in the high-pass's input coefficient: a power of two,
    // so the products are the same to the last bit.
    inline constexpr double inputGain = 2.0;
    inline constexpr OnePoleCoefficients highPass50HzWithInputGain { inputGain * highPass50Hz.b, highPass50Hz.p };
} // namespace gateDetectorDetail

inline void GateDetector::run (ChainSignals& s, const StageContext&) noexcept
{
    using namespace gateDetectorDetail;

    // Rises once after construction, so the detector sees no level for the first moments.
    constexpr double rampTarget = 1.0, rampLow = 0.0001, rampHigh = 1.0;
    const auto ramp = limitTo (slowRamp.lowPass (rampTarget, smoother0p1Hz), rampLow, rampHigh);

    const auto highPassed = highPass.highPass (lanesOf (s.codecOut) * LanePair::both (ramp), laneConstant<LaneOnePoleSection::Coefficients, highPass50HzWithInputGain>);

    const auto low = abs (lowPass.lowPass (kWeighting.process (highPassed), laneConstant<LaneOnePoleSection::Coefficients, lowPass5kHz>));

    constexpr double lowestLevel = 1e-05;
    const auto level = std::max (lowestLevel, (low.lane0() + low.lane1()) / s.gateReference);
    const auto smoothed = levelSmoother.lowPass (level, smoother500Hz);

    constexpr double followerRise = 0.1, followerRate = 6.944e-05; // per sample: a time constant of about 300 ms
    auto& follower = state.presenceFollower;
    follower = follower + followerRate * ((level - follower > followerRise ? level : 0.0) - follower);

    s.levelPresent = smoothed > presentAbove ? 1.0 : 0.0;

    // Jumps to 1 with programme, falls slowly to 0.4 without it.
    const auto holdTarget = limitTo (s.levelPresent, holdLow, holdHigh);
    const auto holdStep = holdTarget - state.gateHold;
    if (holdStep > holdRiseLimit)
        state.gateHold = state.gateHold + holdRiseLimit;
    else if (holdStep < holdFallLimit)
        state.gateHold = state.gateHold + holdFallLimit;
    else
        state.gateHold = holdTarget;
    s.gateHold = state.gateHold;

    constexpr double followerShare = 0.9;
    s.gateOpen = smoothed > std::max (presentAbove, followerShare * follower) ? 1.0 : 0.0;
    s.signalPresent = openSmoother.lowPass (s.gateOpen, smoother10Hz) > presentAbove ? 1.0 : 0.0;
}
} // namespace tessaline
