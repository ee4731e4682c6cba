#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "engine/stages/PeakLimiter.h"
#include "StageTestSupport.h"
#include "engine/ToneSupport.h"

namespace tessaline
{
namespace
{
    using test::pi;
    using test::modelRate;

    using Harness = test::StageHarness<PeakLimiter>;

    /** A harness with the start-up ramp risen, as the stage sees it once the chain has run a while. */
    std::unique_ptr<Harness> makeHarness()
    {
        auto h = std::make_unique<Harness>();
        h->signals.startupRamp = 1.0;
        return h;
    }

    struct Sample
    {
        StereoPair output;
        double divisor;
    };

    Sample run (Harness& h, StereoPair in)
    {
        h.signals.limiterInput = in;
        h.runSample();
        return { h.signals.output, h.signals.limiterDivisorMax };
    }

    double responseDb (const std::array<double, PeakLimiter::overshootDbTaps>& taps, double f)
    {
        std::complex<double> sum;
        for (size_t j = 0; j < taps.size(); ++j)
            sum += taps[j] * std::polar (1.0, -2.0 * pi * f * (double) j / modelRate);
        return 20.0 * std::log10 (std::abs (sum));
    }

    double responseDb (const std::array<double, PeakLimiter::gainExcessTaps>& taps, double f)
    {
        std::complex<double> sum;
        for (size_t j = 0; j < taps.size(); ++j)
            sum += taps[j] * std::polar (1.0, -2.0 * pi * f * (double) j / modelRate);
        return 20.0 * std::log10 (std::abs (sum));
    }

    template <size_t N>
    void expectTable (const std::array<double, N>& taps, const std::array<double, 6>& firstTaps, size_t centre,
                      double largest)
    {
        // A tap where the window's terms cancel keeps only their rounding, which follows the C
        // library's cosine: a tolerance against the largest tap as well as against the tap itself.
        for (size_t j = 0; j < firstTaps.size(); ++j)
            EXPECT_NEAR (taps[j], firstTaps[j], 1e-12 * std::abs (firstTaps[j]) + 1e-15 * largest) << "tap " << j;

        EXPECT_EQ (taps.back(), 0.0);
        EXPECT_EQ (std::max_element (taps.begin(), taps.end()) - taps.begin(), (long) centre);
        EXPECT_NEAR (taps[centre], largest, 1e-15);

        double sum = 0.0;
        for (size_t j = 0; j < N; ++j)
        {
            sum += taps[j];
            EXPECT_EQ (taps[j], taps[N - 1 - j]) << j;
        }
        EXPECT_NEAR (sum, 1.0, 1e-14);
    }

    TEST (PeakLimiter, SmoothingTablesMatchTheirListedTapsAndResponses)
    {
        const PeakLimiter limiter;

        expectTable (limiter.overshootDbSmoother,
                     { 0, -1.3255002945840678e-06, -2.8683910438068736e-06, 1.2635082759200508e-20, 1.2154503373808384e-05,
                       3.717906005451514e-05 },
                     51, 0.10418020362349749);
        expectTable (limiter.gainExcessSmoother,
                     { 0, -4.8795874385122523e-08, -1.4820628813269823e-07, -2.2516964414051078e-07, -2.028134423858339e-07,
                       1.2021878448154148e-21 },
                     101, 0.014044713682343706);

        EXPECT_NEAR (responseDb (limiter.overshootDbSmoother, 1000.0), 0.0, 0.05);
        EXPECT_NEAR (responseDb (limiter.overshootDbSmoother, 2000.0), -1.2, 0.05);
        EXPECT_NEAR (responseDb (limiter.overshootDbSmoother, 3000.0), -18.0, 0.5);
        EXPECT_NEAR (responseDb (limiter.gainExcessSmoother, 100.0), -0.56, 0.01);
        EXPECT_NEAR (responseDb (limiter.gainExcessSmoother, 200.0), -2.3, 0.05);
        EXPECT_NEAR (responseDb (limiter.gainExcessSmoother, 500.0), -15.0, 0.5);
        for (double f = 1000.0; f < 24000.0; f += 50.0)
            EXPECT_LT (responseDb (limiter.gainExcessSmoother, f), -75.0) << f; // Blackman side lobes: -77.6 dB near 1250 Hz
    }

    TEST (PeakLimiter, AnImpulseLeavesExactly184SamplesLaterDividedOnlyByTheRestingDivisor)
    {
        constexpr int at = 300; // after the gain-excess history has filled with its floor
        auto h = makeHarness();
        h->inputs.truePeakGain = 0.5;
        for (int n = 0; n < at + 400; ++n)
        {
            const auto r = run (*h, n == at ? StereoPair { 0.5, -0.25 } : StereoPair {});
            if (n == at + 184)
            {
                EXPECT_DOUBLE_EQ (r.output.left, 0.5 / 1.000000055 * 0.5);
                EXPECT_DOUBLE_EQ (r.output.right, -0.25 / 1.000000055 * 0.5);
            }
            else
            {
                EXPECT_EQ (r.output.left, 0.0) << n;
                EXPECT_EQ (r.output.right, 0.0) << n;
            }
        }
    }

    TEST (PeakLimiter, SilenceRestsTheDivisorAt1Point000000055AndStaysSilentAfterARestart)
    {
        auto h = makeHarness();
        for (int n = 0; n < 1000; ++n)
        {
            const auto r = run (*h, {});
            EXPECT_EQ (r.output.left, 0.0);
            if (n >= 203)
            {
                EXPECT_NEAR (r.divisor, 1.000000055, 1e-15) << n;
            }
        }

        // After loud programme a restart empties every history and the audio line: silence again.
        // The detector's fixed filters run on through it, so their tails swell the divisor briefly
        // before it comes back to the same rest.
        for (int n = 0; n < 4800; ++n)
            run (*h, { test::toneSample (1000.0, n, 3.0), 0.0 });
        h->stage.initialise();
        double divisor = 0.0;
        for (int n = 0; n < 48000; ++n)
        {
            const auto r = run (*h, {});
            EXPECT_EQ (r.output.left, 0.0);
            divisor = r.divisor;
        }
        EXPECT_NEAR (divisor, 1.000000055, 1e-15);
    }

    /** The detector's gain for a steady sine at f: the high-frequency emphasis in front of the peak
        estimate (the all-pass chain does not change the level). */
    double detectorGain (double f)
    {
        const auto z = std::polar (1.0, 2.0 * pi * f / modelRate);
        const auto lowPass = 0.08462538225744402 * (1.0 + 2.0 / z + 1.0 / (z * z))
                           / (1.0 - 1.0255429036851946 / z + 0.3640444327149709 / (z * z));
        const auto v = 1.135 / (z * z) - 0.135 * lowPass;
        const auto highPass = 0.5658262487936979 * (1.0 - 1.0 / z) / (1.0 - 0.13165249758739586 / z);
        return std::abs (1.059 * (2.05 * highPass - 1.0) * v);
    }

    TEST (PeakLimiter, ASteadyToneDividesByTheStaticCurveOfItsPeakEstimate)
    {
        // Above the threshold d = 0.45 + 0.55 o with o = 2.1135 p - 1.0593, p being the detector's
        // peak estimate (the tone's peak times the detector gain, 1.059 at low frequencies).
        struct Case
        {
            double frequency, amplitude;
        };
        const Case cases[] = { { 1000.0, 0.5 },  { 1000.0, 1.0 },  { 1000.0, 1.122 }, { 1000.0, 1.995 },
                               { 2000.0, 1.0 },  { 5000.0, 1.122 }, { 10000.0, 1.995 } };

        for (const auto& c : cases)
        {
            auto h = makeHarness();
            double lowest = 1e9, highest = 0.0, outputPeak = 0.0;
            for (int n = 0; n < 48000; ++n)
            {
                const auto x = test::toneSample (c.frequency, n, c.amplitude);
                const auto r = run (*h, { x, x });
                if (n >= 24000)
                {
                    lowest = std::min (lowest, r.divisor);
                    highest = std::max (highest, r.divisor);
                    outputPeak = std::max (outputPeak, std::abs (r.output.left));
                }
            }

            const auto p = detectorGain (c.frequency) * c.amplitude;
            const auto overshoot = 2.113489039836647 * p - 1.0592537251772889;
            const auto expected = overshoot > 1.0 ? 0.45 + 0.55 * overshoot : 1.000000055;
            EXPECT_NEAR (lowest, expected, 0.0015 * expected) << c.frequency << " Hz, " << c.amplitude;
            EXPECT_NEAR (highest, expected, 0.0015 * expected) << c.frequency << " Hz, " << c.amplitude;
            EXPECT_NEAR (outputPeak, c.amplitude / expected * h->inputs.truePeakGain, 0.002);
        }
    }

    TEST (PeakLimiter, ALoudImpulseIsDividedByADivisorThatRisesBeforeItAndFallsAfter)
    {
        constexpr int at = 1000;
        auto h = makeHarness();
        std::vector<double> divisor;
        for (int n = 0; n < at + 6000; ++n)
            divisor.push_back (run (*h, n == at ? StereoPair { 2.0, 2.0 } : StereoPair {}).divisor);

        const int leaves = at + 184;
        EXPECT_GT (divisor[(size_t) leaves], 2.0);
        EXPECT_NEAR (divisor[(size_t) leaves - 160], 1.000000055, 1e-6); // not yet
        EXPECT_GT (divisor[(size_t) leaves - 60], 1.1);                   // rising
        EXPECT_GT (divisor[(size_t) leaves + 60], 1.2);                   // falling

        // The smoothed part has passed about 150 samples later; what is left is the channel
        // follower's 42 ms release (0.85 of its decibels), which takes the divisor back to rest
        // over the next few thousand samples rather than at once.
        EXPECT_LT (divisor[(size_t) leaves + 150], 1.17);
        EXPECT_LT (divisor[(size_t) leaves + 2000], 1.06);
        EXPECT_LT (divisor[(size_t) leaves + 4800], 1.015);
    }

    TEST (PeakLimiter, MasterOutAndTruePeakScaleTheOutputExactlyAfterTheDivisor)
    {
        struct Case
        {
            double masterOut, truePeak, expectedScale;
        };
        const Case cases[] = { { 0.5, 1.0, 0.5 }, { 2.0, 1.0, 1.0 }, { -1.0, 1.0, 0.0 }, { 1.0, 0.5, 0.5 }, { 0.25, 0.5, 0.125 } };

        auto reference = makeHarness();
        reference->inputs.truePeakGain = 1.0;
        std::vector<Sample> expected;
        const auto input = [] (int n) { return test::toneSample (997.0, n, 1.5) + test::toneSample (61.0, n, 0.3); };
        for (int n = 0; n < 4000; ++n)
            expected.push_back (run (*reference, { input (n), -input (n) }));

        for (const auto& c : cases)
        {
            auto h = makeHarness();
            h->inputs.masterOutGain = c.masterOut;
            h->inputs.truePeakGain = c.truePeak;
            for (int n = 0; n < 4000; ++n)
            {
                const auto r = run (*h, { input (n), -input (n) });
                EXPECT_EQ (r.divisor, expected[(size_t) n].divisor); // the detector does not see them
                EXPECT_EQ (r.output.left, expected[(size_t) n].output.left * c.expectedScale) << n;
                EXPECT_EQ (r.output.right, expected[(size_t) n].output.right * c.expectedScale) << n;
            }
        }
    }

    TEST (PeakLimiter, MasterOutAndTruePeakGlideToANewSettingOver960Samples)
    {
        // A quiet tone (the divisor rests): the output is the delayed input times both gains. A
        // setting changed mid-run used to reach the output as one step from one sample to the next;
        // now the gain moves in a straight line for 20 ms and then holds the setting exactly.
        struct Case
        {
            const char* name;
            double EngineInputs::*setting;
            double from, to;       // the settings
            double fromGain, toGain; // the gains they give (Master Out is limited to [0, 1])
        };
        const Case cases[] = { { "Master Out down", &EngineInputs::masterOutGain, 1.0, 0.1, 1.0, 0.1 },
                               { "Master Out up", &EngineInputs::masterOutGain, 0.1, 1.0, 0.1, 1.0 },
                               { "True Peak down", &EngineInputs::truePeakGain, 0.891250938133746, 0.707945784384138,
                                 0.891250938133746, 0.707945784384138 },
                               { "Master Out from above 1", &EngineInputs::masterOutGain, 2.0, 0.5, 1.0, 0.5 } };
        constexpr int change = 2000;
        constexpr int move = PeakLimiter::outputGainMove;
        ASSERT_EQ (move, 960);

        const auto input = [] (int n) { return test::toneSample (1000.0, n, 0.5); };
        auto reference = makeHarness();
        reference->inputs.truePeakGain = 1.0;
        std::vector<double> expected;
        for (int n = 0; n < change + 2 * move; ++n)
            expected.push_back (run (*reference, { input (n), -input (n) }).output.left);

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.name);
            auto h = makeHarness();
            h->inputs.truePeakGain = 1.0;
            h->inputs.*c.setting = c.from;

            double largestStep = 0.0, largestReferenceStep = 0.0, previous = 0.0;
            for (int n = 0; n < change + 2 * move; ++n)
            {
                if (n == change)
                    h->inputs.*c.setting = c.to;

                const auto out = run (*h, { input (n), -input (n) }).output.left;
                const auto ref = expected[(size_t) n];
                const auto k = n - change + 1; // samples into the move

                if (n < change)
                    ASSERT_EQ (out, ref * c.fromGain) << n;
                else if (k < move)
                    ASSERT_NEAR (out, ref * (c.fromGain + k * (c.toGain - c.fromGain) / move), 1e-12) << n;
                else
                    ASSERT_EQ (out, ref * c.toGain) << n;

                if (n > 0)
                {
                    largestStep = std::max (largestStep, std::abs (out - previous));
                    largestReferenceStep = std::max (largestReferenceStep, std::abs (ref - expected[(size_t) n - 1]));
                }
                previous = out;
            }

            // No step above the steady tone's own at the louder of the two settings (but for the
            // gain's own slope, a few parts in a million).
            EXPECT_LE (largestStep, largestReferenceStep * std::max (c.fromGain, c.toGain) * 1.0001);
        }
    }

    TEST (PeakLimiter, AsymmetricWaveformsAreDetectedLouder)
    {
        // A waveform whose positive peaks stand out is divided more than a symmetric one of the
        // same peak; its mirror image is divided alike.
        const auto runShape = [] (double sign, bool asymmetric)
        {
            auto h = makeHarness();
            double highest = 0.0;
            for (int n = 0; n < 48000; ++n)
            {
                const auto phase = 2.0 * pi * 500.0 * n / modelRate;
                const auto x = asymmetric ? 0.6 * std::sin (phase) + 0.4 * std::max (0.0, std::sin (phase)) * 2.0 - 0.4 * 2.0 / pi
                                          : 1.0 * std::sin (phase);
                const auto r = run (*h, { sign * x, sign * x });
                if (n > 24000)
                    highest = std::max (highest, r.divisor);
            }
            return highest;
        };

        const auto symmetric = runShape (1.0, false);
        const auto asymmetric = runShape (1.0, true);
        const auto mirrored = runShape (-1.0, true);
        EXPECT_GT (asymmetric, symmetric + 0.01);
        EXPECT_NEAR (mirrored, asymmetric, 0.002);
    }
} // namespace
} // namespace tessaline
