#include "engine/stages/GateDetector.h"

#include <algorithm>
#include <cmath>

#include "engine/blocks/CheckedMath.h"
#include "engine/blocks/InstructionSet.h"
#include "engine/blocks/NonFiniteStates.h"
#include "engine/stages/StereoLanes.h"

namespace tessaline
{
namespace
{
    // The channel filters' coefficients in both lanes, kept in memory for the lane operations to read.
    namespace lanes
    {
        const auto highPass50Hz = LaneOnePoleSection::Coefficients::of (GateDetector::highPass50Hz);
        const auto lowPass5kHz = LaneOnePoleSection::Coefficients::of (GateDetector::lowPass5kHz);
    } // namespace lanes
} // namespace

void GateDetector::initialise() noexcept
{
    state = {};
    kWeighting.setUp (kWeightingDesignRate);
    clearNonFiniteStates (slowRamp, highPass, lowPass, levelSmoother, openSmoother);
}

void GateDetector::release() noexcept
{
    kWeighting.release();
}

void GateDetector::step (ChainSignals& s, const StageContext& context) noexcept
{
    runInBestForm (*this, s, context);
}

inline void GateDetector::run (ChainSignals& s, const StageContext&) noexcept
{
    // Rises once after construction, so the detector sees no level for the first moments.
    constexpr double rampTarget = 1.0, rampLow = 0.0001, rampHigh = 1.0;
    const auto ramp = limitTo (slowRamp.lowPass (rampTarget, smoother0p1Hz), rampLow, rampHigh);

    constexpr double inputGain = 2.0;
    const auto highPassed = highPass.highPass (LanePair::both (inputGain) * lanesOf (s.codecOut) * LanePair::both (ramp), lanes::highPass50Hz);

    const auto low = abs (lowPass.lowPass (kWeighting.process (highPassed), lanes::lowPass5kHz));

    constexpr double lowestLevel = 1e-05;
    const auto level = std::max (lowestLevel, (low.lane0() + low.lane1()) / s.gateReference);
    const auto smoothed = levelSmoother.lowPass (level, smoother500Hz);

    constexpr double followerRise = 0.1, followerRate = 6.944e-05;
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
