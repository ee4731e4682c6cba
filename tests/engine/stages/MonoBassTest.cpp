/*
 * Tests the MonoBass stage by driving a StageHarness one sample at a time and checking its l2r2
 * output against responses computed from the stage's own coefficient sets. runSine feeds a sine
 * pair whose right channel is the left times +1 (a pure mid) or -1 (a pure side), then fits
 * amplitude and phase on the second half of the run. The tests cover the 25 Hz high-pass corner,
 * side attenuation below 100 Hz, the switch thresholds for pass-through versus mono processing,
 * and the phase turn the tessalineBass setting adds to the side only.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/FormAgreement.h"
#include "engine/blocks/SectionResponse.h"
#include "engine/stages/MonoBass.h"
#include "engine/stages/StageTestSupport.h"

namespace tessaline
{
namespace
{
    using namespace test;
    using Stage = MonoBass;

    // The stage's 25 Hz high-pass as one complex response: the second-order section times the
    // first-order one, so both the magnitude and the phase of the cascade can be compared with a
    // fitted sine.
    std::complex<double> highPass25Hz (double frequency)
    {
        return response (Stage::highPass25HzSecondOrder, frequency) * onePoleResponse (Stage::highPass25HzFirstOrder, frequency, false);
    }

    /** Runs a sine pair (right = rightSign x left) through the stage; fits both outputs. */
    struct SineRun
    {
        SineFit left, right;
    };

    // Runs four seconds at 48000 samples per second and fits only samples 96000 to 191999, so
    // filter start-up stays out of the fit. Dividing by the 0.5 input amplitude makes a fitted
    // amplitude of 1 mean unity gain.
    SineRun runSine (double frequency, double rightSign, double monoBass, double tessalineBass)
    {
        StageHarness<Stage> h;
        h.inputs.monoBass = monoBass;
        h.inputs.tessalineBass = tessalineBass;
        const int length = 4 * 48000;
        std::vector<StereoPair> y ((size_t) length);
        for (int n = 0; n < length; ++n)
        {
            const auto x = test::toneSample (frequency, n, 0.5);
            h.signals.conditionedInput = { x, rightSign * x };
            h.runSample();
            y[(size_t) n] = h.signals.l2r2;
        }
        const int first = 2 * 48000, count = 2 * 48000;
        return { fitSine ([&] (int n) { return y[(size_t) n].left / 0.5; }, frequency, first, count),
                 fitSine ([&] (int n) { return y[(size_t) n].right / 0.5; }, frequency, first, count) };
    }

    TEST (MonoBass, BassHighPassHasItsStatedCutOff)
    {
        EXPECT_NEAR (magnitudeDb (highPass25Hz (25.0)), -3.0103, 1e-3);
    }

    TEST (MonoBass, MonoBassAttenuatesTheSideBelow100Hz)
    {
        struct Case
        {
            double frequency, sideDb; // the side high-pass times the 25 Hz high-pass
        };
        // At 100 Hz the side sits about 3 dB down and at 200 Hz only 0.263 dB. The third check
        // below ties each figure to the computed 100 Hz Butterworth times 25 Hz response within
        // 0.001 dB, tighter than the table's 0.01.
        for (const auto& c : { Case { 40.0, -16.28 }, Case { 100.0, -3.011 }, Case { 200.0, -0.263 } })
        {
            const auto side = runSine (c.frequency, -1.0, 1.0, 0.0);
            EXPECT_NEAR (toDb (side.left.amplitude), c.sideDb, 0.01) << c.frequency;
            EXPECT_NEAR (toDb (side.right.amplitude), c.sideDb, 0.01) << c.frequency;
            EXPECT_NEAR (toDb (side.left.amplitude),
                         magnitudeDb (response (butterworthHighPass100Hz, c.frequency) * highPass25Hz (c.frequency)), 0.001);

            // The mid keeps everything above the 25 Hz high-pass.
            const auto mid = runSine (c.frequency, 1.0, 1.0, 0.0);
            EXPECT_NEAR (toDb (mid.left.amplitude), magnitudeDb (highPass25Hz (c.frequency)), 0.001) << c.frequency;
        }
    }

    TEST (MonoBass, SwitchesOffPassThePairAndAMonoInputStaysMono)
    {
        struct Case
        {
            double monoBass, tessalineBass;
            bool passes;
        };
        // Either setting at 0.5 or below counts as off, so only the first two cases pass through.
        // 0.51 on either switch alone is enough to engage processing.
        const Case cases[] = { { 0.0, 0.0, true }, { 0.5, 0.5, true }, { 0.51, 0.0, false }, { 0.0, 0.51, false }, { 1.0, 1.0, false } };

        for (const auto& c : cases)
        {
            StageHarness<Stage> stereo, mono;
            for (auto* h : { &stereo, &mono })
            {
                h->inputs.monoBass = c.monoBass;
                h->inputs.tessalineBass = c.tessalineBass;
            }
            OnePoleSection firstOrder;
            DirectFormSection secondOrder;

            for (int n = 0; n < 2000; ++n)
            {
                // Left and right carry different signals, so a pass-through that mixed or swapped
                // the channels would fail the exact comparisons.
                const StereoPair in { std::sin (0.01 * n) + 0.3 * std::sin (2.9 * n), 0.7 * std::cos (0.05 * n) };
                stereo.signals.conditionedInput = in;
                stereo.runSample();
                mono.signals.conditionedInput = { in.left, in.left };
                mono.runSample();
                // Reference: the same 25 Hz cascade built from a standalone second-order section
                // followed by a first-order high-pass, run on the left input alone. This is what a
                // mono input should come out as.
                const auto highPassed = firstOrder.highPass (secondOrder.process (in.left, Stage::highPass25HzSecondOrder),
                                                             Stage::highPass25HzFirstOrder);
                if (c.passes)
                {
                    ASSERT_EQ (stereo.signals.l2r2.left, in.left);
                    ASSERT_EQ (stereo.signals.l2r2.right, in.right);
                }
                else
                {
                    // Both channels run the same code: exactly mono. The plain high-pass against the
                    // stage (in its wide form where the processor has it): within the forms' tolerance.
                    ASSERT_EQ (mono.signals.l2r2.left, mono.signals.l2r2.right);
                    ASSERT_TRUE (agree (mono.signals.l2r2.left, highPassed, acrossForms)) << n;
                }
            }
        }
    }

    TEST (MonoBass, TessalineBassTurnsTheSideThroughTheAllPassPair)
    {
        struct Case
        {
            double frequency, phaseDegrees;
        };
        // The pair's phase turn grows toward the top of the band, from -0.0075 degrees at 1 kHz to
        // -8.754 degrees at 23.8 kHz.
        for (const auto& c : { Case { 1000.0, -0.0075 }, Case { 20000.0, -0.428 }, Case { 23800.0, -8.754 } })
        {
            // Against the same switch setting without the pair. With Mono Bass off that setting passes
            // the input untouched, while the pair's setting rebuilds it from the 25 Hz high-passed mid
            // and side: that high-pass's own phase comes on top.
            const auto highPassPhase = std::arg (highPass25Hz (c.frequency)) * 180.0 / pi;
            for (const double monoBass : { 0.0, 1.0 })
            {
                const auto plain = runSine (c.frequency, -1.0, monoBass, 0.0);
                const auto turned = runSine (c.frequency, -1.0, monoBass, 1.0);
                // With Mono Bass at 1 both runs already include the 25 Hz high-pass, so only the
                // pair's phase remains. With it at 0 the plain run is untouched, so the high-pass
                // phase is added.
                const auto expected = c.phaseDegrees + (monoBass > 0.5 ? 0.0 : highPassPhase);
                // std::remainder wraps the phase difference into [-pi, pi], so a difference that
                // crosses the wrap does not read as a turn of about 360 degrees.
                const auto shift = std::remainder (turned.left.phase - plain.left.phase, 2.0 * pi) * 180.0 / pi;
                EXPECT_NEAR (shift, expected, 0.002) << c.frequency << " Hz, Mono Bass " << monoBass;
                EXPECT_NEAR (turned.left.amplitude, plain.left.amplitude, 1e-4);
                EXPECT_NEAR (turned.right.amplitude, plain.right.amplitude, 1e-4);
            }

            // The mid never goes through the pair.
            const auto plainMid = runSine (c.frequency, 1.0, 1.0, 0.0);
            const auto turnedMid = runSine (c.frequency, 1.0, 1.0, 1.0);
            EXPECT_NEAR (turnedMid.left.phase, plainMid.left.phase, 1e-9);
            EXPECT_NEAR (turnedMid.left.amplitude, plainMid.left.amplitude, 1e-9);
        }
    }
} // namespace
} // namespace tessaline
