// The whole chain, input to output, through the processing model with the parameters' defaults:
// its delays, its symmetries, its ceiling and its loudness, each measured on generated programme.
// True peak and loudness are read with libebur128, independently of the engine's own meters.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

#include "engine/Ebur128Readings.h"
#include "engine/EngineTestSignals.h"

namespace tessaline::test
{
namespace
{
    // The main path's delays: the frame, the band drive's alignment, the band compressors' look-ahead,
    // the low-frequency clippers and the limiter; the bands above 180 Hz also wait for the enhance
    // return, and a chosen codec adds its look-ahead.
    constexpr int lowBandDelay = 1024 + 226 + 80 + 326 + 184;
    constexpr int upperBandExtraDelay = 178;
    constexpr int codecLookAhead = 750;
    constexpr int chainDelay = lowBandDelay + upperBandExtraDelay;

    std::vector<double> difference (const std::vector<double>& a, const std::vector<double>& b)
    {
        std::vector<double> d (a.size());
        for (size_t i = 0; i < a.size(); ++i)
            d[i] = a[i] - b[i];
        return d;
    }

    double largestMagnitude (const std::vector<double>& x, int from, int to)
    {
        double m = 0.0;
        for (int i = from; i < to; ++i)
            m = std::max (m, std::abs (x[(size_t) i]));
        return m;
    }

    /** The first index from `from` on whose magnitude exceeds `threshold`; -1 when none does. */
    int firstAbove (const std::vector<double>& x, int from, double threshold)
    {
        for (int i = from; i < (int) x.size(); ++i)
            if (std::abs (x[(size_t) i]) > threshold)
                return i;
        return -1;
    }

    /** Second difference: weighs a response by about the square of its frequency, so the low band's
        smooth part of an impulse response nearly vanishes in it while the upper bands' part does not. */
    std::vector<double> secondDifference (const std::vector<double>& x)
    {
        std::vector<double> d (x.size(), 0.0);
        for (size_t i = 2; i < x.size(); ++i)
            d[i] = x[i] - 2.0 * x[i - 1] + x[i - 2];
        return d;
    }

    /** The chain after eight seconds of hot wide-stereo programme from construction: the leveller's
        fade-in (its 0.05 Hz drive smoother) is then over. Built once, copied by the tests that need a
        settled chain. */
    const ProcessingModel& warmedModel()
    {
        static const auto warmed = []
        {
            Engine engine;
            engine.run (pinkNoise (seconds (8.0), -12.0, false, 3));
            return std::make_unique<ProcessingModel> (*engine.model);
        }();
        return *warmed;
    }

    //==============================================================================================
    // An impulse small enough that no detector notices it: the difference between a run with it and
    // one without is the chain's linear impulse response.
    struct ImpulseCase
    {
        double codec;
        int expectedStart;
    };

    class ChainImpulseResponse : public ::testing::TestWithParam<ImpulseCase>
    {
    };

    TEST_P (ChainImpulseResponse, StartsAfterTheChainDelayAndTheUpperBandsFollow178SamplesLater)
    {
        const auto [codec, expectedStart] = GetParam();
        const int impulseAt = seconds (0.3);
        const Stereo silence (impulseAt + expectedStart + 600);

        const auto runWithImpulse = [&] (double amplitude)
        {
            auto input = silence;
            if (amplitude != 0.0)
                input.left[(size_t) impulseAt] = input.right[(size_t) impulseAt] = amplitude;
            Engine engine;
            engine.parameters.codec.store (codec);
            return engine.run (input);
        };

        constexpr double small = 1e-5;
        constexpr double smaller = 1e-6;
        const auto reference = runWithImpulse (0.0);
        const auto withSmall = runWithImpulse (small);
        const auto withSmaller = runWithImpulse (smaller);

        const auto response = difference (withSmall.left, reference.left);
        ASSERT_EQ (difference (withSmall.right, reference.right), response);

        // Idle detectors make the response linear: a tenth of the impulse gives a tenth of the response.
        const auto responseOfSmaller = difference (withSmaller.left, reference.left);
        const auto peak = largestMagnitude (response, 0, (int) response.size());
        ASSERT_GT (peak, 0.0);
        double linearityError = 0.0;
        for (size_t i = 0; i < response.size(); ++i)
            linearityError = std::max (linearityError, std::abs (response[i] * (smaller / small) - responseOfSmaller[i]));
        EXPECT_LT (linearityError, 1e-6 * peak * (smaller / small));

        // Nothing but rounding before the delay has passed; then the low band's response rises through
        // the steep low-passes it has passed (a few samples before it exceeds -180 dB of the peak).
        const auto start = impulseAt + expectedStart;
        EXPECT_LT (largestMagnitude (response, 0, start), 1e-10 * peak);
        const auto firstAudible = firstAbove (response, 0, 1e-9 * peak) - impulseAt;
        EXPECT_GE (firstAudible, expectedStart);
        EXPECT_LE (firstAudible, expectedStart + 30);

        // The part above 180 Hz: the first sample whose second difference reaches 1 % of its largest.
        const auto curvature = secondDifference (response);
        const auto upperStart = firstAbove (curvature, 0, 0.01 * largestMagnitude (curvature, 0, (int) curvature.size())) - impulseAt;
        EXPECT_GE (upperStart, expectedStart + upperBandExtraDelay);
        EXPECT_LE (upperStart, expectedStart + upperBandExtraDelay + 8);

        std::printf ("[ impulse  ] codec %g: response from sample %d (> -180 dB), upper bands from %d\n",
                     codec, firstAudible, upperStart);
    }

    INSTANTIATE_TEST_SUITE_P (EndToEnd, ChainImpulseResponse,
                              ::testing::Values (ImpulseCase { 0.0, lowBandDelay },
                                                 ImpulseCase { 1.0, lowBandDelay + codecLookAhead }));

    //==============================================================================================
    // Symmetries: equal channels stay equal; a switch that reaches no stage changes nothing.

    Stereo busyProgramme (int numSamples, bool mono)
    {
        auto programme = pinkNoise (numSamples, -6.0, mono, 7);
        const auto bursts = toneBursts (numSamples, 85.0, -3.0, seconds (0.08), seconds (0.3));
        for (int i = 0; i < numSamples; ++i)
        {
            programme.left[(size_t) i] += bursts.left[(size_t) i];
            programme.right[(size_t) i] += bursts.right[(size_t) i] * (mono ? 1.0 : 0.5);
        }
        return programme;
    }

    TEST (EndToEnd, EqualChannelsGiveEqualChannelsToTheLastBit)
    {
        const auto input = busyProgramme (seconds (2.5), true);
        Engine engine;
        engine.parameters.tessalineBass.store (1.0);
        const auto out = engine.run (input);

        EXPECT_GT (largestMagnitude (out.left, 0, out.size()), 0.1);
        for (int i = 0; i < out.size(); ++i)
            ASSERT_EQ (out.left[(size_t) i], out.right[(size_t) i]) << "sample " << i;
    }

    TEST (EndToEnd, AesLoudnessModeChangesNoOutputAndNoReading)
    {
        const auto input = busyProgramme (seconds (1.5), false);
        Engine off, toggled;

        for (int i = 0; i < input.size(); ++i)
        {
            // On for a stretch, then off again, then on to the end.
            toggled.parameters.aesLoudnessMode.store (i > seconds (0.5) && i < seconds (1.0) ? 0.0 : 1.0);
            off.step (input.left[(size_t) i], input.right[(size_t) i]);
            toggled.step (input.left[(size_t) i], input.right[(size_t) i]);

            const auto& a = *off.model;
            const auto& b = *toggled.model;
            ASSERT_EQ (a.outputLeft, b.outputLeft) << "sample " << i;
            ASSERT_EQ (a.outputRight, b.outputRight) << "sample " << i;
            for (size_t m = 0; m < a.meterPairs.size(); ++m)
            {
                ASSERT_EQ (a.meterPairs[m].older, b.meterPairs[m].older) << "meter " << m << ", sample " << i;
                ASSERT_EQ (a.meterPairs[m].newer, b.meterPairs[m].newer) << "meter " << m << ", sample " << i;
            }
            ASSERT_EQ (a.gateFlags, b.gateFlags) << "sample " << i;
            ASSERT_EQ (a.momentaryPair.older, b.momentaryPair.older) << "sample " << i;
            ASSERT_EQ (a.shortTermPair.older, b.shortTermPair.older) << "sample " << i;
            ASSERT_EQ (a.integratedDisplay, b.integratedDisplay) << "sample " << i;
        }
    }

    //==============================================================================================
    // The output ceiling, on steady hot programme once the chain has settled.

    TEST (EndToEnd, TruePeakStaysAtTheSettingOnHotProgramme)
    {
        const int settle = seconds (0.5);
        const int noiseEnd = settle + seconds (0.5);
        const int sweepEnd = noiseEnd + seconds (0.6);
        const int burstsEnd = sweepEnd + seconds (0.6);

        // Hot pink noise (0 dBFS RMS, 12 dB above the programme the chain settled on), a full-range
        // sweep at full scale, then full-scale tone bursts that start and stop abruptly (1 kHz on the
        // left, 60 Hz on the right).
        auto input = pinkNoise (noiseEnd, 0.0, false, 13);
        input.append (sineSweep (sweepEnd - noiseEnd, 20.0, 20000.0, 0.0));
        auto bursts = toneBursts (burstsEnd - sweepEnd, 1000.0, 0.0, seconds (0.03), seconds (0.12));
        const auto lowBursts = toneBursts (burstsEnd - sweepEnd, 60.0, 0.0, seconds (0.05), seconds (0.2));
        bursts.right = lowBursts.right;
        input.append (bursts);

        struct Segment
        {
            const char* name;
            int from, to;
        };
        // Read at the output, one chain delay later; the last one runs to the end of the output.
        const Segment segments[] { { "pink noise", settle + chainDelay, noiseEnd + chainDelay },
                                   { "sine sweep", noiseEnd + chainDelay, sweepEnd + chainDelay },
                                   { "tone bursts", sweepEnd + chainDelay, burstsEnd } };

        std::printf ("[ true peak] setting  target  |  pink noise  sine sweep  tone bursts (dBTP)\n");
        for (const float ceilingDb : { -3.0f, -1.0f, 0.0f })
        {
            for (const float targetLufs : { -16.0f, -7.0f })
            {
                Engine engine (warmedModel());
                engine.parameters.truePeakGain.store (engineGain (ceilingDb));
                engine.parameters.lufsTargetGain.store (engineGain (targetLufs));
                const auto out = engine.run (input);

                std::printf ("[ true peak] %5.1f   %6.1f   |", ceilingDb, targetLufs);
                for (const auto& segment : segments)
                {
                    const auto measured = truePeakDb (out, segment.from, segment.to);
                    std::printf ("  %10.2f", measured);
                    // The limiter's own ceiling lies about a quarter of a decibel under the setting.
                    EXPECT_LT (measured, ceilingDb)
                        << segment.name << ", True Peak " << ceilingDb << ", LUFS Target " << targetLufs;
                    // Levelled and limited, not silenced.
                    EXPECT_GT (measured, ceilingDb - 12.0)
                        << segment.name << ", True Peak " << ceilingDb << ", LUFS Target " << targetLufs;
                }
                std::printf ("\n");
            }
        }
    }

    // Noise bursts out of silence give the limiter no steady level to work from, and the settled
    // leveller holds its gain through the silence, so the bursts arrive at full programme gain. Its
    // look-ahead still keeps them under the setting.
    TEST (EndToEnd, NoiseBurstsOutOfSilenceStayUnderTheSetting)
    {
        const int silenceFirst = seconds (0.5);
        const int burstLength = seconds (0.05);
        const int period = seconds (0.3);
        constexpr int numBursts = 2;

        Stereo input (silenceFirst);
        for (int b = 0; b < numBursts; ++b)
        {
            input.append (pinkNoise (burstLength, 0.0, false, 11u + (std::uint32_t) b));
            input.append (Stereo (period - burstLength));
        }

        for (const float ceilingDb : { -3.0f, -1.0f, 0.0f })
        {
            for (const float targetLufs : { -16.0f, -7.0f })
            {
                Engine engine (warmedModel());
                engine.parameters.truePeakGain.store (engineGain (ceilingDb));
                engine.parameters.lufsTargetGain.store (engineGain (targetLufs));
                const auto out = engine.run (input);

                double worst = -1000.0;
                for (int b = 0; b < numBursts; ++b)
                {
                    const auto from = silenceFirst + b * period;
                    worst = std::max (worst, truePeakDb (out, from, std::min (from + period, out.size())) - ceilingDb);
                }
                std::printf ("[ overshoot] True Peak %4.1f dB, LUFS Target %5.1f: %d noise bursts out of silence peak %+.2f dB from the setting\n",
                             ceilingDb, targetLufs, numBursts, worst);
                EXPECT_LT (worst, 0.0);
            }
        }
    }

    TEST (EndToEnd, MasterOutScalesTheOutputExactly)
    {
        const auto input = busyProgramme (seconds (1.0), false);
        Engine unity;
        const auto reference = unity.run (input);

        // A gain of one half scales without rounding, so the output is exactly half; other gains are
        // the same product associated differently, a rounding or two apart at most.
        for (const double gain : { 0.5, engineGain (-6.0f), engineGain (-20.0f) })
        {
            Engine engine;
            engine.parameters.masterOutGain.store (gain);
            const auto out = engine.run (input);
            const auto tolerance = gain == 0.5 ? 0.0 : 4e-16;

            int heard = 0;
            for (int i = 0; i < out.size(); ++i)
            {
                for (const auto& [ref, actual] : { std::pair { reference.left[(size_t) i], out.left[(size_t) i] },
                                                   std::pair { reference.right[(size_t) i], out.right[(size_t) i] } })
                {
                    const auto expected = ref * gain;
                    ASSERT_NEAR (actual, expected, tolerance * std::abs (expected)) << "sample " << i << ", gain " << gain;
                    heard += expected != 0.0 ? 1 : 0;
                }
            }
            EXPECT_GT (heard, input.size());
        }
    }

    // A 1 kHz tone, settled, then one setting changed. Master Out and True Peak used to reach the
    // output as a gain step from one sample to the next (5.6 and 1.8 times the tone's own largest
    // step); they now glide there over 20 ms. Each step is measured against the tone's own largest
    // step at the amplitude around it (the largest sample within 1 ms either side).
    TEST (EndToEnd, MasterOutAndTruePeakChangesDoNotClick)
    {
        struct Case
        {
            const char* name;
            TunableValue TunableParameters::*setting;
            float fromDb, toDb;
        };
        const Case cases[] { { "Master Out 0 to -20 dB", &TunableParameters::masterOutGain, 0.0f, -20.0f },
                             { "Master Out -20 to 0 dB", &TunableParameters::masterOutGain, -20.0f, 0.0f },
                             { "True Peak -1 to -3 dB", &TunableParameters::truePeakGain, -1.0f, -3.0f },
                             { "True Peak -3 to -1 dB", &TunableParameters::truePeakGain, -3.0f, -1.0f } };
        const int change = seconds (2.0);
        const int watched = seconds (0.1);
        constexpr int around = 48;
        const auto toneStep = 2.0 * std::sin (pi * 1000.0 / sampleRate); // per unit of amplitude

        for (const auto& c : cases)
        {
            Engine engine;
            (engine.parameters.*c.setting).store (engineGain (c.fromDb));
            std::vector<double> out;

            for (int n = 0; n < change + watched + around; ++n)
            {
                if (n == change)
                    (engine.parameters.*c.setting).store (engineGain (c.toDb));

                const auto x = 0.5 * std::sin (2.0 * pi * 1000.0 * n / sampleRate);
                engine.step (x, x);
                out.push_back (engine.model->outputLeft);
            }

            double worst = 0.0;
            for (int n = change; n < change + watched; ++n)
            {
                const auto local = largestMagnitude (out, n - around, n + around + 1);
                worst = std::max (worst, std::abs (out[(size_t) n] - out[(size_t) n - 1]) / (local * toneStep));
            }
            EXPECT_LT (worst, 1.005) << c.name << ": the largest step is " << worst << " times the tone's own";
        }
    }

    /** What a setting's jump and its return do to a settled 1 kHz tone at -10 dBFS (the setting held
        from the start, jumped at 3 s, back at 5 s): the largest sample-to-sample step of the output in
        the 300 ms after each jump against the tone's own step at the amplitude around it (the largest
        sample within 1 ms either side), which a click raises and a change of level does not; the same
        step against the tone's largest step in the 100 ms of steady output before the first jump,
        which a change of level raises too; and the output's largest magnitude before the first jump
        and after the return. */
    struct JumpResponse
    {
        std::array<double, 2> localRatio, steadyRatio; // after the jump, after the return
        double steadyPeak, peakAfterReturn;
    };

    JumpResponse respondToJump (TunableValue TunableParameters::*setting, double from, double to)
    {
        const int away = seconds (3.0), back = seconds (5.0), watched = seconds (0.3), steady = seconds (0.1);
        constexpr int around = 48;
        const auto toneStep = 2.0 * std::sin (pi * 1000.0 / sampleRate);
        const auto amplitude = std::pow (10.0, -10.0 / 20.0);

        Engine engine;
        (engine.parameters.*setting).store (from);
        std::vector<double> out;
        for (int n = 0; n < back + watched + around; ++n)
        {
            if (n == away)
                (engine.parameters.*setting).store (to);
            if (n == back)
                (engine.parameters.*setting).store (from);
            const auto x = amplitude * std::sin (2.0 * pi * 1000.0 * n / sampleRate);
            engine.step (x, x);
            out.push_back (engine.model->outputLeft);
        }

        const auto stepAt = [&] (int n) { return std::abs (out[(size_t) n] - out[(size_t) n - 1]); };
        const auto largestStep = [&] (int start, int length)
        {
            double s = 0.0;
            for (int n = start; n < start + length; ++n)
                s = std::max (s, stepAt (n));
            return s;
        };
        const auto worstLocal = [&] (int start)
        {
            double worst = 0.0;
            for (int n = start; n < start + watched; ++n)
                worst = std::max (worst, stepAt (n) / (largestMagnitude (out, n - around, n + around + 1) * toneStep));
            return worst;
        };
        const auto steadyStep = largestStep (away - steady, steady);
        return { { worstLocal (away), worstLocal (back) },
                 { largestStep (away, watched) / steadyStep, largestStep (back, watched) / steadyStep },
                 largestMagnitude (out, away - steady, away),
                 largestMagnitude (out, back, back + watched) };
    }

    // Drive, Highs, Presence and Brilliance reached the chain in one step: on a 1 kHz tone a jump of
    // Drive from 25 to 0 dB and back made a step 4.3 times the tone's own and, on the return, a burst
    // from 0.11 to 0.81 (21.8 times the steady tone's step); Presence -1 to +3 dB 2.7 times. Drive now
    // glides in decibels over 500 ms, the tone controls over 20 ms. Density and Lows were already
    // smooth. The steady ratios are printed; they include the change of level a setting makes on
    // purpose until the leveller has followed it.
    TEST (EndToEnd, DriveAndToneControlJumpsDoNotClick)
    {
        struct Case
        {
            const char* name;
            TunableValue TunableParameters::*setting;
            double from, to;
        };
        const Case cases[] {
            { "Drive 25 -> 0 dB", &TunableParameters::driveGain, engineGain (25.0f), engineGain (0.0f) },
            { "Drive 25 -> 35 dB", &TunableParameters::driveGain, engineGain (25.0f), engineGain (35.0f) },
            { "Presence -1 -> +3 dB", &TunableParameters::presenceGain, engineGain (-1.0f), engineGain (3.0f) },
            { "Highs 0 -> +6 dB", &TunableParameters::highsGain, engineGain (0.0f), engineGain (6.0f) },
            { "Brilliance -3 -> +3 dB", &TunableParameters::brillianceGain, engineGain (-3.0f), engineGain (3.0f) },
            { "Density 50 -> 0 %", &TunableParameters::density, 0.5, 0.0 },
            { "Lows 0 -> +6 dB", &TunableParameters::lowsGain, engineGain (0.0f), engineGain (6.0f) },
            { "Lows 0 -> -6 dB", &TunableParameters::lowsGain, engineGain (0.0f), engineGain (-6.0f) },
        };
        constexpr double largestRatio = 1.2;

        double driveBurstDb = 0.0;
        for (const auto& c : cases)
        {
            const auto r = respondToJump (c.setting, c.from, c.to);
            if (&c == &cases[0])
                driveBurstDb = 20.0 * std::log10 (r.peakAfterReturn / r.steadyPeak);
            std::printf ("%-24s step against the tone's own: %.2f there, %.2f back (against the steady tone's: %.2f, %.2f); "
                         "peak %.3f before, %.3f after the return\n",
                         c.name, r.localRatio[0], r.localRatio[1], r.steadyRatio[0], r.steadyRatio[1], r.steadyPeak, r.peakAfterReturn);
            EXPECT_LE (r.localRatio[0], largestRatio) << c.name;
            EXPECT_LE (r.localRatio[1], largestRatio) << c.name << ", back";
        }

        // Drive back from 0 to 25 dB: the chain's gain control, raised while Drive was low, follows
        // the glide; stepped, the output rose 17 dB for a moment.
        EXPECT_LT (driveBurstDb, 4.5);
    }

    //==============================================================================================
    // Silence in.

    TEST (EndToEnd, SilenceLeavesTheMetersAtZeroTheProgrammeGateShutAndTheOutputBelowMinus85)
    {
        constexpr int lowMeter = 0, limiterMeter = 4;
        const int startUp = seconds (2.0);
        const int length = seconds (3.0);

        Engine engine;
        Stereo out (length);
        for (int i = 0; i < length; ++i)
        {
            engine.step (0.0, 0.0);
            out.left[(size_t) i] = engine.model->outputLeft;
            out.right[(size_t) i] = engine.model->outputRight;

            if (i < startUp)
                continue;

            const auto& model = *engine.model;
            for (int m = lowMeter; m <= limiterMeter; ++m)
                ASSERT_EQ (model.meterPairs[(size_t) m].older, 0.0) << "meter " << m << ", sample " << i;
            ASSERT_EQ (model.gateFlags[0], 1) << "sample " << i;
            for (size_t g = 1; g < model.gateFlags.size(); ++g)
                ASSERT_EQ (model.gateFlags[g], 0) << "gate " << g << ", sample " << i;
        }

        EXPECT_LT (rmsDb (out.left, startUp, length), -85.0);
        EXPECT_LT (rmsDb (out.right, startUp, length), -85.0);
    }

    //==============================================================================================
    // Loudness: the leveller sets the output's integrated loudness from the LUFS Target.

    double settledLoudness (Engine& engine, const Stereo& input, int measureFrom)
    {
        const auto out = engine.run (input);
        return integratedLufs (out, measureFrom, out.size());
    }

    // From the settled chain (at -16) the targets follow one another in the same engine, each given
    // time for the 0.2 Hz target smoother.
    TEST (EndToEnd, OutputLoudnessFollowsTheLufsTarget)
    {
        struct Stretch
        {
            float target;
            double runSeconds;
        };
        const Stretch stretches[3] { { -16.0f, 1.5 }, { -23.0f, 4.5 }, { -10.0f, 4.5 } };
        constexpr double measureSeconds = 1.5;

        Engine engine (warmedModel());
        double measured[3] {};
        for (int t = 0; t < 3; ++t)
        {
            engine.parameters.lufsTargetGain.store (engineGain (stretches[t].target));
            const auto programme = pinkNoise (seconds (stretches[t].runSeconds), -12.0, false, 21u + (std::uint32_t) t);
            measured[t] = settledLoudness (engine, programme, seconds (stretches[t].runSeconds - measureSeconds));
            std::printf ("[ loudness ] LUFS Target %5.1f: output %6.2f LUFS, %+.2f LU from the target\n",
                         stretches[t].target, measured[t], measured[t] - stretches[t].target);
        }

        EXPECT_NEAR (measured[0] - measured[1], 7.0, 0.5);
        for (int t = 0; t < 2; ++t)
            EXPECT_NEAR (measured[t], stretches[t].target, 1.0) << stretches[t].target;
    }

    // With ITU Compliance a programme with little side content is measured louder and levelled lower;
    // a wide stereo programme is left as it is.
    TEST (EndToEnd, ItuComplianceLevelsMonoProgrammeLowerAndLeavesWideStereo)
    {
        const int measureFrom = seconds (1.0);
        const auto loudnessWith = [&] (bool mono, double itu)
        {
            Engine engine (warmedModel());
            engine.parameters.ituCompliance.store (itu);
            return settledLoudness (engine, pinkNoise (seconds (2.0), -12.0, mono, 17), measureFrom);
        };

        const auto monoDrop = loudnessWith (true, 0.0) - loudnessWith (true, 1.0);
        const auto stereoDrop = loudnessWith (false, 0.0) - loudnessWith (false, 1.0);
        std::printf ("[ ITU      ] ITU Compliance 100 %% lowers mono by %.2f LU, wide stereo by %.2f LU\n", monoDrop, stereoDrop);
        EXPECT_GT (monoDrop, 1.0);
        EXPECT_LT (monoDrop, 2.8);
        EXPECT_NEAR (stereoDrop, 0.0, 0.3);
    }

    // LUFS Drive acts in front of the leveller: more drive gives a louder output, but the leveller
    // takes part of it back.
    TEST (EndToEnd, LufsDriveRaisesTheOutputLessThanOneToOne)
    {
        const auto programme = pinkNoise (seconds (3.0), -12.0);
        const int measureFrom = seconds (2.0);
        constexpr float gentleDb = -5.0f, hardDb = 2.0f;

        const auto loudnessWith = [&] (float driveDb)
        {
            Engine engine;
            engine.parameters.lufsDriveGain.store (engineGain (driveDb));
            return settledLoudness (engine, programme, measureFrom);
        };

        const auto rise = loudnessWith (hardDb) - loudnessWith (gentleDb);
        std::printf ("[ drive    ] LUFS Drive %+.0f dB instead of %+.0f dB: output %+.2f LU\n", hardDb, gentleDb, rise);
        EXPECT_GT (rise, 0.5);
        EXPECT_LT (rise, hardDb - gentleDb - 0.5);
    }

    // The 60 second Window slows the leveller's trackers. The band controls in front of it keep its
    // input steady, so the place to see it is the fade-in after construction, where the leveller's
    // input rises with its drive smoother over several seconds: with the window on, the gain
    // reduction lags and the output is louder.
    TEST (EndToEnd, SixtySecondWindowSlowsTheLeveller)
    {
        const auto programme = pinkNoise (seconds (5.0), -12.0, false, 5);
        const int measureFrom = seconds (3.5);

        const auto loudnessWith = [&] (double window)
        {
            Engine engine;
            engine.parameters.sixtySecondWindow.store (window);
            return settledLoudness (engine, programme, measureFrom);
        };

        const auto fast = loudnessWith (0.0);
        const auto slow = loudnessWith (1.0);
        std::printf ("[ window   ] 3.5 to 5 s after construction: %.2f LUFS with the 60 second Window off, %.2f on\n", fast, slow);
        EXPECT_GT (slow, fast + 0.75);
    }
} // namespace
} // namespace tessaline::test
