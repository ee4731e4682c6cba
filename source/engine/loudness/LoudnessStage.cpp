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
} // namespace

double roundToDisplay (double lufs) noexcept
{
    return roundHalfAwayFromZero (lufs * tenthsPerUnit) * unitsPerTenth;
}

void LoudnessStage::initialise() noexcept
{
    measurement.initialise();

    inputFactor = 0.0;
    momentaryFifo.reset();
    shortTermFifo.reset();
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
    {
        memoMomentaryReading = readings.momentary;
        memoMomentaryDisplay = roundToDisplay (readings.momentary);
    }
    if (! (readings.shortTerm == memoShortTermReading))
    {
        memoShortTermReading = readings.shortTerm;
        memoShortTermDisplay = roundToDisplay (readings.shortTerm);
    }
    momentaryFifo.push (memoMomentaryDisplay);
    shortTermFifo.push (memoShortTermDisplay);

    trackIntegrated (readings.momentary, inputs.truePeakGain);
}

void LoudnessStage::trackIntegrated (double momentaryLufs, double truePeakGain) noexcept
{
    // 4 Hz bilinear low-pass of the momentary level, unity gain at DC.
    constexpr double follower4HzInput = 0.000261730872796467;
    constexpr double follower4HzFeedback = 0.999476538254407;
    constexpr double relativeGateOffset = 0.316228; // -10 dB
    constexpr double levelScale = 20.0;

    // The relative-gate threshold moves by one part in 30 s of samples.
    constexpr double thresholdMinimumRise = 0.1;
    constexpr double thresholdRate = 6.944e-07;

    constexpr double absoluteGateLufs = -70.0;

    constexpr double smallestTruePeakGain = 0.0001;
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

    // The momentary reading changes once per hop and the true-peak gain only with its control: the
    // power and the logarithm are formed again only when their argument changed.
    if (! (momentaryLufs == memoMomentaryLufs))
    {
        memoMomentaryLufs = momentaryLufs;
        memoMomentaryLevel = powChecked (10.0, momentaryLufs * 0.05);
    }
    const auto level = memoMomentaryLevel;

    const auto followerW = follower4HzInput * (levelScale * level) + follower4HzFeedback * levelFollowerState;
    const auto followedLevel = followerW + levelFollowerState;
    levelFollowerState = followerW;
    const auto relativeTarget = std::max (relativeGateOffset * followedLevel, 0.0);

    const auto thresholdTarget = std::max (relativeTarget - gateThreshold, 0.0) > thresholdMinimumRise
                                     ? relativeTarget
                                     : 0.0;
    gateThreshold += (thresholdTarget - gateThreshold) * thresholdRate;

    const auto relativeGateOpen = levelScale * level > gateThreshold;

    if (momentaryLufs > absoluteGateLufs)
        heldLevel = level;

    if (relativeGateOpen)
        gatedLevel = heldLevel;

    if (! (truePeakGain == memoTruePeakGain))
    {
        memoTruePeakGain = truePeakGain;
        memoTruePeakDb = std::round (20.0 * std::log10 (std::max (truePeakGain, smallestTruePeakGain)));
    }
    const auto truePeakDb = memoTruePeakDb;
    const auto pulse = truePeakDb != lastTruePeakDb ? 1.0 : 0.0;

    if (std::max (pulse - restartEnvelope, 0.0) > restartMinimumRise)
        restartEnvelope = pulse;
    else
        restartEnvelope += (0.0 - restartEnvelope) * restartDecay;

    const auto rampW = ramp0p2HzInput * 1.0 + ramp0p2HzFeedback * startupRampState;
    const auto ramp = rampW + startupRampState;
    startupRampState = rampW;

    const auto restartActive = ramp > rampRestartAbove && restartEnvelope > restartActiveAbove;

    if (restartActive)
    {
        integratedLevel += (0.0 - integratedLevel) * restartPullRate;
    }
    else
    {
        const auto target = relativeGateOpen ? gatedLevel : integratedLevel;
        const auto remaining = 1.0 - ramp;
        const auto rate = remaining > fastRateWhileRemainingAbove ? fastRate : std::max (remaining, slowestRate);
        integratedLevel += (target - integratedLevel) * rate;
    }

    lastTruePeakDb = truePeakDb;
}

void LoudnessStage::takeDisplayPairs (DisplayPair& momentaryPair, DisplayPair& shortTermPair) noexcept
{
    momentaryPair = momentaryFifo.takePair();
    shortTermPair = shortTermFifo.takePair();
}

double LoudnessStage::integratedDisplayValue() const noexcept
{
    constexpr double smallestLevel = 0.0001; // -80 LUFS
    constexpr double levelScale = 20.0;
    const auto level = std::max (integratedLevel, smallestLevel);

    // The level moves every sample, its display value once in many: while the level stays inside
    // the levels that give the same tenth, the logarithm is not needed. Those levels are taken a
    // millionth of a decibel inside the tenth's edges, far beyond any rounding of the logarithm.
    if (level >= displayedLevelLowest && level <= displayedLevelHighest)
        return displayedIntegrated;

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
