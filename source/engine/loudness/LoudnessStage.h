#pragma once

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
    void takeDisplayPairs (DisplayPair& momentaryPair, DisplayPair& shortTermPair) noexcept;

    /** The integrated loudness in LUFS rounded to 0.1, never below -80.0. */
    double integratedDisplayValue() const noexcept;

    /** Marks the embedded measurement released. */
    void terminate() noexcept;

    LoudnessMeasurement measurement;

    double inputFactor = 0.0;
    DisplayFifo momentaryFifo;
    DisplayFifo shortTermFifo;
    double levelFollowerState = 0.0; // construction only
    double gateThreshold = 0.0;
    double heldLevel = 0.0;
    double gatedLevel = 0.0;
    double lastTruePeakDb = 0.0;
    double restartEnvelope = 0.0;
    double startupRampState = 0.0; // construction only
    double integratedLevel = 0.0;  // amplitude, 10^(LUFS / 20)

    // Last arguments and results of the per-sample power and logarithm (pure functions, so they
    // need no reset; NaN until the first sample).
    double memoMomentaryLufs = std::numeric_limits<double>::quiet_NaN();
    double memoMomentaryLevel = 0.0;
    double memoTruePeakGain = std::numeric_limits<double>::quiet_NaN();
    double memoTruePeakDb = 0.0;

    // The readings change once a hop: their display values are rounded again only when they change.
    double memoMomentaryReading = std::numeric_limits<double>::quiet_NaN();
    double memoMomentaryDisplay = 0.0;
    double memoShortTermReading = std::numeric_limits<double>::quiet_NaN();
    double memoShortTermDisplay = 0.0;

private:
    // The integrated display value and the levels that certainly give it again (a pure function of
    // the level, so no reset; empty until the first reading).
    mutable double displayedIntegrated = 0.0;
    mutable double displayedLevelLowest = std::numeric_limits<double>::infinity();
    mutable double displayedLevelHighest = -std::numeric_limits<double>::infinity();
};
} // namespace tessaline
