#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/FormAgreement.h"
#include "engine/blocks/filters/CrossoverFilter.h"
#include "engine/blocks/lanes/InstructionSet.h"
#include "engine/stages/BassEqualiserSplit.h"
#include "engine/stages/StageTestSupport.h"
#include "engine/ToneSupport.h"

namespace tessaline
{
namespace
{
    using test::StageHarness;

    /** Peak of the sum of the five bands over the last `measured` of `total` samples of a sine. */
    double sumPeakOfSine (StageHarness<BassEqualiserSplit>& h, double hz, int total, int measured)
    {
        double peak = 0.0;
        for (int n = 0; n < total; ++n)
        {
            const auto x = test::toneSample (hz, n, 0.25);
            h.signals.codecOut = { x, x };
            h.runSample();

            double sum = 0.0;
            for (const auto& band : h.signals.firstSplit)
                sum += band.left;
            if (n >= total - measured)
                peak = std::max (peak, std::abs (sum));
        }
        return peak;
    }

    TEST (BassEqualiserSplit, ControlValuesFromDensityDetailAndLows)
    {
        struct Case
        {
            double densitySmoothed, startupRamp, expected;
        };
        const Case cases[] = {
            { 0.23, 1.0, 0.13 },      // round (12.65) x 0.01
            { 0.23, 0.5, 0.13 * 0.5 },
            { 2.0, 1.0, 0.51 },       // d1 = sqrt (1.45), d2 = sqrt (0.725 d1)
            { 0.4, 1.0, 0.22 },       // still below the first knee
            { 0.5, 1.0, 0.33 },       // d1 = sqrt (0.3625) = 0.602, below the second knee
            { 0.1, 0.0, 0.0 },
        };
        for (const auto& c : cases)
            EXPECT_DOUBLE_EQ (BassEqualiserSplit::densityControl (c.densitySmoothed, c.startupRamp), c.expected)
                << c.densitySmoothed;

        StageHarness<BassEqualiserSplit> h;
        h.signals.densitySmoothed = 0.23;
        h.signals.startupRamp = 0.5;
        h.inputs.detail = 0.81;
        h.inputs.lowsGain = 1.5;
        h.runSample();
        EXPECT_EQ (h.signals.densityControl, 13.0 * 0.01 * 0.5);
        EXPECT_EQ (h.signals.detailRamped, 0.5 * 0.81);
        EXPECT_EQ (h.signals.lowsRamped, 0.5 * 1.5);
    }

    TEST (BassEqualiserSplit, CrossoverFrequenciesFollowLastSamplesControls)
    {
        struct Case
        {
            double control, a, f1, f2;
        };
        const Case cases[] = {
            { 0.0, 90.0, 600.0, 2365.0 },   // the start values
            { 1.0, 90.0, 600.0, 2448.0 },   // f1 pinned from +1 up; 0.55 x 4450 = 2447.5 rounds up
            { -2.0, 90.0, 495.0, 2200.0 },  // f1 is not yet at its lower limit here
            { -2.7, 80.0, 437.0, 2142.0 },  // 0.55 x 151.5 = 83.3 rounds to 80
            { -5.0, 80.0, 280.0, 1953.0 },  // fA limited to 75, which rounds to 80
            { -30.0, 80.0, 280.0, 1000.0 },
            { 30.0, 90.0, 600.0, 4500.0 },
            { std::nan (""), 80.0, 280.0, 1000.0 }, // a NaN control is limited to the lower end
        };
        for (const auto& c : cases)
        {
            EXPECT_EQ (BassEqualiserSplit::crossoverAFrequency (c.control), c.a) << c.control;
            EXPECT_EQ (BassEqualiserSplit::splitFrequency1 (c.control), c.f1) << c.control;
            EXPECT_EQ (BassEqualiserSplit::splitFrequency2 (c.control), c.f2) << c.control;
        }

        // The stage hands them to its objects: crossover B sits at 0.45 fA.
        StageHarness<BassEqualiserSplit> h;
        h.feedback.bandAnalysis.crossoverControlA = -5.0;
        h.feedback.bandAnalysis.crossoverControl1 = -5.0;
        h.runSample();
        EXPECT_EQ (h.stage.crossoverA.getWrittenFrequency (1), 80.0);
        EXPECT_EQ (h.stage.crossoverB.getWrittenFrequency (1), 36.0);
        EXPECT_EQ (h.stage.fiveBandSplit.getDesign().frequencies[1], 280.0);
        EXPECT_EQ (h.stage.fiveBandSplit.getDesign().frequencies[2], 2365.0);
    }

    // The middle split frequencies are rounded side by side by adding a half and dropping the
    // fraction; across their whole range, halves included, that is the nearest whole hertz.
    TEST (BassEqualiserSplit, MiddleSplitFrequenciesRoundToTheNearestWholeHertz)
    {
        using namespace bassEqualiserSplitDetail;
        const auto nearest = [] (double control, double offset, double lo, double hi)
        { return roundHalfAway (limitTo (crossoverShrink * (splitControlScale * control + offset), lo, hi)); };

        for (int step = 0; step <= 49500; ++step)
        {
            // Every 1/1650 of a unit of control moves the frequency by 1/20 Hz, through the halves,
            // from below both lower limits to above both upper ones.
            const auto control = step / 1650.0 - 6.0;
            EXPECT_EQ (BassEqualiserSplit::splitFrequency1 (control), nearest (control, split1OffsetHz, split1MinHz, split1MaxHz)) << control;
            EXPECT_EQ (BassEqualiserSplit::splitFrequency2 (control), nearest (control, split2OffsetHz, split2MinHz, split2MaxHz)) << control;
        }
    }

    TEST (BassEqualiserSplit, AtTheResetControlsTheBandsAreTheFiveBandTreeOfTwiceTheInput)
    {
        // Tessaline Bass off and every control at its reset value 0: 120, 600, 2365, 7500 Hz with
        // orders 3, 3, 3, 6, on 2 x codecOut.
        StageHarness<BassEqualiserSplit> h;
        h.inputs.tessalineBass = 0.0;

        CrossoverFilter<4> reference;
        reference.setUp ({ 120.0, 600.0, 2365.0, 7500.0 }, { 3.0, 3.0, 3.0, 6.0 });
        const auto& design = h.stage.fiveBandSplit.getDesign();

        for (int n = 0; n < 600; ++n)
        {
            const StereoPair x { n == 3 ? 1.0 : 0.001 * std::sin (n * 0.37), n == 3 ? -0.5 : 0.0 };
            h.signals.codecOut = x;
            h.runSample();

            CrossoverFilter<4>::Bands expected;
            reference.processSample ({ 2.0 * x.left, 2.0 * x.right }, expected);
            for (std::size_t b = 0; b < 5; ++b)
            {
                // The stage runs the outer points' all-pass branches as all-pass sections: rounding only.
                ASSERT_NEAR (h.signals.firstSplit[b].left, expected[b][0], 1e-14) << "band " << b << " sample " << n;
                ASSERT_NEAR (h.signals.firstSplit[b].right, expected[b][1], 1e-14) << "band " << b << " sample " << n;
            }
        }
        const double frequencies[] = { 120.0, 600.0, 2365.0, 7500.0 };
        const double orders[] = { 3.0, 3.0, 3.0, 6.0 };
        for (std::size_t k = 0; k < 4; ++k)
        {
            EXPECT_EQ (design.frequencies[k], frequencies[k]);
            EXPECT_EQ (design.orders[k], orders[k]);
        }
        const double polarities[] = { 1.0, 1.0, 1.0, -1.0 };
        for (std::size_t k = 0; k < 4; ++k)
            EXPECT_EQ (design.sections[k].polarity, polarities[k]) << k;
    }

    TEST (BassEqualiserSplit, TessalineBassSwitchesTheEqualiserAndTheBoostIn)
    {
        // Off: the equaliser and the boost only feed the analysis; on: the 45 Hz peak lifts by the
        // inverse of the equaliser's gain and the band below fA is scaled by the boost.
        struct Case
        {
            double tessalineBass, bassEqGain, bassBoost, hz, expectedGainDb;
        };
        const Case cases[] = {
            { 0.0, 0.5, 3.0, 45.0, 0.0 },
            { 1.0, 0.5, 0.0, 45.0, 6.02 },
            { 1.0, 1.0, 2.0, 30.0, 6.02 },
            { 1.0, 1.0, 0.5, 30.0, 0.0 }, // a boost below 1 counts as 1
        };
        for (const auto& c : cases)
        {
            StageHarness<BassEqualiserSplit> plain, shaped;
            plain.inputs.tessalineBass = c.tessalineBass;
            shaped.inputs.tessalineBass = c.tessalineBass;
            shaped.feedback.bandAnalysis.bassEqGain = c.bassEqGain;
            shaped.feedback.bandAnalysis.bassBoost = c.bassBoost;

            const auto reference = sumPeakOfSine (plain, c.hz, 96000, 4800);
            const auto changed = sumPeakOfSine (shaped, c.hz, 96000, 4800);
            EXPECT_NEAR (20.0 * std::log10 (changed / reference), c.expectedGainDb, 0.1)
                << c.tessalineBass << " " << c.bassEqGain << " " << c.bassBoost;
        }
    }

    TEST (BassEqualiserSplit, TheEqualiserHandsItsShelfAndNinetyHertzOutputsToTheAnalysis)
    {
        // To the bit in the baseline form, within the forms' tolerance in the wide form.
        for (const auto wide : { false, true })
        {
            const test::FormForScope form { wide };
            StageHarness<BassEqualiserSplit> h;
            h.inputs.tessalineBass = 0.0;
            const auto gain = std::pow (10.0, 1.5 / 20.0);
            h.feedback.bandAnalysis.bassEqGain = gain; // peak 90 takes +1.5 dB, peak 45 -1.5 dB

            ShelvingFilter shelf;
            shelf.setUp (ShelvingFilter::lowShelf, -15.0, 2.0, 25.0);
            ParametricEqFilter p45, p90;
            p45.setUp (ParametricEqFilter::Kind::gainDriven, 45.0, 20.0, 0.0);
            p90.setUp (ParametricEqFilter::Kind::gainDriven, 90.0, 10.0, 0.0);

            for (int n = 0; n < 200; ++n)
            {
                const auto x = n == 0 ? 0.5 : 0.0;
                h.signals.codecOut = { x, -x };
                h.runSample();

                double zl, zr, ml, mr, pl, pr;
                shelf.processSample (2.0 * x, -2.0 * x, zl, zr);
                fromLanes (p45.processAtPeakGain (lanesOf (zl, zr), 1.0 / gain), ml, mr);
                p90.processSample (ml, mr, pl, pr, 90.0, 10.0, 20.0 * std::log10 (gain));
                ASSERT_TRUE (test::agree (h.signals.lowShelved, StereoPair { zl, zr }, form.agreement()))
                    << n << (wide ? ", wide form" : ", baseline form");
                ASSERT_TRUE (test::agree (h.signals.peak90Out, StereoPair { pl, pr }, form.agreement()))
                    << n << (wide ? ", wide form" : ", baseline form");
            }
        }
    }
    // The crossovers are set up where the first sample after initialise puts them (the band
    // analysis's controls at their starting 0), so the first block after a prepare designs nothing.
    TEST (BassEqualiserSplit, InitialiseDesignsTheCrossoversTheFirstSampleAsksFor)
    {
        StageHarness<BassEqualiserSplit> h;
        const auto designsOf = [] (const BassEqualiserSplit& stage)
        {
            std::vector<double> v;
            for (const auto& d : { stage.crossoverA.getDesign().frequencies, stage.crossoverB.getDesign().frequencies })
                v.push_back (d[0]);
            for (const auto& d : { stage.crossoverA.getDesign().orders, stage.crossoverB.getDesign().orders })
                v.push_back (d[0]);
            const auto& split = stage.fiveBandSplit.getDesign();
            v.insert (v.end(), split.frequencies.begin(), split.frequencies.end());
            v.insert (v.end(), split.orders.begin(), split.orders.end());
            return v;
        };

        const auto setUp = designsOf (h.stage);
        h.signals.codecOut = { 0.25, -0.125 };
        h.runSample();
        EXPECT_EQ (designsOf (h.stage), setUp);
        EXPECT_EQ (setUp, (std::vector<double> { 90.0, 40.5, 4.0, 2.0, 120.0, 600.0, 2365.0, 7500.0, 3.0, 3.0, 3.0, 6.0 }));
    }

    TEST (BassEqualiserSplit, TerminateReleasesEveryFilterObjectAndInitialiseSetsThemUpAgain)
    {
        StageHarness<BassEqualiserSplit> h;
        h.stage.terminate();
        EXPECT_TRUE (h.stage.lowShelf.isReleased());
        EXPECT_TRUE (h.stage.peak45.isReleased());
        EXPECT_TRUE (h.stage.peak90.isReleased());
        EXPECT_TRUE (h.stage.peak180.isReleased());
        EXPECT_TRUE (h.stage.crossoverA.isReleased());
        EXPECT_TRUE (h.stage.crossoverB.isReleased());
        EXPECT_TRUE (h.stage.fiveBandSplit.isReleased());

        h.stage.initialise();
        EXPECT_FALSE (h.stage.fiveBandSplit.isReleased());
        EXPECT_FALSE (h.stage.lowShelf.isReleased());
    }

    TEST (BassEqualiserSplit, WideFormAgreesWithThePlainForm)
    {
        if (! wideFormsAvailable())
            GTEST_SKIP() << "no AVX2 with fused multiply-add on this processor";

        // The density control is a whole number of hundredths (the start-up ramp is at 1 here): the
        // same in both forms. Everything else within the forms' tolerance.
        const auto valuesOf = [] (const ChainSignals& s)
        {
            std::vector<double> v { s.lowShelved.left, s.lowShelved.right, s.peak90Out.left, s.peak90Out.right,
                                    s.crossoverALow.left, s.crossoverALow.right, s.crossoverAHigh.left, s.crossoverAHigh.right,
                                    s.crossoverBHigh.left, s.crossoverBHigh.right, s.detailRamped, s.lowsRamped };
            for (const auto& band : s.firstSplit)
                v.insert (v.end(), { band.left, band.right });
            return v;
        };

        StageHarness<BassEqualiserSplit> wide, plain;

        // Tessaline Bass switched, and the controls moving the crossovers and the equaliser.
        for (int n = 0; n < 6000; ++n)
        {
            for (auto* h : { &wide, &plain })
            {
                h->signals.codecOut = { test::toneSample (70.0, n, 0.3) + test::toneSample (900.0, n, 0.2),
                                        test::toneSample (3100.0, n, 0.25) - test::toneSample (55.0, n, 0.1) };
                h->inputs.tessalineBass = n % 2000 < 1000 ? 1.0 : 0.0;
                h->signals.densitySmoothed = 0.3 + 0.2 * std::sin (0.001 * n);
                h->signals.startupRamp = 1.0;
                auto& a = h->feedback.bandAnalysis;
                a.bassEqGain = std::pow (10.0, -3.0 * (n / 1500) / 20.0);
                a.crossoverControlA = std::sin (0.002 * n);
                a.crossoverControl1 = 2.0 * std::sin (0.0013 * n);
                a.crossoverControl2 = 3.0 * std::cos (0.0017 * n);
                a.bassBoost = 1.2;
                enableWideForms (h == &wide);
                h->runSample();
                enableWideForms (true);
            }

            ASSERT_EQ (wide.signals.densityControl, plain.signals.densityControl) << "sample " << n;
            const auto a = valuesOf (wide.signals), b = valuesOf (plain.signals);
            for (std::size_t i = 0; i < a.size(); ++i)
                ASSERT_TRUE (test::agree (a[i], b[i], test::acrossForms)) << "value " << i << ", sample " << n;
        }
    }
} // namespace
} // namespace tessaline
