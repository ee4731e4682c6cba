#pragma once

// Drives one stage on its own, without the rest of the chain:
//
//     StageHarness<PeakLimiter> h;
//     h.inputs.truePeakGain = 0.5;
//     h.signals.limiterInput = { 1.0, -1.0 };
//     h.step();                                  // extra step arguments, if the stage takes any
//     h.endOfSample();                           // e.g. h.endOfSample (h.feedback.levelControlBands)
//     h.nextSample();                            // advances the clock
//
// The harness owns everything the model would hand the stage: the signals, the input copies (at the
// record's initial values), the clock, the six noise sources (seeded as the model seeds them), the
// feedback (zero) and the four level controls. A test sets the signals earlier stages would have
// written and the feedback later stages would have left, then reads what the stage wrote.

#include "engine/ChainSignals.h"
#include "engine/FormAgreement.h"
#include "engine/stages/BandLevelControls.h"

namespace tessaline::test
{
template <typename Stage>
struct StageHarness
{
    StageHarness()
    {
        noise.seedAll();
        levelControls.initialise();
        stage.initialise();
    }

    StageContext context() const noexcept { return { inputs, clock, noise, feedback }; }

    /** The stage's run, in the form that runs now (see FormForScope), as the chain calls it. */
    template <typename... Extra>
    void step (Extra&... extra) noexcept
    {
        const auto c = context();
        inRunningForm ([&] (auto form) { runStage<typename decltype (form)::Quad> (stage, signals, c, extra...); });
    }

    template <typename... Extra>
    void endOfSample (Extra&&... extra) noexcept
    {
        stage.endOfSample (signals, context(), extra...);
    }

    void nextSample() noexcept { clock.advance(); }

    /** step, endOfSample and nextSample for a stage whose calls take no extra arguments. */
    void runSample() noexcept
    {
        step();
        endOfSample();
        nextSample();
    }

    Stage stage;
    ChainSignals signals;
    EngineInputs inputs;
    FrameClock clock;
    ChainNoise noise;
    ChainFeedback feedback;
    BandLevelControls levelControls;
};
} // namespace tessaline::test
