#pragma once

#include "engine/ChainSignals.h"
#include "engine/EngineInputs.h"
#include "engine/blocks/DisplayFifo.h"

namespace tessaline
{
/** Runs after the chain on the output pair: measures momentary and short-term loudness, queues their
    display values for publication every second sample, and keeps the gated, slowly integrating
    loudness behind the integrated display value. */
struct LoudnessStage
{
    /** Resets everything but the start-up ramp and the 4 Hz level follower, which run on from
        construction. */
    void initialise() noexcept;

    /** One sample of the measurement and the integrated-loudness tracker, on the chain's output. */
    void step (const StereoPair& output, const EngineInputs& inputs) noexcept;

    /** Takes the two oldest momentary and short-term display values, older first (publication samples). */
    void takeDisplayPairs (DisplayPair& momentaryPair, DisplayPair& shortTermPair) noexcept;

    /** The integrated loudness in LUFS rounded to 0.1, never below -80.0. */
    double integratedDisplayValue() const noexcept;

    /** Marks the embedded measurement released. */
    void terminate() noexcept;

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
};
} // namespace tessaline
