/*
 * Checks the level-control bands stage through a harness that fills its chain signals with neutral
 * values and runs one sample at a time. The tests cover several behaviours: the mapping from bass
 * tightness to a 15 to 165 Hz edge and its filter design, the 3 dB band-1 cut that Tessaline Bass
 * applies during fast low swings, and the band-1 scale against the lows signal. They also cover
 * the per-band gains and drives with the feedback they hand on, the split frequencies chosen by
 * the reserved input, and the normalised K-weighted level. Each run steps the stage, writes its
 * feedback, then advances, so one sample's bands reach the next sample through feedback and stage
 * state.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/FormAgreement.h"
#include "engine/stages/LevelControlBands.h"
#include "engine/stages/StageTestSupport.h"
#include "engine/stages/SteadyToneSupport.h"

namespace tessaline
{
namespace
{
    // Starts from unit drives, factors and band gains, so each test changes only the signals it
    // examines and reads the rest as neutral.
    struct Harness : test::StageHarness<LevelControlBands>
    {
        Harness()
        {
            signals.driveSum = 1.0;
            signals.highsFactor = 1.0;
            signals.lowsRamped = 1.0;
            signals.densityControl = 0.4;
            signals.spreadReference = 0.446684;
            signals.band2Gain = 1.0;
            signals.bandGain2 = signals.bandGain3 = signals.bandGain4 = { 1.0, 1.0 };
            signals.crossoverFrequencyA = 120.0;
            signals.crossoverFrequencyB = 880.0;
        }

        // The order is needed: step computes this sample, endOfSample writes the stage's feedback
        // that the band-pair test reads back, and nextSample advances to the next sample.
        void run()
        {
            step();
            endOfSample (feedback.levelControlBands);
            nextSample();
        }
    };

    TEST (LevelControlBands, BassTightnessEdgeRunsFrom15To165Hz)
    {
        struct Case
        {
            double tightness, frequency;
        };
        // The edge is 15 + 150 t with t limited to [0, 1]: 0.85 gives 15 + 127.5 = 142.5, 0.5
        // gives 90, -1 and 3 fall to the ends, and NaN gives 15.
        const Case cases[] = { { 0.0, 15.0 }, { 1.0, 165.0 }, { 0.85, 142.5 }, { 0.5, 90.0 }, { -1.0, 15.0 }, { 3.0, 165.0 },
                               { std::numeric_limits<double>::quiet_NaN(), 15.0 } };
        for (const auto& c : cases)
            EXPECT_DOUBLE_EQ (LevelControlBands::tightnessFrequencyFor (c.tightness), c.frequency) << c.tightness;

        // The holder stands at 1 Hz, order 1, until the first write; a change is designed in the same sample.
        Harness h;
        EXPECT_EQ (h.stage.tightnessDesign.getDesign().frequencies[0], 1.0);
        EXPECT_EQ (h.stage.tightnessDesign.getDesign().orders[0], 1.0);
        // Tightness 0 designs 15 Hz in the first run, and switching to 1 redesigns at 165 Hz in
        // the very next sample, the order staying 1.
        h.inputs.bassTightness = 0.0;
        h.run();
        EXPECT_EQ (h.stage.tightnessDesign.getDesign().frequencies[0], 15.0);
        h.inputs.bassTightness = 1.0;
        h.run();
        EXPECT_EQ (h.stage.tightnessDesign.getDesign().frequencies[0], 165.0);
        EXPECT_EQ (h.stage.tightnessDesign.getDesign().orders[0], 1.0);
    }

    /** X1 for a sequence of band-1 values, Tessaline Bass on or off. */
    std::vector<double> band1Pairs (double tessalineBass, double bassTightness, const std::vector<double>& q1)
    {
        Harness h;
        h.inputs.tessalineBass = tessalineBass;
        h.inputs.bassTightness = bassTightness;
        std::vector<double> x1;
        for (const auto v : q1)
        {
            // Both channels get the same value, so band 1 must come out equal per channel, which
            // is checked every sample.
            h.signals.drivenQ1 = { v, v };
            h.run();
            x1.push_back (h.signals.levelControlBand[0].left);
            EXPECT_EQ (h.signals.levelControlBand[0].left, h.signals.levelControlBand[0].right);
        }
        return x1;
    }

    TEST (LevelControlBands, AFastLowBandSwingLowersX1By3dBOnlyWithTessalineBass)
    {
        // A steady band-1 level, then a jump from 0.2 to 1.0: the high-pass of the level passes 0.15
        // for about 1.67 of its time constants (0.8 e^(-t / tau) > 0.15), so longer at 15 Hz than at
        // 165 Hz. Without Tessaline Bass X1 is never lowered.
        std::vector<double> q1;
        // 12000 samples at 0.2 settle the level's high-pass, then the step to 1.0 at sample 12000
        // starts the fast swing.
        for (int n = 0; n < 24000; ++n)
            q1.push_back (n < 12000 ? 0.2 : 1.0);

        struct Case
        {
            double tightness, edgeHz;
        };
        for (const auto& c : { Case { 0.0, 15.0 }, Case { 0.5, 90.0 }, Case { 1.0, 165.0 } })
        {
            const auto off = band1Pairs (0.0, c.tightness, q1);
            const auto on = band1Pairs (1.0, c.tightness, q1);
            int reduced = 0;
            // The first 2400 samples are skipped while filters settle. From then on each ratio is
            // either the plain 1.2202 or 1.2202 x 0.707 for the 3 dB cut, and every cut sample
            // must lie after the jump.
            for (std::size_t n = 2400; n < q1.size(); ++n)
            {
                const auto ratio = on[n] / off[n];
                if (std::abs (ratio - 1.2202 * 0.707) < 1e-12)
                {
                    ASSERT_GE (n, 12000u);
                    ++reduced;
                }
                else
                {
                    ASSERT_NEAR (ratio, 1.2202, 1e-12) << n;
                }
            }
            // The cut lasts tau ln(0.8 / 0.15) samples with tau = 48000 / (2 pi f): about 509 x
            // 1.674, or roughly 853, at 15 Hz and about 77 at 165 Hz, with 10 % allowed.
            const auto expected = std::log (0.8 / 0.15) * 48000.0 / (2.0 * test::pi * c.edgeHz);
            EXPECT_NEAR (reduced, expected, 0.1 * expected) << c.tightness;
        }
    }

    TEST (LevelControlBands, Band1ScaleFallsFrom3To2_37137AsLowsRises)
    {
        std::vector<double> q1;
        for (int n = 0; n < 2000; ++n)
            q1.push_back (test::toneSample (400.0, n));

        struct Case
        {
            double lows, t;
        };
        // The scale is 3 up to lows 1, then 3 - (lows^2 - 1), so 1.1 gives 2.79. It floors at
        // 2.37137 near lows 1.2762 and holds there for 1.5 and 4.
        const Case cases[] = { { 1.0, 3.0 }, { 0.5, 3.0 }, { 1.1, 3.0 - (1.1 * 1.1 - 1.0) }, { 1.2762, 2.37137 }, { 1.5, 2.37137 }, { 4.0, 2.37137 } };

        const auto x1With = [&] (double lows)
        {
            Harness h;
            h.signals.lowsRamped = lows;
            double last = 0.0;
            for (const auto v : q1)
            {
                // The channels carry opposite signs; only the left output is read, and dividing by
                // the lows-1 run isolates the scale.
                h.signals.drivenQ1 = { v, -v };
                h.run();
                last = h.signals.levelControlBand[0].left;
            }
            return last;
        };

        const auto reference = x1With (1.0);
        for (const auto& c : cases)
            EXPECT_NEAR (x1With (c.lows) / reference, c.t / 3.0, 2e-6) << c.lows;
    }

    TEST (LevelControlBands, BandPairsCarryTheirGainsAndDrives)
    {
        Harness h;
        h.signals.driveSum = 2.0;
        h.signals.highsFactor = 1.5;
        h.signals.band2Gain = 0.5;
        h.signals.q = { StereoPair { 0.3, 0.3 }, StereoPair { 0.2, -0.4 }, StereoPair { 0.1, 0.5 }, StereoPair { -0.3, 0.7 } };
        h.signals.bandGain2 = { 0.8, 0.0 }; // a reduction of 1 or more zeroes the band
        h.signals.bandGain3 = { 0.6, 0.9 };
        h.signals.bandGain4 = { 0.5, -0.2 };
        h.run();

        // Band 2 drives with 1.12202 x drive sum, band 3 adds the highs factor, and band 4 uses
        // 0.7 in place of 1.12202. For example, band-3 left is 0.6 x 0.1 x 3.36606 = 0.2019636.
        const auto dA = 1.12202 * 2.0, dH = 1.12202 * 2.0 * 1.5, dP = 0.7 * 2.0 * 1.5;
        EXPECT_DOUBLE_EQ (h.signals.a.left, 0.8 * 0.5 * 0.2 * dA);
        EXPECT_EQ (h.signals.a.right, 0.0);
        EXPECT_DOUBLE_EQ (h.signals.levelControlBand[2].left, 0.6 * 0.1 * dH);
        EXPECT_DOUBLE_EQ (h.signals.levelControlBand[2].right, 0.9 * 0.5 * dH);
        EXPECT_DOUBLE_EQ (h.signals.levelControlBand[3].left, 0.5 * -0.3 * dP);
        // A negative gain, -0.2 here, yields zero rather than a negative product, as the band-2
        // right gain of 0 does.
        EXPECT_EQ (h.signals.levelControlBand[3].right, 0.0);

        // Handed to the band drive, and the signed maximum kept for the next K-weighted level.
        EXPECT_EQ (h.feedback.levelControlBands.a.left, h.signals.a.left);
        EXPECT_EQ (h.feedback.levelControlBands.x3.right, h.signals.levelControlBand[2].right);
        EXPECT_EQ (h.feedback.levelControlBands.x4.left, h.signals.levelControlBand[3].left);
        // This is the signed maximum of half the driven band 1 and the other three left outputs,
        // not of their magnitudes.
        EXPECT_DOUBLE_EQ (h.stage.state.kWeightingInput.left, std::max ({ 0.5 * h.signals.drivenQ1.left, h.signals.a.left,
                                                                          h.signals.levelControlBand[2].left, h.signals.levelControlBand[3].left }));

        // A negative drive sum gives no drive at all.
        h.signals.driveSum = -1.0;
        h.run();
        EXPECT_EQ (h.signals.a.left, 0.0);
    }

    TEST (LevelControlBands, SplitsFollowTheAnalysisCrossoversOrTheirPlainValues)
    {
        // A reserved input above 0.5 takes the analysis crossovers, otherwise 120 and 880 Hz. Each
        // split sits at 0.45 of its crossover, band 1 with order 2 and band 2 with order 1.
        for (const auto reserved : { 1.0, 0.0 })
        {
            Harness h;
            h.inputs.reservedInput = reserved;
            h.signals.crossoverFrequencyA = 200.0;
            h.signals.crossoverFrequencyB = 1500.0;
            h.run();
            EXPECT_EQ (h.stage.band1Split.getDesign().frequencies[0], 0.45 * (reserved > 0.5 ? 200.0 : 120.0));
            EXPECT_EQ (h.stage.band2Split.getDesign().frequencies[0], 0.45 * (reserved > 0.5 ? 1500.0 : 880.0));
            EXPECT_EQ (h.stage.band1Split.getDesign().orders[0], 2.0);
            EXPECT_EQ (h.stage.band2Split.getDesign().orders[0], 1.0);
        }

        // X2 is 1.2 times the part of A above 0.45 fb: far above, the whole of A.
        Harness h;
        const auto gain = test::steadyGainDb (8000.0, [&] (double x)
        {
            h.signals.q[1] = { x, x };
            h.run();
            // At 8000 Hz, far above 0.45 x 880 = 396 Hz, the gain against A should be 1.2, about
            // 1.58 dB.
            return h.signals.levelControlBand[1].left / 1.12202; // A = Q2 x 1.12202 here
        });
        EXPECT_NEAR (gain, test::toDb (1.2), 0.01);
    }

    TEST (LevelControlBands, WeightedLevelIsTheNormalisedKWeightedPeakOfLastSamplesBands)
    {
        struct Case
        {
            double density, denominator;
        };
        // c0 = density limited to [0.05, 1]; nA = sqrt (5.89 c0) limited to [1, 2.8]; nB = c0 limited to [0.4216, 1].
        const Case cases[] = { { 0.0, 1.0 * 0.4216 * 0.05 }, { 0.05, 0.02108 }, { -3.0, 0.02108 },
                               { 0.4, std::sqrt (5.89 * 0.4) * 0.4216 * 0.4 }, { 1.0, std::sqrt (5.89) }, { 5.0, std::sqrt (5.89) } };

        // The stage runs in its wide form where the processor has it: the plain filter agrees with it
        // within the forms' tolerance.
        for (const auto& c : cases)
        {
            Harness h;
            h.signals.densityControl = c.density;
            h.signals.spreadReference = 0.316;
            // The reference is fed the previous sample's kWeightingInput divided by the spread
            // reference, because the stage's weighted level is built from last sample's bands.
            RateTrackingKWeightingFilter reference;
            reference.setUp (48000.0);
            StereoPair lastInput;
            for (int n = 0; n < 500; ++n)
            {
                h.signals.drivenQ1 = { test::toneSample (2000.0, n), test::toneSample (300.0, n, 0.3) };
                h.run();
                double kl, kr;
                reference.process (lastInput.left / 0.316, lastInput.right / 0.316, 48000.0, kl, kr);
                lastInput = h.stage.state.kWeightingInput;
                // Density 0.4 gives a denominator of sqrt(2.356) x 0.4216 x 0.4, about 0.2588,
                // dividing four times the larger weighted channel magnitude scaled by 0.630957.
                const auto expected = 4.0 * std::max (std::abs (0.630957 * kl), std::abs (0.630957 * kr)) / c.denominator;
                // Agreement is tested with the across-forms tolerance, since the wide and plain
                // filter forms may differ in their last bits.
                ASSERT_TRUE (test::agree (h.signals.weightedLevel, expected, test::acrossForms)) << c.density << " " << n;
            }
        }
    }
} // namespace
} // namespace tessaline
