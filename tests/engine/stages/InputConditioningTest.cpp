/*
 * Tests the input conditioning stage, which high-passes the input at 25 Hz with added noise,
 * low-passes it at 19.5 kHz, delays it by one frame of 1024 samples, and smooths its control
 * inputs. The Harness wraps one sample as setting the input, stepping the stage, ending the sample
 * with the input-noise source, and advancing. Tests compare two harnesses, or a harness against a
 * cascade and delay line built in the test, sample by sample. The stage's filters and start-up
 * ramp keep their state through initialise, which only empties the delay line. Several tests
 * depend on that order of calls.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/FormAgreement.h"
#include "engine/blocks/filters/DelayLine.h"
#include "engine/blocks/filters/LaneSections.h"
#include "engine/blocks/SectionResponse.h"
#include "engine/stages/InputConditioning.h"
#include "engine/stages/StageTestSupport.h"

namespace tessaline
{
namespace
{
    using namespace test;
    using Stage = InputConditioning;

    // Adds a one-call sample step to the stage harness, and keeps the harness's signals, inputs,
    // noise and stage available to the tests.
    struct Harness : StageHarness<Stage>
    {
        /** One sample with `x` on both channels; returns the played-back left sample. */
        double run (double left, double right)
        {
            signals.input = { left, right };
            step();
            // Ends the sample with the noise source after the stage has stepped, so the step uses
            // the noise value current at its start.
            endOfSample (noise.inputNoise);
            nextSample();
            return signals.conditionedInput.left;
        }

        // With no argument it feeds silence, which is how the quiet twins are driven.
        double run (double x = 0.0) { return run (x, x); }
    };

    TEST (InputConditioning, CoefficientsHaveTheirStatedFrequencies)
    {
        EXPECT_NEAR (magnitudeDb (onePoleResponse (Stage::smoother0p65Hz, 0.65, true)), halfPowerDb, 1e-3);
        EXPECT_NEAR (magnitudeDb (response (Stage::inputHighPass25Hz, 25.0)), halfPowerDb, 0.01);
        EXPECT_NEAR (magnitudeDb (response (Stage::inputHighPass25Hz, 100.0)), 0.0, 0.001);

        // Frame low-pass: -0.1 dB at DC, ripple within 0.1 dB to 19.5 kHz, -3 dB near 19.58 kHz and at
        // least 85 dB down from 20.22 kHz to the top of the band.
        const auto& lowPass = Stage::frameLowPass19k5Hz;
        // -0.1 dB at DC, and the pass-band check that follows spans -0.101 to +0.001 dB.
        EXPECT_NEAR (magnitudeDb (response (lowPass, 0.0)), -0.1, 0.002);
        for (double f = 10.0; f <= 19500.0; f += 10.0)
            ASSERT_NEAR (magnitudeDb (response (lowPass, f)), -0.05, 0.051) << f;
        double minus3DbAt = 0.0;
        // Stops at the first 1 Hz step below -3 dB. Finding none leaves 0, and the next check
        // fails.
        for (double f = 19500.0; minus3DbAt == 0.0 && f < 19700.0; f += 1.0)
            if (magnitudeDb (response (lowPass, f)) < -3.0)
                minus3DbAt = f;
        EXPECT_NEAR (minus3DbAt, 19580.0, 20.0);
        for (double f = 20220.0; f < 24000.0; f += 5.0)
            ASSERT_LT (magnitudeDb (response (lowPass, f)), -84.9) << f;
    }

    TEST (InputConditioning, AnImpulseComesOutExactly1024SamplesLaterWhereverItEnters)
    {
        // The positions include the first sample and both sides of the 1024 boundary, so the delay
        // does not depend on where a frame begins.
        for (const int at : { 0, 1, 700, 1023, 1024, 2500 })
        {
            Harness quiet, pulsed;
            for (int n = 0; n < at + 1024 + 64; ++n)
            {
                // The quiet twin runs the same noise and filter states, so subtracting it leaves
                // only the impulse's effect.
                const auto difference = pulsed.run (n == at ? 1.0 : 0.0) - quiet.run();
                if (n < at + 1024)
                {
                    // Exact zero is required until the impulse arrives.
                    ASSERT_EQ (difference, 0.0) << "impulse at " << at << ", sample " << n;
                }
                else if (n == at + 1024)
                {
                    // The expected first output of the impulse is a product of seven factors,
                    // matched within 1e-12.
                    EXPECT_NEAR (difference, 0.998746566040561 * 0.996983060760773 * 1.12779527725403 * 1.45284430598268
                                                 * 2.27209625627468 * 6.97104201093577 * 0.0065363798492461,
                                 1e-12);
                }
            }
        }
    }

    TEST (InputConditioning, ARePrepareAnywhereGivesSilenceThenTheInputExactly1024SamplesLate)
    {
        // The filters run on through initialise, so a twin that is never re-prepared gives the
        // numbers the re-prepared stage must play once its line has refilled: nothing repeated,
        // dropped or zeroed.
        for (const int position : { 3172, 1024, 1, 5000 })
        {
            Harness reprepared, twin;
            int n = 0;
            for (; n < position; ++n)
                EXPECT_EQ (reprepared.run (toneSample (440.0, n, 0.5)), twin.run (toneSample (440.0, n, 0.5)));

            reprepared.stage.initialise();
            for (int k = 0; k < 3000; ++k, ++n)
            {
                // A 0.25 step at k = 100 falls while the line is still refilling, so it checks
                // that input taken during the refill comes out later.
                const auto x = toneSample (440.0, n, 0.5) + (k == 100 ? 0.25 : 0.0);
                const auto out = reprepared.run (x);
                const auto reference = twin.run (x);
                // For 1024 samples after initialise the output is exactly zero. After that it is
                // exactly the twin's output.
                if (k < 1024)
                    ASSERT_EQ (out, 0.0) << "after " << position << ", sample " << k;
                else
                    ASSERT_EQ (out, reference) << "after " << position << ", sample " << k;
            }
        }
    }

    TEST (InputConditioning, PipelinedSectionsAgreeWithTheCascadeInSeries)
    {
        // The plain form: both cascades one after the other on every sample, the whole frame's
        // delay in the line, and a re-prepare that empties the line only. The stage's baseline form
        // gives its bits; its wide form agrees within the forms' tolerance.
        for (const auto wide : { false, true })
        {
            // Sets the arithmetic form for this pass of the loop. Its agreement tolerance is used
            // for the comparison below.
            const FormForScope form { wide };
            Harness h;
            LaneDirectFormCascade<2> highPass;
            LaneDirectFormCascade<5> lowPass;
            const auto highPassLanes = LaneDirectFormCascade<2>::of (Stage::inputHighPass25Hz);
            const auto lowPassLanes = LaneDirectFormCascade<5>::of (Stage::frameLowPass19k5Hz);
            // Holds the reference output for frameDelay samples. Reading the oldest entry before
            // pushing the new one gives exactly that delay.
            DelayLine<StereoPair, Stage::frameDelay> line;

            for (int n = 0; n < 6000; ++n)
            {
                // Two re-prepares three samples apart reset only the reference line. The reference
                // filters keep running, as the stage's do.
                if (n == 2100 || n == 2103)
                {
                    h.stage.initialise();
                    line.reset();
                }

                // Adds a 0.3 click every 777 samples on the left. The right channel carries a 97
                // Hz tone at 0.7.
                const StereoPair x { toneSample (440.0, n, 0.5) + (n % 777 == 5 ? 0.3 : 0.0), toneSample (97.0, n, 0.7) };
                // Reads the harness's noise before h.run, which then uses the same value and
                // advances it.
                const auto noise = h.noise.inputNoise.value * 1e-6 * 0.630957;
                const auto y = lowPass.process (highPass.process (LanePair::of (x.left, x.right) + LanePair::both (noise), highPassLanes),
                                                lowPassLanes);
                const auto expected = line.oldest();
                line.push ({ y.lane0(), y.lane1() });

                h.run (x.left, x.right);
                // A baseline-form pass is expected to match the reference's bits. A wide-form pass
                // must agree within the form's tolerance.
                ASSERT_TRUE (agree (h.signals.conditionedInput, expected, form.agreement()))
                    << n << (wide ? ", wide form" : ", baseline form");
            }
        }
    }

    TEST (InputConditioning, PassesTheBandAboveTheHighPassAndRemovesAConstant)
    {
        Harness tone, constant;
        // One second at 1 kHz and 0.5. The fit then uses samples 12000 to 47999, after the filters
        // have settled.
        std::vector<double> y (48000);
        double last = 1.0;
        for (int n = 0; n < (int) y.size(); ++n)
        {
            y[(size_t) n] = tone.run (toneSample (1000.0, n, 0.5));
            last = constant.run (1.0);
        }
        const auto fit = fitSine ([&] (int n) { return y[(size_t) n]; }, 1000.0, 12000, 36000);
        // At 1 kHz the 25 Hz high-pass is unity, so the gain is the frame low-pass's, about -0.1
        // dB.
        EXPECT_NEAR (toDb (fit.amplitude / 0.5), magnitudeDb (response (Stage::frameLowPass19k5Hz, 1000.0)), 0.001);
        EXPECT_NEAR (toDb (fit.amplitude / 0.5), -0.1, 0.01);
        // One second of a constant 1.0 is removed by the high-pass to within 1e-4.
        EXPECT_NEAR (last, 0.0, 1e-4);
    }

    TEST (InputConditioning, StartupRampRisesOnceAfterConstruction)
    {
        Harness h;
        h.inputs.lufsDriveGain = 2.0;
        int halfAt = -1, nearlyAllAt = -1;
        for (int n = 0; n < 48000; ++n)
        {
            h.run();
            // Every sample, rampedLufsDrive is exactly the ramp times the drive gain.
            EXPECT_EQ (h.signals.rampedLufsDrive, h.signals.startupRamp * 2.0);
            if (halfAt < 0 && h.signals.startupRamp >= 0.5)
                halfAt = n;
            if (nearlyAllAt < 0 && h.signals.startupRamp >= 0.99)
                nearlyAllAt = n;
        }
        // The ramp passes 0.5 at about 0.11 s and 0.99 at about 0.733 s.
        EXPECT_NEAR (halfAt / modelRate, 0.11, 0.005);
        EXPECT_NEAR (nearlyAllAt / modelRate, 0.733, 0.005);

        // A re-prepare leaves the ramp where it is.
        const auto ramp = h.signals.startupRamp;
        h.stage.initialise();
        h.run();
        // The ramp must not drop back after initialise.
        EXPECT_GE (h.signals.startupRamp, ramp);
    }

    TEST (InputConditioning, ControlSmoothersLimitAndFollowTheirInputs)
    {
        struct Case
        {
            double density, expectedDensity;
        };
        // Density is held to 0.1..2.0: 5 becomes 2, 0 becomes 0.1, and 1.2 passes unchanged.
        for (const auto& c : { Case { 5.0, 2.0 }, Case { 0.0, 0.1 }, Case { 1.2, 1.2 } })
        {
            Harness h;
            h.inputs.density = c.density;
            h.inputs.lufsTargetGain = 0.5;
            h.inputs.truePeakGain = 0.25;
            // Twenty seconds lets the slowest control smoother settle to its target within 1e-6.
            for (int n = 0; n < 20 * 48000; ++n)
                h.run();
            EXPECT_NEAR (h.signals.densitySmoothed, c.expectedDensity, 1e-6) << c.density;
            // With lufsTargetGain at 0.5 and truePeakGain at 0.25, the level target ratio settles
            // at 2.
            EXPECT_NEAR (h.signals.levelTargetRatio, 2.0, 1e-6);
        }
    }
} // namespace
} // namespace tessaline
