#pragma once

#include <algorithm>
#include <array>
#include <limits>

#include "engine/ChainSignals.h"
#include "engine/EngineInputs.h"
#include "engine/blocks/DisplayFifo.h"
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
} // namespace tessaline
