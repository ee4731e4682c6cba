#pragma once

#include <algorithm>
#include <array>
#include <limits>

#include "engine/ChainSignals.h"
#include "engine/EngineInputs.h"
#include "engine/blocks/filters/SharedFilters.h"
#include "engine/blocks/utilities/DisplayFifo.h"
#include "engine/loudness/LoudnessMeasurement.h"

namespace tessaline
{
/** A loudness reading as the display shows it: rounded to 0.1, halves away from zero;
    -infinity stays -infinity. */
double roundToDisplay (double lufs) noexcept;

/** Runs after the chain on the output pair: measures momentary and short-term loudness, queues their
    display values for publication every second sample, and keeps the gated, slowly integrating
    loudness behind the integrated display value. */
struct LoudnessStage
{
    /** Sets up the measurement and resets everything but the start-up ramp and the 4 Hz level
        follower, which run on from construction. */
    void initialise() noexcept;

    /** One sample of the measurement and the integrated-loudness tracker, on the chain's output. */
    void step (const StereoPair& output, const EngineInputs& inputs) noexcept;

    /** The tracker half of a sample: gates one momentary reading (LUFS or -infinity) into the
        integrated level and watches the True Peak setting for changes. */
    void trackIntegrated (double momentaryLufs, double truePeakGain) noexcept;

    /** Takes the two oldest momentary and short-term display values, older first (publication samples). */
    void takeDisplayPairs (DisplayPair& momentaryPair, DisplayPair& shortTermPair) noexcept
    {
        std::array<DisplayPair, 2> pairs;
        displayQueues.takePairs (pairs);
        momentaryPair = pairs[0];
        shortTermPair = pairs[1];
    }

    /** The integrated loudness in LUFS rounded to 0.1, never below -80.0. */
    double integratedDisplayValue() const noexcept
    {
        // The level moves every sample, its display value once in many: while the level stays inside
        // the levels that give the same tenth, the logarithm is not needed.
        const auto level = std::max (integratedLevel, smallestIntegratedLevel);
        if (level >= displayedLevelLowest && level <= displayedLevelHighest)
            return displayedIntegrated;
        return integratedDisplayValueOf (level);
    }

    /** Marks the embedded measurement released. */
    void terminate() noexcept;

    static constexpr double smallestIntegratedLevel = 0.0001; // -80 LUFS

    LoudnessMeasurement measurement;

    double inputFactor = 0.0;
    DisplayQueues<2> displayQueues; // momentary, short-term
    double levelFollowerState = 0.0; // construction only
    double gateThreshold = 0.0;
    double heldLevel = 0.0;
    double gatedLevel = 0.0;
    double lastTruePeakDb = 0.0;
    double restartEnvelope = 0.0;
    double startupRampState = 0.0; // construction only
    double integratedLevel = 0.0;  // amplitude, 10^(LUFS / 20)

    // The readings change once a hop and the true-peak gain only with its control: what is formed
    // from them (display values, the momentary level, the True Peak setting in whole decibels) is
    // formed again only when they change. Pure functions, so they need no reset; NaN until the first
    // sample.
    double memoMomentaryReading = std::numeric_limits<double>::quiet_NaN();
    double memoMomentaryDisplay = 0.0;
    double memoMomentaryLevel = 0.0;         // 10^(LUFS / 20)
    double memoMomentaryScaledLevel = 0.0;   // 20 times that, as the gate and the follower take it
    double memoMomentaryFollowerInput = 0.0; // what it feeds the 4 Hz follower
    double memoShortTermReading = std::numeric_limits<double>::quiet_NaN();
    double memoShortTermDisplay = 0.0;
    double memoTruePeakGain = std::numeric_limits<double>::quiet_NaN();
    double memoTruePeakDb = 0.0;

private:
    void noteMomentaryReading (double momentaryLufs) noexcept;
    void noteTruePeakGain (double truePeakGain) noexcept;
    inline void trackLevel (double momentaryLufs, double truePeakGain) noexcept;
    double integratedDisplayValueOf (double level) const noexcept;

    // The integrated display value and the levels that certainly give it again (a pure function of
    // the level, so no reset; empty until the first reading).
    mutable double displayedIntegrated = 0.0;
    mutable double displayedLevelLowest = std::numeric_limits<double>::infinity();
    mutable double displayedLevelHighest = -std::numeric_limits<double>::infinity();
};

// The step runs every sample and is defined here, so that the model's step takes it in without a
// call; what it does once a hop or on a change of setting stays in the source file.

inline void LoudnessStage::step (const StereoPair& output, const EngineInputs& inputs) noexcept
{
    // The meter input fades in from silence and then dithers between 0.891 and 0.901 of full gain.
    constexpr double inputFactorRate = 0.01; // per sample: a time constant of about 2.1 ms
    constexpr double inputFactorSettledBand = 0.1;
    constexpr double meterInputGain = 1.12202;

    // (A rise limited below at zero exceeds a positive band exactly when the rise itself does, so
    // here and in the tracker the limit is left out of such tests.)
    const auto inputFactorTarget = 1.0 - inputFactor > inputFactorSettledBand ? 1.0 : 0.0;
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

/** The tracker, on a momentary reading whose memo is up to date. */
inline void LoudnessStage::trackLevel (double momentaryLufs, double truePeakGain) noexcept
{
    constexpr double relativeGateOffset = 0.316228; // -10 dB

    // The relative-gate threshold moves by one part in 30 s of samples.
    constexpr double thresholdMinimumRise = 0.1;
    constexpr double thresholdRate = 6.944e-07; // per sample: a time constant of about 30 s

    constexpr double absoluteGateLufs = -70.0;

    constexpr double restartMinimumRise = 0.1;
    constexpr double restartDecay = 0.0002083; // per sample: a time constant of about 100 ms
    constexpr double restartActiveAbove = 0.1;
    constexpr double restartPullRate = 0.0001; // per sample: a time constant of about 210 ms

    constexpr double rampRestartAbove = 0.8;

    constexpr double fastRate = 0.1;                  // per sample: a time constant of about 0.2 ms
    constexpr double fastRateWhileRemainingAbove = 0.1;
    constexpr double slowestRate = 8.5e-07;           // per sample: a time constant of about 24.5 s

    // The momentary level through the 4 Hz smoother (its input term is kept with the reading).
    const auto followerW = memoMomentaryFollowerInput + smoother4Hz.p * levelFollowerState;
    const auto followedLevel = followerW + levelFollowerState;
    levelFollowerState = followerW;
    const auto relativeTarget = std::max (relativeGateOffset * followedLevel, 0.0);

    const auto thresholdTarget = relativeTarget - gateThreshold > thresholdMinimumRise ? relativeTarget : 0.0;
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

    // The ramp that slows the integration down: the 0.2 Hz smoother of the constant 1.
    const auto rampW = smoother0_2Hz.b * 1.0 + smoother0_2Hz.p * startupRampState;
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
} // namespace tessaline
