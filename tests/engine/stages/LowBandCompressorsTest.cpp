/*
 * Tests the LowBandCompressors stage through a StageHarness subclass that fixes the density
 * control and bass scale and runs one whole sample per call. Each test builds its own harness,
 * writes the signals or feedback fields the stage reads, and checks what it writes. The checks
 * cover the 95 Hz band-1 split against a one-crossover CrossoverFilter in both forms, the 65 Hz
 * pulse ramp, the pulse scale, the spread and band references, the band gains, the 80-sample
 * look-ahead return, the leveller input scaling and codec-2 equalisers, the compressor gains, and
 * what initialise clears or keeps.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/FormAgreement.h"
#include "engine/blocks/filters/CrossoverFilter.h"
#include "engine/stages/LowBandCompressors.h"
#include "engine/stages/StageTestSupport.h"
#include "engine/stages/SteadyToneSupport.h"

namespace tessaline
{
namespace
{
    using test::StageHarness;

    // Density 0.4 and bass scale 1.0 are the values the expected numbers assume unless a test
    // overrides them; at 0.4 the leveller make-up is 1.0, which the codec gain measurement below
    // relies on.
    struct Harness : StageHarness<LowBandCompressors>
    {
        Harness()
        {
            signals.densityControl = 0.4;
            signals.bassScale = 1.0;
        }

        void run()
        {
            // The sample ends with the stage's own feedback slot, so its fed-back outputs are
            // handed on before the clock advances to the next sample.
            step();
            endOfSample (feedback.lowBandCompressors);
            nextSample();
        }
    };

    TEST (LowBandCompressors, Band1SplitsInto95HzHalvesAsTheCrossoverObjectSplitsIt)
    {
        // The stage runs the fixed 95 Hz, order-4 point itself; it must give the bands of the
        // one-crossover object that is handed the same values: to the bit in its baseline form,
        // within the forms' tolerance in its wide form.
        for (const auto wide : { false, true })
        {
            // Selects the wide or baseline form for this scope and supplies the matching tolerance
            // through agreement().
            const test::FormForScope form { wide };
            Harness h;
            CrossoverFilter<1> crossover;
            crossover.setUp ({ 95.0 }, { 4.0 });
            std::uint32_t noise = 3u;
            for (int n = 0; n < 24000; ++n)
            {
                // A linear congruential generator; the top 24 bits mapped by /8388608 - 1 land in
                // [-1, 1), scaled by 4 for the first 600 of every 6000 samples and by 0.5
                // otherwise, so loud bursts alternate with quiet noise.
                noise = noise * 1664525u + 1013904223u;
                const auto left = ((double) (noise >> 8) / 8388608.0 - 1.0) * (n % 6000 < 600 ? 4.0 : 0.5);
                // The right channel is a 70 Hz tone below the crossover plus a quarter of the left
                // noise, so the two channels differ but are correlated.
                const auto right = test::toneSample (70.0, n) + 0.25 * left;
                h.signals.secondSplit[0] = { left, right };
                h.run();

                CrossoverFilter<1>::Bands bands;
                // The reference object gets the same 95 Hz, order 4 and 48 kHz on every sample;
                // bands[0] is compared with the sub band and bands[1] with the bass band.
                crossover.processWithParameters ({ left, right }, 95.0, 4.0, 48000.0, bands);
                ASSERT_TRUE (test::agree (h.signals.subBand, StereoPair { bands[0][0], bands[0][1] }, form.agreement()))
                    << n << (wide ? ", wide form" : ", baseline form");
                ASSERT_TRUE (test::agree (h.signals.bassBand, StereoPair { bands[1][0], bands[1][1] }, form.agreement()))
                    << n << (wide ? ", wide form" : ", baseline form");
            }
        }
    }

    TEST (LowBandCompressors, PulseRampRisesFrom0To4In65PeriodsASecond)
    {
        // Period 48000 / 65 = 738.46 samples. Time is the count times 2.08333333333333e-05, a shade
        // under 1 / 48000, so on a sample that falls on a period boundary the remainder can come out
        // just under a whole period: the ramp reads 4 there instead of 0, one sample early.
        int wraps = 0;
        double previous = LowBandCompressors::pulseRampAt (0);
        EXPECT_EQ (previous, 0.0);
        for (std::uint32_t n = 1; n <= 48010; ++n)
        {
            const auto ramp = LowBandCompressors::pulseRampAt (n);
            // The ideal fraction of the current period: 65 periods in 48000 samples, e.g. n = 369
            // gives 0.4997.
            const auto position = std::fmod (n * 65.0 / 48000.0, 1.0);
            const auto onBoundary = position < 1e-9 || position > 1.0 - 1e-9;
            // Within 1e-9 of a boundary either end of the ramp is accepted, as the opening comment
            // explains.
            if (onBoundary)
                ASSERT_TRUE (ramp < 1e-9 || ramp > 4.0 - 1e-9) << n;
            else
                ASSERT_NEAR (ramp, 4.0 * position, 1e-9) << n;
            ASSERT_GE (ramp, 0.0);
            ASSERT_LT (ramp, 4.0);
            // Each drop of the ramp is one wrap; just over one second of samples must give exactly
            // 65.
            if (ramp < previous)
                ++wraps;
            previous = ramp;
        }
        EXPECT_EQ (wraps, 65);
        // 738 is the last sample of the first 738.46-sample period and reads about 3.9975; 739 has
        // wrapped to near 0.
        EXPECT_NEAR (LowBandCompressors::pulseRampAt (738), 4.0 * 738.0 / 738.4615384615, 1e-9);
        EXPECT_LT (LowBandCompressors::pulseRampAt (739), 0.01);

        Harness h;
        // Setting the harness clock shows the stage takes its ramp from the sample counter: 369
        // gives 4 × 369 × 65 / 48000 ≈ 1.99875.
        h.clock.sampleCounter = 369;
        h.run();
        EXPECT_NEAR (h.signals.pulseRamp, 4.0 * 369.0 * 65.0 / 48000.0, 1e-12);
    }

    TEST (LowBandCompressors, PulseScaleFollowsDensityBetween0_13And0_17)
    {
        struct Case
        {
            double density, scale;
        };
        // The cases expect 0.4 × density held between 0.13 and 0.17: 0.35 gives 0.14, 0.425 sits
        // on the upper bound, and 0, -1 and 2 are held at the ends.
        const Case cases[] = { { 0.0, 0.13 }, { -1.0, 0.13 }, { 0.35, 0.4 * 0.35 }, { 0.425, 0.17 }, { 2.0, 0.17 } };
        for (const auto& c : cases)
        {
            Harness h;
            h.signals.densityControl = c.density;
            h.run();
            EXPECT_DOUBLE_EQ (h.signals.pulseScale, c.scale) << c.density;
        }
    }

    TEST (LowBandCompressors, SpreadReferenceOnSilenceMonoAndOppositeChannels)
    {
        struct Case
        {
            double rightFactor, spreadReference;
        };
        // Silence: ratio 1; mono: the ratio's floor 0.707946; L = -R: 1.2, limited to 1.
        const Case cases[] = { { 0.0, 0.446684 }, { 1.0, 0.446684 * 0.707946 }, { -1.0, 0.446684 } };

        for (const auto& c : cases)
        {
            Harness h;
            // A right factor of 0 stands for silence; otherwise a 0.3 tone with right equal to
            // factor times left.
            const auto amplitude = c.rightFactor == 0.0 ? 0.0 : 0.3;
            for (int n = 0; n < 3 * 48000; ++n)
            {
                const auto x = test::toneSample (1000.0, n, amplitude);
                h.signals.codecOut = { x, c.rightFactor * x };
                h.run();
            }
            EXPECT_NEAR (h.signals.spreadReference, c.spreadReference, 1e-4) << c.rightFactor;
        }
    }

    TEST (LowBandCompressors, BandReferenceOnSilenceAndAfterALoudBand)
    {
        Harness h;
        for (int n = 0; n < 3 * 48000; ++n)
            h.run();
        // On silence both channels read sqrt(2.446684) ≈ 1.564.
        EXPECT_NEAR (h.signals.bandReference.left, std::sqrt (2.446684), 1e-4);
        EXPECT_EQ (h.signals.bandReference.left, h.signals.bandReference.right);
        EXPECT_GT (h.signals.bandReference.left, 1.522);

        // A loud pair above 170 Hz raises the K-weighted follower and with it the reference; it decays
        // at 4.167e-06 per sample once the pair is gone.
        for (int n = 0; n < 48000; ++n)
        {
            const auto x = test::toneSample (2000.0, n, 3.0);
            // Only the left channel is driven, so only kFollower[0] rises and the right follower
            // stays at exactly 0.
            h.signals.bandLimited = { x, 0.0 };
            h.run();
        }
        const auto follower = h.stage.state.kFollower[0];
        EXPECT_GT (follower, 0.5);
        EXPECT_EQ (h.stage.state.kFollower[1], 0.0);
        EXPECT_DOUBLE_EQ (h.signals.bandReference.left, std::sqrt (follower + 2.0));
        h.signals.bandLimited = {};
        h.run();
        // One silent sample moves the follower toward 0 by 4.167e-06 of its distance, a one-pole
        // decay.
        EXPECT_DOUBLE_EQ (h.stage.state.kFollower[0], follower + 4.167e-06 * (0.0 - follower));
    }

    TEST (LowBandCompressors, BandGainsOfControls2To4)
    {
        Harness h;
        h.signals.gainReduction = { StereoPair { 0.9, 0.9 }, StereoPair { 0.25, 1.5 }, StereoPair { -0.5, 1.0 }, StereoPair { 1.25, 0.1 } };
        h.run();
        // On the left each expected gain is one minus its reduction: 0.25 gives 0.75, -0.5 gives
        // 1.5, 1.25 gives -0.25.
        EXPECT_EQ (h.signals.bandGain2.left, 0.75);
        EXPECT_EQ (h.signals.bandGain2.right, 0.0);
        EXPECT_EQ (h.signals.bandGain3.left, 1.5);
        EXPECT_EQ (h.signals.bandGain3.right, 0.0);
        EXPECT_EQ (h.signals.bandGain4.left, -0.25); // limited where it is used
        EXPECT_EQ (h.signals.bandGain4.right, 0.9);
    }

    TEST (LowBandCompressors, Band1ReturnsThroughTheLookAheadLines80SamplesLate)
    {
        // A step into band 1 leaves nothing in Y for 80 samples, then the two halves (line inputs
        // times bassScale) come back; the returned upper pair adds straight in.
        Harness h;
        h.signals.bassScale = 2.0;
        for (int n = 0; n < 9600; ++n)
        {
            h.signals.secondSplit[0] = n >= 10 ? StereoPair { 0.1, -0.1 } : StereoPair {};
            // The upper pair ramps by 0.001 per sample and is subtracted again below, so lowPart
            // holds only the band-1 return.
            h.feedback.presenceBrilliance.enhanceReturnDelayed = { 0.001 * n, 0.0 };
            h.run();
            const auto lowPart = h.signals.recombinedPair.left - 0.001 * n;
            // The step starts at sample 10 and the lines delay it by 80 samples, so the return is
            // exactly zero up to 89 and first nonzero at 90.
            if (n < 90)
            {
                ASSERT_EQ (lowPart, 0.0) << n;
            }
            else if (n == 90)
            {
                EXPECT_NE (lowPart, 0.0);
            }
            // The fed-back scaled pair must be 0.01258 times the recombined pair on every sample,
            // not only once settled.
            ASSERT_EQ (h.feedback.lowBandCompressors.scaledRecombinedPair.left, 0.01258 * h.signals.recombinedPair.left);
        }

        // Settled, the step is all in the sub band: 0.425 x 0.944 x 2 x 0.1.
        EXPECT_NEAR (h.signals.recombinedPair.left - 0.001 * 9599, 0.425 * 0.944 * 2.0 * 0.1, 1e-6);
        EXPECT_NEAR (h.signals.recombinedPair.right, -0.425 * 0.944 * 2.0 * 0.1, 1e-6);
    }

    TEST (LowBandCompressors, LevellerInputScaleByDensityAndCodec2Equalisers)
    {
        struct Case
        {
            double density, makeUp;
        };
        // Make-up by density: 0 and 0.1 give 1.584, 0.4 gives 1.0, 0.5 gives 0.8, 0.6 and above
        // give 0.7.
        const Case cases[] = { { 0.0, 1.584 }, { 0.4, 1.0 }, { 0.5, 0.8 }, { 0.6, 0.7 }, { 2.0, 0.7 }, { 0.1, 1.584 } };
        for (const auto& c : cases)
        {
            Harness h;
            h.signals.densityControl = c.density;
            h.feedback.presenceBrilliance.enhanceReturnDelayed = { 0.5, -0.25 };
            h.run();
            EXPECT_EQ (h.signals.recombinedPair.left, 0.5);
            // On the first sample the leveller input is 0.07497 × recombined × make-up × 0.944;
            // for density 0.5 the left reads 0.07497 × 0.5 × 0.8 × 0.944 ≈ 0.02831.
            EXPECT_DOUBLE_EQ (h.signals.levellerInput.left, 0.07497 * 0.5 * c.makeUp * 0.944) << c.density;
            EXPECT_DOUBLE_EQ (h.signals.levellerInput.right, 0.07497 * -0.25 * c.makeUp * 0.944) << c.density;
        }

        // Codec 2: -1 dB at 250 Hz and at 4500 Hz, little far from both.
        struct Tone
        {
            double frequency, gainDb, tolerance;
        };
        const Tone tones[] = { { 250.0, -1.0, 0.02 }, { 4500.0, -1.0, 0.02 }, { 40.0, 0.0, 0.05 }, { 18000.0, 0.0, 0.05 } };
        for (const auto& tone : tones)
        {
            for (const auto codecIndex : { 0, 2 })
            {
                Harness h;
                h.signals.codecIndex = codecIndex;
                // The callback divides out the flat 0.07497 × 0.944 scale, and make-up is 1 at the
                // harness density, so the measured gain is the codec equalisers' alone.
                const auto gain = test::steadyGainDb (tone.frequency, [&] (double x)
                {
                    h.feedback.presenceBrilliance.enhanceReturnDelayed = { x, x };
                    h.run();
                    return h.signals.levellerInput.left / (0.07497 * 0.944);
                });
                // Codec 0 must be flat to 1e-9 at every frequency tried; codec 2 must show its
                // dips within each tone's tolerance.
                EXPECT_NEAR (gain, codecIndex == 2 ? tone.gainDb : 0.0, codecIndex == 2 ? tone.tolerance : 1e-9)
                    << tone.frequency << " codec " << codecIndex;
            }
        }
    }

    TEST (LowBandCompressors, SilenceLeavesBothCompressorsAtUnityGain)
    {
        Harness h;
        for (int n = 0; n < 2 * 48000; ++n)
            h.run();
        EXPECT_EQ (h.signals.subCompressorGain.left, 1.0);
        EXPECT_EQ (h.signals.bassCompressorGain.right, 1.0);
        EXPECT_EQ (h.signals.recombinedPair.left, 0.0);
    }

    TEST (LowBandCompressors, ALoudLowBurstIsReducedOnItsWayThroughTheLine)
    {
        Harness h;
        double smallestGain = 1.0;
        for (int n = 0; n < 48000 + 2400; ++n)
        {
            // One second of a 0.05 tone, then 2400 samples (50 ms) at 20.0; the gain's lowest
            // point over the whole run must fall below 0.9.
            const auto x = test::toneSample (60.0, n, n >= 48000 ? 20.0 : 0.05);
            h.signals.secondSplit[0] = { x, x };
            h.run();
            smallestGain = std::min (smallestGain, h.signals.subCompressorGain.left);
        }
        EXPECT_LT (smallestGain, 0.9);
        // Both channels carry the same signal, so their gains must match exactly.
        EXPECT_EQ (h.signals.subCompressorGain.left, h.signals.subCompressorGain.right);
    }

    TEST (LowBandCompressors, InitialiseEmptiesTheLinesAndKeepsTheSmoothersRunning)
    {
        Harness h;
        for (int n = 0; n < 4800; ++n)
        {
            h.signals.secondSplit[0] = { 0.2, 0.2 };
            h.signals.codecOut = { test::toneSample (800.0, n), 0.0 };
            h.run();
        }
        // The ratio smoother's lane is taken before initialise so the comparison after it shows
        // the smoother was left running.
        const auto ratioSmoother = h.stage.spreadRatioSmoothers.state().lane0();
        h.stage.initialise();
        EXPECT_EQ (h.stage.state.spreadEnvelope, 0.0);
        // The look-ahead line's oldest entry reads 0 after initialise, which is why one more
        // silent sample yields a zero recombined pair.
        EXPECT_EQ (h.stage.subAndBassCompressors.state.lookAheadLine.oldest().lanes[0], 0.0);
        EXPECT_EQ (h.stage.spreadRatioSmoothers.state().lane0(), ratioSmoother);

        h.signals.secondSplit[0] = {};
        h.run();
        EXPECT_EQ (h.signals.recombinedPair.left, 0.0);
    }
} // namespace
} // namespace tessaline
