/*
 * Drives ProcessingModel one sample at a time through a fixture that initialises a fresh model,
 * writes its two inputs and calls step with a shared TunableParameters. The tests read what the
 * model publishes (meter pairs, momentary and short-term pairs, integrated display), its clock
 * counters, its six noise sources, its copied inputs and its fed-back state, and check which of
 * these a step or a reinitialise rewrites. Published slots are first filled with a NaN marker, so
 * a slot a step rewrote can be told from one it left alone. The longer tests compare the two
 * channels, or a second model fed silence, sample by sample and bit for bit.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>

#include "engine/FormAgreement.h"
#include "engine/ProcessingModel.h"

namespace tessaline
{
namespace
{
    // A NaN marks a slot as not yet rewritten, so pairsWerePublished would also read a step that
    // wrote a NaN as no publication.
    constexpr auto marker = std::numeric_limits<double>::quiet_NaN();
    // These are the state and value each of the six sources holds right after initialise, and the
    // tests compare them exactly; seededNoiseState also starts the expected sequence of
    // nextUniform draws.
    constexpr double seededNoiseValue = -0.5620816273438193;
    constexpr std::uint32_t seededNoiseState = 470211272;

    class ProcessingModelTest : public ::testing::Test
    {
    protected:
        // The model is initialised before every test and terminated in the destructor, so that
        // also runs when an ASSERT leaves a test early.
        ProcessingModelTest() { model->initialise(); }
        ~ProcessingModelTest() override { model->terminate(); }

        // Writes a value into every published slot, so a test can see which ones a step rewrites.
        void markPublishedSlots()
        {
            for (auto& pair : model->meterPairs)
                pair = { marker, marker };
            model->momentaryPair = { marker, marker };
            model->shortTermPair = { marker, marker };
            model->integratedDisplay = marker;
        }

        bool pairsWerePublished() const
        {
            // Only the older halves of the momentary and short-term pairs are checked, but both
            // halves of every meter pair; integratedDisplay is left out because it is rewritten on
            // every sample.
            auto published = ! std::isnan (model->momentaryPair.older) && ! std::isnan (model->shortTermPair.older);
            for (const auto& pair : model->meterPairs)
                published = published && ! std::isnan (pair.older) && ! std::isnan (pair.newer);
            return published;
        }

        void step (double left = 0.0, double right = 0.0)
        {
            // The inputs are plain fields that step reads together with parameters; the defaults
            // of zero give a silent sample.
            model->inputLeft = left;
            model->inputRight = right;
            model->step (parameters);
        }

        // A fixed order of the six sources, so that each test checks every source in the same way.
        static std::array<RandomSource*, 6> sourcesOf (ChainNoise& noise)
        {
            return { &noise.inputNoise, &noise.bandClipperDither, &noise.overloadDither,
                     &noise.levellerDither, &noise.bassDither, &noise.clipperDither };
        }

        TunableParameters parameters;
        std::unique_ptr<ProcessingModel> model = std::make_unique<ProcessingModel>();
    };

    TEST_F (ProcessingModelTest, FirstPublicationIsOnSampleZeroAndHoldsZeros)
    {
        markPublishedSlots();
        // A nonzero input on sample zero still publishes zeros, because publication takes its
        // values out of queues primed with zeros, not from this sample.
        step (0.5, -0.25);

        for (const auto& pair : model->meterPairs)
        {
            EXPECT_EQ (pair.older, 0.0);
            EXPECT_EQ (pair.newer, 0.0);
        }
        EXPECT_EQ (model->momentaryPair.older, 0.0);
        EXPECT_EQ (model->momentaryPair.newer, 0.0);
        EXPECT_EQ (model->shortTermPair.older, 0.0);
        EXPECT_EQ (model->shortTermPair.newer, 0.0);
        EXPECT_EQ (model->integratedDisplay, -80.0);
    }

    TEST_F (ProcessingModelTest, PairsArePublishedOnEvenSamplesOnlyAndTheIntegratedValueEverySample)
    {
        for (int n = 0; n < 8; ++n)
        {
            markPublishedSlots();
            step();
            // With the toggle starting at 0, samples 0, 2, 4 and 6 publish and samples 1, 3, 5 and
            // 7 leave the markers in place.
            EXPECT_EQ (pairsWerePublished(), n % 2 == 0) << "sample " << n;
            EXPECT_FALSE (std::isnan (model->integratedDisplay)) << "sample " << n;
        }
    }

    TEST_F (ProcessingModelTest, CountersAdvanceAtTheEndOfEveryStepAndWrap)
    {
        // After step n the frame counter reads n and the toggle reads n % 2; the 1024th step wraps
        // the frame counter to 0 while sampleCounter goes on to 1024.
        for (int n = 1; n <= 1023; ++n)
        {
            step();
            ASSERT_EQ (model->clock.frameCounter, n);
            ASSERT_EQ (model->clock.twoSampleToggle, n % 2);
        }

        step();
        EXPECT_EQ (model->clock.frameCounter, 0);
        EXPECT_EQ (model->clock.twoSampleToggle, 0);
        EXPECT_EQ (model->clock.sampleCounter, 1024u);

        // At the largest uint32 value, sampleCounter wraps to 0 as unsigned arithmetic does, while
        // the frame counter goes on by itself from 0 to 1.
        model->clock.sampleCounter = std::numeric_limits<std::uint32_t>::max();
        step();
        EXPECT_EQ (model->clock.sampleCounter, 0u);
        EXPECT_EQ (model->clock.frameCounter, 1);
    }

    TEST_F (ProcessingModelTest, ReinitialiseRestartsQueuesAndNoiseButKeepsTheCounters)
    {
        for (int n = 0; n < 3; ++n)
            step();

        // Three steps leave sampleCounter 3, the toggle 1 and the frame counter 3, and initialise
        // must keep all three.
        const auto clockBefore = model->clock;
        model->initialise();
        EXPECT_EQ (model->clock.sampleCounter, clockBefore.sampleCounter);
        EXPECT_EQ (model->clock.twoSampleToggle, clockBefore.twoSampleToggle);
        EXPECT_EQ (model->clock.frameCounter, clockBefore.frameCounter);

        for (auto* source : sourcesOf (model->noise))
        {
            EXPECT_EQ (source->state, seededNoiseState);
            EXPECT_EQ (source->value, seededNoiseValue);
        }

        // The toggle is 1 now: nothing is published until the next even sample, which takes the
        // primed zeros out of the restarted queues.
        markPublishedSlots();
        step();
        EXPECT_FALSE (pairsWerePublished());
        step();
        ASSERT_TRUE (pairsWerePublished());
        EXPECT_EQ (model->meterPairs[0].older, 0.0);
        EXPECT_EQ (model->momentaryPair.older, 0.0);
    }

    TEST_F (ProcessingModelTest, ReinitialiseClearsTheFixedFilterStatesANonFiniteInputPoisoned)
    {
        // The fixed filter sections run on across initialise: a NaN that reached them used to stay
        // until the instance was destroyed.
        const auto tone = [] (int n) { return 0.25 * std::sin (0.05 * n); };

        // 4096 samples of tone settle the filters, one sample then carries NaN on the left and
        // infinity on the right, and more tone follows; the ASSERT confirms that the poison still
        // reaches outputLeft, without which the check after initialise would prove nothing.
        for (int n = 0; n < 4096; ++n)
            step (tone (n), -tone (n));
        step (std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity());
        for (int n = 0; n < 4096; ++n)
            step (tone (n), -tone (n));
        ASSERT_TRUE (std::isnan (model->outputLeft));

        model->initialise();

        // Counting exact zeros in the second half (n from 24000) tells a recovered output from one
        // left muted; fewer than 100 of those 24000 samples may be exactly 0.
        int silent = 0;
        for (int n = 0; n < 48000; ++n)
        {
            step (tone (n), -tone (n));
            ASSERT_TRUE (std::isfinite (model->outputLeft) && std::isfinite (model->outputRight)) << n;
            silent += n >= 24000 && model->outputLeft == 0.0 ? 1 : 0;
        }
        EXPECT_LT (silent, 100);

        for (const auto& pair : model->meterPairs)
            EXPECT_TRUE (std::isfinite (pair.older) && std::isfinite (pair.newer));
        EXPECT_TRUE (std::isfinite (model->momentaryPair.older));
        EXPECT_FALSE (std::isnan (model->shortTermPair.older)); // its 3 s window is not full yet: -infinity
        EXPECT_TRUE (std::isfinite (model->integratedDisplay) && std::isfinite (model->bandActivity));
    }

    TEST_F (ProcessingModelTest, EveryNoiseSourceStartsSeededAndDrawsOncePerSample)
    {
        // expectedState starts at the seed and is advanced by nextUniform once per step, just as
        // each source draws once per sample.
        auto expectedState = seededNoiseState;
        for (auto* source : sourcesOf (model->noise))
        {
            EXPECT_EQ (source->state, seededNoiseState);
            EXPECT_EQ (source->value, seededNoiseValue);
        }

        for (int n = 0; n < 3; ++n)
        {
            step();
            const auto expectedValue = nextUniform (expectedState) * 2.0 - 1.0;
            // The wide form fuses the draw's scaling into its offset, so its value agrees within
            // rounding; the state, which decides every later draw, agrees exactly in both forms.
            const auto agreement = wideFormsEnabled() ? test::acrossForms : test::bitForBit;
            for (auto* source : sourcesOf (model->noise))
            {
                EXPECT_EQ (source->state, expectedState) << "sample " << n;
                EXPECT_TRUE (test::agree (source->value, expectedValue, agreement)) << "sample " << n;
            }
        }
    }

    TEST_F (ProcessingModelTest, InputsAreCopiedWholeAtEveryStep)
    {
        // Every row gets a value of its own, 100 + index + 0.125, so a value copied from the wrong
        // slot shows; 0.125 is exact in binary, so EXPECT_EQ can compare.
        for (const auto& row : engineInputTable)
            parameters.at (row.index)->store (100.0 + (double) row.index + 0.125);

        step();
        for (const auto& row : engineInputTable)
            EXPECT_EQ (model->inputs.value (row.index), 100.0 + (double) row.index + 0.125) << row.field;

        // A change between two steps is seen by the next step, and not before it.
        parameters.codec.store (-0.0);
        // 114.125 is the value stored for codec above (row index 14), so the store has not reached
        // the model before the next step.
        EXPECT_EQ (model->inputs.codec, 114.125);
        step();
        // -0.0 equals 0.0 under EXPECT_EQ, so signbit checks that the sign of the zero was copied
        // too.
        EXPECT_EQ (model->inputs.codec, 0.0);
        EXPECT_TRUE (std::signbit (model->inputs.codec));
    }

    TEST_F (ProcessingModelTest, ReinitialiseClearsWhatTheChainHandsBack)
    {
        // Values away from the reset ones are written straight into the fed-back state, so that
        // initialise's reset can be seen.
        model->feedback.presenceBrilliance.enhanceReturnDelayed = { 0.5, -0.5 };
        model->feedback.bandAnalysis.bassEqGain = 0.7;
        model->feedback.levelControlBands.x4 = { 1.0, 1.0 };

        model->initialise();
        EXPECT_EQ (model->feedback.presenceBrilliance.enhanceReturnDelayed.left, 0.0);
        EXPECT_EQ (model->feedback.bandAnalysis.bassEqGain, 1.0); // flat
        EXPECT_EQ (model->feedback.levelControlBands.x4.right, 0.0);
    }

    // Both channels run through the same filters, detectors and delays, so a mono programme stays
    // mono to the last bit.
    TEST_F (ProcessingModelTest, EqualChannelsInGiveEqualChannelsOut)
    {
        // Without heardSomething, a chain that put out nothing would pass, since zeros on both
        // channels are equal.
        bool heardSomething = false;
        for (int n = 0; n < 6000; ++n)
        {
            // Two sines plus an impulse of 0.9 every 997 samples, which brings transients to the
            // detectors.
            const auto x = 0.5 * std::sin (0.05 * n) + 0.25 * std::sin (0.7 * n) + (n % 997 == 0 ? 0.9 : 0.0);
            step (x, x);
            ASSERT_EQ (model->outputLeft, model->outputRight) << n;
            ASSERT_EQ (model->signals.levellerInput.left, model->signals.levellerInput.right) << n;
            heardSomething = heardSomething || model->signals.levellerInput.left != 0.0;
        }
        EXPECT_TRUE (heardSomething);
    }

    // Nothing of the input reaches the output before the frame stage has played it back, one frame
    // (1024 samples) late; until then a programme and silence give the same numbers.
    TEST_F (ProcessingModelTest, TheInputReachesTheOutputNoEarlierThanOneFrameLate)
    {
        // A second model with the same parameters hears only silence; any difference in output
        // during the first 1024 samples would show that input got through early.
        auto silentModel = std::make_unique<ProcessingModel>();
        auto& silent = *silentModel;
        silent.initialise();

        for (int n = 0; n < 1024; ++n)
        {
            // Loud inputs that differ on each channel and from sample to sample, so any early leak
            // would show in the output.
            step (n % 2 == 0 ? 0.9 : -0.7, n % 3 == 0 ? 0.5 : -0.25);
            silent.inputLeft = silent.inputRight = 0.0;
            silent.step (parameters);
            ASSERT_EQ (model->outputLeft, silent.outputLeft) << n;
            ASSERT_EQ (model->outputRight, silent.outputRight) << n;
        }
        silent.terminate();
    }
} // namespace
} // namespace tessaline
