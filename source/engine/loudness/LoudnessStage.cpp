#include "engine/loudness/LoudnessStage.h"

#include "engine/blocks/CheckedMath.h"
#include "engine/blocks/NonFiniteStates.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace tessaline
{
namespace
{
    /** std::round: halves away from zero, the sign kept (also on a zero), infinities and NaN as
        they are; without the library call. */
    double roundHalfAwayFromZero (double x) noexcept
    {
        constexpr double wholeFrom = 0x1p52; // every double this large is a whole number
        const auto magnitude = std::fabs (x);
        if (! (magnitude < wholeFrom))
            return x;

        const auto whole = (double) (std::int64_t) magnitude;
        return std::copysign (magnitude - whole >= 0.5 ? whole + 1.0 : whole, x); // the difference is exact
    }

    constexpr double tenthsPerUnit = 10.0;
    constexpr double unitsPerTenth = 0.1;
    constexpr double levelScale = 20.0;

    // 4 Hz bilinear low-pass of the momentary level, unity gain at DC.
    constexpr double follower4HzInput = 0.000261730872796467;
    constexpr double follower4HzFeedback = 0.999476538254407;
} // namespace

double roundToDisplay (double lufs) noexcept
{
    return roundHalfAwayFromZero (lufs * tenthsPerUnit) * unitsPerTenth;
}

void LoudnessStage::initialise() noexcept
{
    measurement.initialise();

    inputFactor = 0.0;
    displayQueues.reset();
    gateThreshold = 0.0;
    heldLevel = 0.0;
    gatedLevel = 0.0;
    lastTruePeakDb = 0.0;
    restartEnvelope = 0.0;
    integratedLevel = 0.0;

    // The follower and the start-up ramp run on through a re-prepare, so a non-finite sample that
    // reached the follower would otherwise disable the relative gate for the life of the instance.
    // The measurement recovers here, so this is where they recover too.
    clearNonFiniteStates (levelFollowerState, startupRampState);
}

void LoudnessStage::noteMomentaryReading (double momentaryLufs) noexcept
{
    memoMomentaryReading = momentaryLufs;
    memoMomentaryDisplay = roundToDisplay (momentaryLufs);
    memoMomentaryLevel = powChecked (10.0, momentaryLufs * 0.05);
    memoMomentaryScaledLevel = levelScale * memoMomentaryLevel;
    memoMomentaryFollowerInput = follower4HzInput * memoMomentaryScaledLevel;
}

void LoudnessStage::noteTruePeakGain (double truePeakGain) noexcept
{
    constexpr double smallestTruePeakGain = 0.0001;
    memoTruePeakGain = truePeakGain;
    memoTruePeakDb = std::round (20.0 * std::log10 (std::max (truePeakGain, smallestTruePeakGain)));
}

void LoudnessStage::step (const StereoPair& output, const EngineInputs& inputs) noexcept
{
    // The meter input fades in from silence and then dithers between 0.891 and 0.901 of full gain.
    constexpr double inputFactorRate = 0.01;
    constexpr double inputFactorSettledBand = 0.1;
    constexpr double meterInputGain = 1.12202;

    const auto inputFactorTarget = std::max (1.0 - inputFactor, 0.0) > inputFactorSettledBand ? 1.0 : 0.0;
    inputFactor += inputFactorRate * (inputFactorTarget - inputFactor);

    const auto readings = measurement.measure (output.left * meterInputGain * inputFactor,
                                               output.right * meterInputGain * inputFactor);

    if (! (readings.momentary == memoMomentaryReading))
        noteMomentaryReading (readings.momentary);
    if (! (readings.shortTerm == memoShortTermReading))
    {
        memoShortTermReading = readings.shortTerm;
        memoShortTermDisplay = roundToDisplay (readings.shortTerm);
    }
    displayQueues.push ({ memoMomentaryDisplay, memoShortTermDisplay });

    trackLevel (readings.momentary, inputs.truePeakGain);
}

void LoudnessStage::trackIntegrated (double momentaryLufs, double truePeakGain) noexcept
{
    if (! (momentaryLufs == memoMomentaryReading))
        noteMomentaryReading (momentaryLufs);
    trackLevel (momentaryLufs, truePeakGain);
}

/** The tracker, on a momentary reading whose memo is up to date. */
inline void LoudnessStage::trackLevel (double momentaryLufs, double truePeakGain) noexcept
{
    constexpr double relativeGateOffset = 0.316228; // -10 dB

    // The relative-gate threshold moves by one part in 30 s of samples.
    constexpr double thresholdMinimumRise = 0.1;
    constexpr double thresholdRate = 6.944e-07;

    constexpr double absoluteGateLufs = -70.0;

    constexpr double restartMinimumRise = 0.1;
    constexpr double restartDecay = 0.0002083;
    constexpr double restartActiveAbove = 0.1;
    constexpr double restartPullRate = 0.0001;

    // 0.2 Hz bilinear low-pass of the constant 1.0: the ramp that slows the integration down.
    constexpr double ramp0p2HzInput = 1.30897980456494e-05;
    constexpr double ramp0p2HzFeedback = 0.999973820403909;
    constexpr double rampRestartAbove = 0.8;

    constexpr double fastRate = 0.1;
    constexpr double fastRateWhileRemainingAbove = 0.1;
    constexpr double slowestRate = 8.5e-07;

    const auto followerW = memoMomentaryFollowerInput + follower4HzFeedback * levelFollowerState;
    const auto followedLevel = followerW + levelFollowerState;
    levelFollowerState = followerW;
    const auto relativeTarget = std::max (relativeGateOffset * followedLevel, 0.0);

    const auto thresholdTarget = std::max (relativeTarget - gateThreshold, 0.0) > thresholdMinimumRise
                                     ? relativeTarget
                                     : 0.0;
    gateThreshold += (thresholdTarget - gateThreshold) * thresholdRate;

    const auto relativeGateOpen = memoMomentaryScaledLevel > gateThreshold;

    heldLevel = momentaryLufs > absoluteGateLufs ? memoMomentaryLevel : heldLevel;
    gatedLevel = relativeGateOpen ? heldLevel : gatedLevel;

    // A change of the True Peak setting to another whole decibel restarts the envelope, which never
    // falls below zero.
    if (! (truePeakGain == memoTruePeakGain))
        noteTruePeakGain (truePeakGain);
    const auto truePeakDb = memoTruePeakDb;
    if (truePeakDb != lastTruePeakDb && 1.0 - restartEnvelope > restartMinimumRise)
        restartEnvelope = 1.0;
    else
        restartEnvelope += (0.0 - restartEnvelope) * restartDecay;
    lastTruePeakDb = truePeakDb;

    const auto rampW = ramp0p2HzInput * 1.0 + ramp0p2HzFeedback * startupRampState;
    const auto ramp = rampW + startupRampState;
    startupRampState = rampW;

    const auto restartActive = ramp > rampRestartAbove && restartEnvelope > restartActiveAbove;

    // While restarting, the integrated level is pulled towards silence; otherwise towards the gated
    // level while the gate is open, at a rate that slows down as the ramp rises.
    const auto remaining = 1.0 - ramp;
    const auto rate = remaining > fastRateWhileRemainingAbove ? fastRate : std::max (remaining, slowestRate);
    const auto target = restartActive ? 0.0 : (relativeGateOpen ? gatedLevel : integratedLevel);
    integratedLevel += (target - integratedLevel) * (restartActive ? restartPullRate : rate);
}

double LoudnessStage::integratedDisplayValueOf (double level) const noexcept
{
    // The display value of a level and the levels that give the same tenth, taken a millionth of a
    // decibel inside the tenth's edges, far beyond any rounding of the logarithm.
    const auto tenths = roundHalfAwayFromZero (levelScale * std::log10 (level) * tenthsPerUnit);
    displayedIntegrated = tenths * unitsPerTenth;

    constexpr double tenthsPerDecade = levelScale * tenthsPerUnit;
    constexpr double edgeMargin = 1e-9;
    displayedLevelLowest = std::pow (10.0, (tenths - 0.5) / tenthsPerDecade) * (1.0 + edgeMargin);
    displayedLevelHighest = std::pow (10.0, (tenths + 0.5) / tenthsPerDecade) * (1.0 - edgeMargin);
    return displayedIntegrated;
}

void LoudnessStage::terminate() noexcept
{
    if (! measurement.isReleased())
        measurement.release();
}
} // namespace tessaline
