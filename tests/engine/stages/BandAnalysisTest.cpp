#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "engine/FormAgreement.h"
#include "engine/blocks/filters/CrossoverFilter.h"
#include "engine/blocks/lanes/InstructionSet.h"
#include "engine/stages/BandAnalysis.h"
#include "engine/ToneSupport.h"
#include "engine/stages/StageTestSupport.h"

namespace tessaline
{
namespace
{
    using test::StageHarness;

    /** One sample with the hand-back into the harness's feedback, as the model does. */
    void runSample (StageHarness<BandAnalysis>& h)
    {
        h.step();
        h.endOfSample (h.feedback.bandAnalysis);
        h.nextSample();
    }

    TEST (BandAnalysis, DetailLimitsHowFarTheGainsLiftTheBands)
    {
        // Gains that have grown far: detail 0 gives M = 0.677, so every band is summed at 1;
        // detail 1 gives M = 2.107 for bands 1 to 3 and its square root for bands 4 and 5.
        struct Case
        {
            double detailRamped, lowerGain, upperGain;
        };
        const Case cases[] = { { 0.0, 1.0, 1.0 },
                               { 1.0, 1.99526 * std::sqrt (1.115), std::sqrt (1.99526 * std::sqrt (1.115)) } };

        for (const auto& c : cases)
        {
            StageHarness<BandAnalysis> h;
            h.stage.state.detailGain = { 50.0, 50.0, 50.0, 50.0, 50.0 };
            h.signals.detailRamped = c.detailRamped;
            h.signals.firstSplit = { StereoPair { 1.0, -1.0 }, StereoPair { 10.0, 0.0 }, StereoPair { 100.0, 0.0 },
                                     StereoPair { 1000.0, 0.0 }, StereoPair { 10000.0, 0.0 } };
            runSample (h);
            EXPECT_NEAR (h.signals.detailSum.left, c.lowerGain * 111.0 + c.upperGain * 11000.0, 1e-9) << c.detailRamped;
            EXPECT_NEAR (h.signals.detailSum.right, -c.lowerGain, 1e-12);
        }

        // Fresh gains start at 0 and count as 1: the plain sum, in the order band 2, 1, 3, 4, 5.
        StageHarness<BandAnalysis> h;
        h.signals.detailRamped = 0.81;
        h.signals.firstSplit = { StereoPair { 0.1, 0.2 }, StereoPair { 0.3, 0.4 }, StereoPair { 0.5, 0.6 },
                                 StereoPair { 0.7, 0.8 }, StereoPair { 0.9, 1.0 } };
        runSample (h);
        EXPECT_EQ (h.signals.detailSum.left, 0.3 + 0.1 + 0.5 + 0.7 + 0.9);
        EXPECT_EQ (h.signals.detailSum.right, 0.4 + 0.2 + 0.6 + 0.8 + 1.0);
    }

    TEST (BandAnalysis, EnergyInOneBandRaisesTheOtherBandsGainsUpToTheirLimit)
    {
        StageHarness<BandAnalysis> h;
        h.signals.detailRamped = 0.81;
        h.signals.lowsRamped = 1.0;
        for (int n = 0; n < 96000; ++n)
        {
            h.signals.firstSplit = {};
            h.signals.firstSplit[2] = { test::toneSample (1000.0, n, 0.5), test::toneSample (1000.0, n, 0.5) };
            runSample (h);
        }
        const auto& g = h.stage.state.detailGain;
        EXPECT_GT (g[1], 1.5 * g[2]);
        EXPECT_GT (g[3], 1.5 * g[2]);
        EXPECT_GT (g[4], 1.5 * g[2]);
        const auto most = 1.99526 * std::sqrt (0.81 + 0.115);
        for (const auto gain : g)
            EXPECT_LT (gain, most);
    }

    TEST (BandAnalysis, SilenceSettlesTheControlsAtTheirRestValues)
    {
        StageHarness<BandAnalysis> h;
        h.signals.detailRamped = 0.81;

        // Straight after initialise the equaliser follower u is 0: the gain is at its floor of one
        // half, so the 45 Hz peak lifts by 6.02 dB.
        runSample (h);
        EXPECT_EQ (h.feedback.bandAnalysis.bassEqGain, 0.5);

        h.stage.state.equaliserFollower = 0.9; // skip the first seconds of its climb
        for (int n = 0; n < 480000; ++n)
        {
            runSample (h);
        }
        const auto& out = h.feedback.bandAnalysis;
        EXPECT_NEAR (out.crossoverControlA, 200.0 * 3.16e-05, 2e-4); // 4.4 time constants in
        EXPECT_NEAR (out.crossoverControl1, 0.0, 1e-9);
        EXPECT_NEAR (out.crossoverControl2, 0.0, 1e-9);
        EXPECT_LE (h.stage.state.equaliserFollower, 0.95);
        EXPECT_GT (h.stage.state.equaliserFollower, 0.949);
        EXPECT_NEAR (20.0 * std::log10 (out.bassEqGain), -0.45, 0.01);
        EXPECT_EQ (out.bassBoost, h.stage.state.bassBoost);

        // Detail 0 limits q to 0.003: u falls back to 0 and the lift returns to 6.02 dB.
        h.signals.detailRamped = 0.0;
        for (int n = 0; n < 960000; ++n)
        {
            runSample (h);
        }
        EXPECT_LT (h.stage.state.equaliserFollower, 0.1);
        EXPECT_EQ (h.feedback.bandAnalysis.bassEqGain, 0.5);
    }

    TEST (BandAnalysis, LouderBandsPullTheCrossoverControlsTheirWay)
    {
        struct Case
        {
            std::size_t band;
            double expectedSign;
        };
        // Band 2 above band 1 moves f1 up; band 1 above band 2 moves it down.
        const Case cases[] = { { 1, 1.0 }, { 0, -1.0 } };
        for (const auto& c : cases)
        {
            StageHarness<BandAnalysis> h;
            h.signals.detailRamped = 0.81;
            for (int n = 0; n < 48000; ++n)
            {
                h.signals.firstSplit = {};
                h.signals.firstSplit[c.band] = { test::toneSample (300.0, n, 0.5), test::toneSample (300.0, n, 0.5) };
                runSample (h);
            }
            EXPECT_GT (c.expectedSign * h.feedback.bandAnalysis.crossoverControl1, 0.01) << c.band;
        }

        // Crossover A: a low band below 80 Hz louder than the band above moves fA up.
        StageHarness<BandAnalysis> h;
        h.signals.detailRamped = 0.81;
        for (int n = 0; n < 48000; ++n)
        {
            h.signals.crossoverALow = { test::toneSample (40.0, n, 0.5), test::toneSample (40.0, n, 0.5) };
            runSample (h);
        }
        EXPECT_GT (h.feedback.bandAnalysis.crossoverControlA, 0.1);
    }

    TEST (BandAnalysis, FourBandSplitRunsAtTheFrequenciesOfLastSamplesSplitControls)
    {
        struct Case
        {
            double control, fa, fb, fc;
        };
        const Case cases[] = {
            { 0.0, 165.0, 825.0, 5500.0 },
            { 1.0, 180.0, 908.0, 6800.0 },  // 0.55 x 1650 = 907.5 rounds up
            { 0.3, 172.0, 850.0, 5900.0 },  // 0.55 x 313.5 = 172.4; 5890 to the next 100
            { -10.0, 90.0, 600.0, 4500.0 },
            { 10.0, 180.0, 1600.0, 7500.0 },
        };
        for (const auto& c : cases)
        {
            EXPECT_EQ (BandAnalysis::splitFrequencyA (c.control), c.fa) << c.control;
            EXPECT_EQ (BandAnalysis::splitFrequencyB (c.control), c.fb) << c.control;
            EXPECT_EQ (BandAnalysis::splitFrequencyC (c.control), c.fc) << c.control;
        }

        // At the reset controls the split is the four-band tree at 165, 825 and 5500 Hz, orders 2: to
        // the bit in the baseline form, within the forms' tolerance in the wide form.
        for (const auto wide : { false, true })
        {
            const test::FormForScope form { wide };
            StageHarness<BandAnalysis> h;
            CrossoverFilter<3> reference;
            reference.setUp ({ 165.0, 825.0, 5500.0 }, { 2.0, 2.0, 2.0 });
            for (int n = 0; n < 300; ++n)
            {
                h.signals.firstSplit = {};
                h.signals.firstSplit[1] = { n == 0 ? 1.0 : 0.0, 0.25 * std::sin (0.1 * n) };
                runSample (h);
                CrossoverFilter<3>::Bands expected;
                reference.processSample ({ h.signals.detailSum.left, h.signals.detailSum.right }, expected);
                for (std::size_t k = 0; k < 4; ++k)
                    ASSERT_TRUE (test::agree (h.signals.q[k], StereoPair { expected[k][0], expected[k][1] }, form.agreement()))
                        << "band " << k << " at " << n << (wide ? ", wide form" : ", baseline form");
            }
            EXPECT_EQ (h.signals.crossoverFrequencyA, 165.0);
            EXPECT_EQ (h.signals.crossoverFrequencyB, 825.0);

            h.feedback.bandGates = { 1.0, 1.0, 1.0 };
            runSample (h);
            EXPECT_EQ (h.signals.crossoverFrequencyA, 180.0);
            EXPECT_EQ (h.signals.crossoverFrequencyB, 908.0);
            EXPECT_EQ (h.stage.fourBandSplit.getDesign().frequencies[2], 6800.0);
        }
    }
    TEST (BandAnalysis, TerminateReleasesTheFourBandSplit)
    {
        StageHarness<BandAnalysis> h;
        h.stage.terminate();
        EXPECT_TRUE (h.stage.fourBandSplit.isReleased());
    }

    // The step reads and writes these four lanes at a time as aligned arrays; one that lost its
    // alignment would fault in the baseline form.
    TEST (BandAnalysis, FollowerArraysAreAlignedForTheLaneReads)
    {
        const auto analysis = std::make_unique<BandAnalysis>();
        const auto& st = analysis->state;
        for (const double* array : { st.bassMean.data(), st.bassDifference.data(), st.highBassMean.data(),
                                     st.highBassDifference.data(), st.bandMean.data(), st.bandDifference.data(),
                                     st.restFollower.data(), st.ownFollower.data(), st.detailGain.data() })
            EXPECT_EQ (reinterpret_cast<std::uintptr_t> (array) % laneQuadAlignment, 0u);
    }

    TEST (BandAnalysis, WideFormAgreesWithThePlainForm)
    {
        if (! wideFormsAvailable())
            GTEST_SKIP() << "no AVX2 with fused multiply-add on this processor";

        // The crossover frequencies come from a table: the same in both forms. Everything else within
        // the forms' tolerance.
        const auto frequenciesOf = [] (const StageHarness<BandAnalysis>& h)
        {
            return std::array<double, 2> { h.signals.crossoverFrequencyA, h.signals.crossoverFrequencyB };
        };
        const auto valuesOf = [] (const StageHarness<BandAnalysis>& h)
        {
            const auto& s = h.signals;
            const auto& next = h.feedback.bandAnalysis;
            std::vector<double> v { s.detailSum.left, s.detailSum.right, next.crossoverControlA, next.crossoverControl1,
                                    next.crossoverControl2, next.bassEqGain, next.bassBoost, h.stage.state.equaliserFollower };
            for (const auto& band : s.q)
                v.insert (v.end(), { band.left, band.right });
            for (const auto g : h.stage.state.detailGain)
                v.push_back (g);
            return v;
        };

        StageHarness<BandAnalysis> wide, plain;

        for (int n = 0; n < 6000; ++n)
        {
            for (auto* h : { &wide, &plain })
            {
                auto& s = h->signals;
                for (std::size_t k = 0; k < s.firstSplit.size(); ++k)
                    s.firstSplit[k] = { test::toneSample (100.0 * (k + 1), n, 0.1 * (k + 1)), test::toneSample (170.0 * (k + 1), n, 0.2) };
                s.crossoverALow = { test::toneSample (60.0, n, 0.4), test::toneSample (61.0, n, 0.3) };
                s.crossoverAHigh = { test::toneSample (400.0, n, 0.2), test::toneSample (450.0, n, 0.5) };
                s.crossoverBHigh = { test::toneSample (50.0, n, 0.3), test::toneSample (52.0, n, 0.1) };
                s.peak90Out = { test::toneSample (90.0, n, 0.5), test::toneSample (80.0, n, 0.4) };
                s.lowShelved = { test::toneSample (150.0, n, 0.3), test::toneSample (200.0, n, 0.6) };
                s.detailRamped = 0.81;
                s.lowsRamped = 1.1;
                h->feedback.bandGates = { std::sin (0.001 * n), std::cos (0.0007 * n), std::sin (0.0003 * n) };
                enableWideForms (h == &wide);
                runSample (*h);
                enableWideForms (true);
            }

            ASSERT_EQ (frequenciesOf (wide), frequenciesOf (plain)) << "sample " << n;
            const auto a = valuesOf (wide), b = valuesOf (plain);
            for (std::size_t i = 0; i < a.size(); ++i)
                ASSERT_TRUE (test::agree (a[i], b[i], test::acrossForms)) << "value " << i << ", sample " << n;
        }
    }

    // The four-band split is set up where the first sample after initialise puts it (the band gates'
    // controls at their starting 0), so the first block after a prepare designs nothing.
    TEST (BandAnalysis, InitialiseDesignsTheSplitTheFirstSampleAsksFor)
    {
        StageHarness<BandAnalysis> h;
        const auto setUp = h.stage.fourBandSplit.getDesign();
        const auto written = h.stage.state.splitFrequencies;
        runSample (h);

        EXPECT_EQ (h.stage.state.splitFrequencies, written);
        EXPECT_EQ (h.stage.fourBandSplit.getDesign().frequencies, setUp.frequencies);
        EXPECT_EQ (h.stage.fourBandSplit.getDesign().orders, setUp.orders);
        EXPECT_EQ (written[0], h.signals.crossoverFrequencyA);
        EXPECT_EQ (written[1], h.signals.crossoverFrequencyB);
        for (const auto order : setUp.orders)
            EXPECT_EQ (order, 2.0);
    }
} // namespace
} // namespace tessaline
