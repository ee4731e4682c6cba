/*
 * Tests the codec band-limit stage, which turns the codec input into an index, band-limits the
 * pair P into the selected signal S, and splits 1.2 S into five bands in secondSplit. Each test
 * builds its own StageHarness, sets inputs.codec and signals.p, calls runSample once per sample,
 * then reads codecIndex, bandLimited or the bands. Because the bands add up to an all-pass of 1.2
 * S, several tests sum them and divide by 1.2 to read S's level. The harnesses share no state,
 * except the wide-form switch that enableWideForms sets for the whole process.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/FormAgreement.h"
#include "engine/blocks/filters/CrossoverFilter.h"
#include "engine/blocks/lanes/InstructionSet.h"
#include "engine/blocks/utilities/RandomSource.h"
#include "engine/stages/CodecBandLimit.h"
#include "engine/stages/StageTestSupport.h"
#include "engine/stages/SteadyToneSupport.h"

namespace tessaline
{
namespace
{
    using test::StageHarness;

    // The split's input is 1.2 times S. Dividing a band sum by this gives S's level back.
    constexpr double splitInputGain = 1.2;

    // Adds the five bands, left and right. The crossover's all-pass changes the phase of the sum,
    // not its magnitude.
    StereoPair bandSum (const ChainSignals& s)
    {
        StereoPair sum;
        for (const auto& band : s.secondSplit)
            sum = sum + band;
        return sum;
    }

    /** Gain in dB from P to the selected signal S for a codec, read through the split: its bands add
        up to an all-pass of 1.2 S. */
    double selectedGainDb (double codec, double frequency)
    {
        // Each call gets a fresh harness, so no filter state carries over from another codec or
        // frequency.
        StageHarness<CodecBandLimit> h;
        h.inputs.codec = codec;
        return test::steadyGainDb (frequency, [&] (double x)
        {
            // Both channels carry the same sample, so reading the left channel alone is enough.
            h.signals.p = { x, x };
            h.runSample();
            return bandSum (h.signals).left / splitInputGain;
        });
    }

    // The cases show the rule: the input is truncated toward zero and held to 0..4. For example,
    // 2.9 gives 2, 0.4 gives 0, -1 gives 0, 7.5 gives 4, and NaN gives 0.
    TEST (CodecBandLimit, CodecIndexIsTheLimitedWholePartOfTheInput)
    {
        struct Case
        {
            double codec;
            int index;
        };
        const Case cases[] = { { 0.0, 0 }, { 1.0, 1 }, { 2.0, 2 }, { 3.0, 3 }, { 2.9, 2 }, { 0.4, 0 },
                               { -1.0, 0 }, { 4.0, 4 }, { 7.5, 4 },
                               { std::numeric_limits<double>::quiet_NaN(), 0 } };
        for (const auto& c : cases)
            EXPECT_EQ (CodecBandLimit::codecIndexOf (c.codec), c.index) << c.codec;

        // Also checks that a running stage writes the same index to signals.codecIndex.
        StageHarness<CodecBandLimit> h;
        h.inputs.codec = 3.0;
        h.runSample();
        EXPECT_EQ (h.signals.codecIndex, 3);
    }

    // The lower three crossovers are fixed. The top one is 10 kHz for every codec except 2, which
    // uses 13 kHz. The field other holds whichever of the two the case does not use.
    TEST (CodecBandLimit, SplitsAt180_650_3500AndTheHighestCrossoverByCodec)
    {
        struct Case
        {
            double codec, highest, other;
        };
        const Case cases[] = { { 0.0, 10000.0, 13000.0 }, { 1.0, 10000.0, 13000.0 }, { 2.0, 13000.0, 10000.0 },
                               { 3.0, 10000.0, 13000.0 } };

        for (const auto& c : cases)
        {
            // The case's codec goes through codecIndexOf first, as the stage itself would convert
            // it.
            const auto frequencies = CodecBandLimit::splitFrequenciesFor (CodecBandLimit::codecIndexOf (c.codec));
            EXPECT_EQ (frequencies, (std::array<double, 4> { 180.0, 650.0, 3500.0, c.highest })) << c.codec;

            // The split runs that design: a tone at the highest crossover divides equally between the
            // two top bands, one at the other setting's does not.
            const auto topBandsDb = [&] (double frequency)
            {
                StageHarness<CodecBandLimit> h;
                h.inputs.codec = c.codec;
                // Holds the energies of bands 3 and 4, the two above the third crossover.
                std::array<double, 2> energy {};
                // Runs 9600 samples and measures only the second half. The first 4800 samples let
                // the filters settle.
                for (int n = 0; n < 9600; ++n)
                {
                    h.signals.p = { test::toneSample (frequency, n), 0.0 };
                    h.runSample();
                    // The n >= 4800 condition is part of the loop test, so the body does not run
                    // at all during the first half.
                    for (std::size_t b = 0; b < 2 && n >= 4800; ++b)
                        energy[b] += h.signals.secondSplit[3 + b].left * h.signals.secondSplit[3 + b].left;
                }
                // A positive result means band 4 holds more energy than band 3. At a
                // Linkwitz-Riley crossover both bands are equally down, which gives 0 dB.
                return 10.0 * std::log10 (energy[1] / energy[0]);
            };
            EXPECT_NEAR (topBandsDb (c.highest), 0.0, 0.1) << c.codec;
            // At the crossover the codec does not use, the tone sits well inside one band, so the
            // ratio is far from 0 dB either way.
            EXPECT_GT (std::abs (topBandsDb (c.other)), 6.0) << c.codec;
        }
    }

    // Runs without setting inputs.codec, so this is the harness's default codec. The comment's S =
    // P applies.
    TEST (CodecBandLimit, WithoutCodecTheSplitSeesTheUnchangedPairTimes1_2)
    {
        // A split set up directly at the stage's frequencies, fed 1.2 P, gives the same bands within
        // rounding (the stage runs some all-passes in another form): S = P for codec 0.
        StageHarness<CodecBandLimit> h;
        // A separate four-crossover filter at the same frequencies, used as the reference model of
        // the stage's split.
        CrossoverFilter<4> reference;
        reference.setUp ({ 180.0, 650.0, 3500.0, 10000.0 }, { 4.0, 4.0, 4.0, 4.0 });

        for (int n = 0; n < 2000; ++n)
        {
            // The left channel is a 440 Hz tone with an impulse added at sample 5. The right
            // channel is a 7 kHz tone at half amplitude. Together they excite low and high bands.
            const StereoPair p { test::toneSample (440.0, n) + (n == 5 ? 1.0 : 0.0), test::toneSample (7000.0, n, 0.5) };
            h.signals.p = p;
            h.runSample();

            CrossoverFilter<4>::Bands bands;
            reference.processSample ({ splitInputGain * p.left, splitInputGain * p.right }, bands);
            for (std::size_t b = 0; b < bands.size(); ++b)
            {
                // The tolerance is 1e-12 rather than exact equality because some all-passes run in
                // a different arithmetic form.
                ASSERT_NEAR (h.signals.secondSplit[b].left, bands[b][0], 1e-12) << n << " band " << b;
                ASSERT_NEAR (h.signals.secondSplit[b].right, bands[b][1], 1e-12) << n << " band " << b;
            }
            // Exact equality: with no codec, the band limit passes P through bit for bit.
            ASSERT_EQ (h.signals.bandLimited.left, p.left);
        }
    }

    TEST (CodecBandLimit, BandsMeetAtTheirCrossoversAndAddUpToTheInputLevel)
    {
        // Linkwitz-Riley order 4: at each crossover the two neighbouring bands are 6 dB down, and in
        // the middle of a band most of the tone is in that band.
        struct Case
        {
            double frequency;
            std::size_t lower;
            bool atCrossover;
        };
        // Each case names the band just below its frequency. Crossover cases check that band and
        // the next one. Mid-band cases check that band alone, and 16 kHz falls in the top band, 4.
        const Case cases[] = { { 180.0, 0, true }, { 650.0, 1, true }, { 3500.0, 2, true }, { 10000.0, 3, true },
                               { 60.0, 0, false }, { 340.0, 1, false }, { 1500.0, 2, false }, { 6000.0, 3, false },
                               { 16000.0, 4, false } };

        for (const auto& c : cases)
        {
            std::array<double, 5> energy {};
            StageHarness<CodecBandLimit> h;
            // Measures over samples 9600 to 19199, after a settling half of the same length.
            for (int n = 0; n < 19200; ++n)
            {
                h.signals.p = { test::toneSample (c.frequency, n), 0.0 };
                h.runSample();
                if (n >= 9600)
                    for (std::size_t b = 0; b < 5; ++b)
                        energy[b] += h.signals.secondSplit[b].left * h.signals.secondSplit[b].left;
            }
            // The reference is the energy of a unit-amplitude tone scaled by 1.2 over 9600
            // samples: 9600 x 0.5 x 1.44 = 6912.
            const auto input = 9600 * 0.5 * splitInputGain * splitInputGain;
            const auto dB = [&] (std::size_t b) { return 10.0 * std::log10 (energy[b] / input); };

            if (c.atCrossover)
            {
                // -6.02 dB is 20 log10 0.5: each neighbouring band carries half the amplitude, and
                // the two add in phase.
                EXPECT_NEAR (dB (c.lower), -6.02, 0.1) << c.frequency;
                EXPECT_NEAR (dB (c.lower + 1), -6.02, 0.1) << c.frequency;
            }
            else
            {
                // Within 2 dB of the whole, every other band at least 9 dB below it.
                EXPECT_NEAR (dB (c.lower), 0.0, 2.0) << c.frequency;
                for (std::size_t b = 0; b < 5; ++b)
                {
                    if (b != c.lower)
                    {
                        // The 9 dB margin is measured from the main band's own level, not from the
                        // input level.
                        EXPECT_LT (dB (b), dB (c.lower) - 9.0) << c.frequency << " band " << b;
                    }
                }
            }
        }
    }

    TEST (CodecBandLimit, ResponsesOfTheSelectedSignalByCodec)
    {
        struct Row
        {
            double frequency, codec1, codec2, codec3;
        };
        // Expected gains of S in dB for codecs 1, 2 and 3. A value of -999 marks a stop-band
        // point, which is only checked against a -120 dB bound.
        const Row rows[] = { { 1000.0, 0.02, -0.09, -0.20 }, { 5000.0, 0.45, 0.12, 0.68 },
                             { 10000.0, 1.27, 0.55, 1.72 }, { 13000.0, 1.42, 1.19, 1.96 },
                             { 15000.0, 1.08, 1.66, 1.38 }, { 17000.0, 0.14, 2.38, -999.0 },
                             { 19000.0, -0.80, -83.0, -999.0 } };

        for (const auto& row : rows)
        {
            EXPECT_NEAR (selectedGainDb (1.0, row.frequency), row.codec1, 0.03) << row.frequency;
            // The deep codec 2 stop-band value at 19 kHz gets a 2 dB tolerance. Every other point
            // gets 0.03 dB.
            const auto tolerance2 = row.codec2 < -60.0 ? 2.0 : 0.03;
            EXPECT_NEAR (selectedGainDb (2.0, row.frequency), row.codec2, tolerance2) << row.frequency;
            if (row.codec3 < -900.0)
            {
                EXPECT_LT (selectedGainDb (3.0, row.frequency), -120.0) << row.frequency;
            }
            else
            {
                EXPECT_NEAR (selectedGainDb (3.0, row.frequency), row.codec3, 0.03) << row.frequency;
            }
        }
        // Without a codec nothing changes.
        EXPECT_NEAR (selectedGainDb (0.0, 15000.0), 0.0, 1e-6);
    }

    // Drives each codec with a constant of 0.5 on the left and -0.5 on the right for 48000
    // samples, so the filters reach their DC level.
    TEST (CodecBandLimit, DirectCurrentPassesWithTheBandLimitsOwnGain)
    {
        struct Case
        {
            double codec, gain;
        };
        // Codecs 0 and 1 pass DC at unity. Codecs 2 and 3 pass it at about 0.9886 and 0.9716.
        const Case cases[] = { { 0.0, 1.0 }, { 1.0, 1.0 }, { 2.0, 0.9886 }, { 3.0, 0.9716 } };

        for (const auto& c : cases)
        {
            StageHarness<CodecBandLimit> h;
            h.inputs.codec = c.codec;
            for (int n = 0; n < 48000; ++n)
            {
                h.signals.p = { 0.5, -0.5 };
                h.runSample();
            }
            // std::abs removes the sign of the right channel's negative constant. The tolerance of
            // 0.5 x 5e-4 is 5e-4 relative to the level.
            EXPECT_NEAR (std::abs (bandSum (h.signals).left) / splitInputGain, 0.5 * c.gain, 0.5 * 5e-4) << c.codec;
            EXPECT_NEAR (std::abs (bandSum (h.signals).right) / splitInputGain, 0.5 * c.gain, 0.5 * 5e-4) << c.codec;
        }
    }

    TEST (CodecBandLimit, TheWideFormAgreesWithTheBaselineForm)
    {
        // The wide form needs AVX2 with fused multiply-add. Without it only the baseline form
        // exists, so there is nothing to compare.
        if (! wideFormsAvailable())
            GTEST_SKIP() << "this processor has no AVX2 with fused multiply-add";

        // Noise and a high tone, every codec in turn: each sample through one stage in its wide form
        // and through another in its baseline form, within the forms' tolerance.
        StageHarness<CodecBandLimit> wide, baseline;
        std::uint32_t seed = 4242;
        for (int n = 0; n < 48000; ++n)
        {
            // The left channel is uniform noise scaled to span -1..1. The right channel is a 16
            // kHz tone at 0.8, which lies in the region where the codecs' band limits differ.
            const StereoPair p { 2.0 * nextUniform (seed) - 1.0, test::toneSample (16000.0, n, 0.8) };
            // The codec steps every 6000 samples through 0..3, so each codec runs twice in the
            // 48000 samples, and each switch is compared as well.
            wide.inputs.codec = baseline.inputs.codec = (n / 6000) % 4;
            wide.signals.p = baseline.signals.p = p;
            // Each sample switches the form globally before each stage. The switch ends set back
            // to wide, so the wide harness always runs in the wide form.
            enableWideForms (true);
            wide.runSample();
            enableWideForms (false);
            baseline.runSample();
            enableWideForms (true);
            ASSERT_TRUE (test::agree (wide.signals.bandLimited, baseline.signals.bandLimited, test::acrossForms)) << n;
            for (std::size_t b = 0; b < 5; ++b)
                ASSERT_TRUE (test::agree (wide.signals.secondSplit[b], baseline.signals.secondSplit[b], test::acrossForms)) << n << " band " << b;
        }
    }

    TEST (CodecBandLimit, EveryBandLimitRunsWhetherOrNotItIsChosen)
    {
        // Switching to a codec takes the band limit's output at once, exactly as if it had been chosen
        // all along: its filter never stopped.
        struct Case
        {
            double before, after;
        };
        // Includes a switch away from no codec (0 to 2) and a switch to a lower codec (3 to 2).
        const Case cases[] = { { 0.0, 2.0 }, { 1.0, 3.0 }, { 3.0, 2.0 } };

        for (const auto& c : cases)
        {
            StageHarness<CodecBandLimit> switched, always;
            always.inputs.codec = c.after;
            for (int n = 0; n < 1000; ++n)
            {
                // The switched harness takes c.before for the first 700 samples and c.after from
                // then on. The always harness uses c.after throughout.
                switched.inputs.codec = n < 700 ? c.before : c.after;
                // 17 kHz, 300 Hz and 12 kHz are frequencies where the band limits' outputs differ,
                // so a filter that had not run would show up at once.
                const StereoPair p { test::toneSample (17000.0, n) + test::toneSample (300.0, n), test::toneSample (12000.0, n) };
                switched.signals.p = always.signals.p = p;
                switched.runSample();
                always.runSample();
                if (n >= 700)
                {
                    // Exact equality from the switching sample on holds only if the chosen band
                    // limit had processed every earlier sample while another was selected.
                    ASSERT_EQ (switched.signals.bandLimited.left, always.signals.bandLimited.left) << n;
                    ASSERT_EQ (switched.signals.bandLimited.right, always.signals.bandLimited.right) << n;
                }
            }
        }
    }
} // namespace
} // namespace tessaline
