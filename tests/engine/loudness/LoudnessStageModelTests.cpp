#include "engine/ProcessingModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace tessaline
{
namespace
{
    constexpr double pi = 3.141592653589793;
    constexpr int rate = 48000;

    // A loudness stage of its own, fed with what the model hands its stage: the output pair after
    // the chain and the True Peak copy of the same step. Whatever the chain does to the signal,
    // the model's loudness slots must be this stage's values, published on the model's rhythm.
    struct ReferenceStage
    {
        ReferenceStage() { stage.initialise(); }

        void follow (const ProcessingModel& model)
        {
            stage.step ({ model.outputLeft, model.outputRight }, model.inputs);
            if (published)
                stage.takeDisplayPairs (momentary, shortTerm);
            published = ! published;
        }

        LoudnessStage stage;
        DisplayPair momentary, shortTerm;
        bool published = true; // the first step of a model publishes
    };

    bool samePair (const DisplayPair& a, const DisplayPair& b)
    {
        return a.older == b.older && a.newer == b.newer;
    }
} // namespace

TEST (LoudnessStageInModel, SlotsCarryTheStageValuesOnEvenSamplesAndTheIntegratedValueOnEvery)
{
    TunableParameters parameters;
    auto model = std::make_unique<ProcessingModel>();
    model->initialise();
    auto reference = std::make_unique<ReferenceStage>();

    bool sawMomentary = false;
    bool sawShortTerm = false;
    bool sawIntegrated = false;

    const auto runSamples = [&] (int from, int to)
    {
        for (int n = from; n < to; ++n)
        {
            const auto t = (double) n / rate;
            const auto x = 0.3 * (1.0 + t) * std::sin (2.0 * pi * 440.0 * t);
            model->inputLeft = x;
            model->inputRight = -0.5 * x;

            const auto momentaryBefore = model->momentaryPair;
            const auto shortTermBefore = model->shortTermPair;
            model->step (parameters);
            reference->follow (*model);

            if (model->clock.twoSampleToggle == 1) // this step published
            {
                ASSERT_TRUE (samePair (model->momentaryPair, reference->momentary)) << n;
                ASSERT_TRUE (samePair (model->shortTermPair, reference->shortTerm)) << n;
            }
            else
            {
                ASSERT_TRUE (samePair (model->momentaryPair, momentaryBefore)) << n;
                ASSERT_TRUE (samePair (model->shortTermPair, shortTermBefore)) << n;
            }
            ASSERT_EQ (model->integratedDisplay, reference->stage.integratedDisplayValue()) << n;

            sawMomentary = sawMomentary || std::isfinite (model->momentaryPair.older);
            sawShortTerm = sawShortTerm || std::isfinite (model->shortTermPair.older);
            sawIntegrated = sawIntegrated || model->integratedDisplay > -80.0;
        }
    };

    runSamples (0, 3 * rate + 9601);
    ASSERT_TRUE (sawMomentary && sawShortTerm && sawIntegrated);

    // A re-prepare on an odd sample: measurement, queues and tracker restart in the model's stage,
    // the ramp and follower run on, just as in a stage that is initialised alongside.
    model->initialise();
    reference->stage.initialise();
    EXPECT_FALSE (model->loudness.measurement.isReleased());
    runSamples (3 * rate + 9601, 4 * rate);

    model->terminate();
    EXPECT_TRUE (model->loudness.measurement.isReleased());
}
} // namespace tessaline
