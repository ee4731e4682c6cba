/*
 * Tests the MeterValues stage and its static helpers through a StageHarness stepped with the
 * harness's level controls, one whole sample per runSample call. The helper tests cover the 65 Hz
 * gate modulation share, decibels rounded to a tenth, the six-meter rounding matching single
 * rounding bit for bit, and the hold count factor. Stage tests check that meters combine band
 * gains and appear two samples after their inputs, the gate flags and held band count, band
 * activity, that each detector update works on its own band, and that the wide and baseline forms
 * agree. A last test runs the whole ProcessingModel on silence and checks the flags and meters it
 * publishes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>
#include <limits>
#include <memory>

#include "engine/FormAgreement.h"
#include "engine/ProcessingModel.h"
#include "engine/blocks/lanes/InstructionSet.h"
#include "engine/stages/MeterValues.h"
#include "engine/stages/StageTestSupport.h"
#include "engine/ToneSupport.h"

namespace tessaline
{
namespace
{
    using test::StageHarness;

    // The stage steps against h.levelControls, whose bank state later tests read back.
    void runSample (StageHarness<MeterValues>& h)
    {
        h.step (h.levelControls);
        h.endOfSample();
        h.nextSample();
    }

    TEST (MeterValues, GateModulationIsTheShareOfEach65HzRampAboveTheLevel)
    {
        struct Case
        {
            double weightedLevel, expectedShare;
        };
        // The ramp rises from 0 to 4 over 738.46 samples; the flag is 1 while it exceeds level + 0.1.
        const Case cases[] = { { 0.0, 0.975 }, { 1.9, 0.5 }, { 3.8, 0.025 }, { 10.0, 0.025 }, { -1.0, 0.975 } };
        for (const auto& c : cases)
        {
            int on = 0;
            for (std::uint32_t n = 0; n < 48000; ++n)
                on += MeterValues::gateModulation (n, c.weightedLevel) > 0.5 ? 1 : 0;
            EXPECT_NEAR (on / 48000.0, c.expectedShare, 0.002) << c.weightedLevel;
        }
        // At n = 0 the ramp is 0 and the flag is off; at 737 the ramp is about 3.992, above 3.8 +
        // 0.1.
        EXPECT_EQ (MeterValues::gateModulation (0, 0.0), 0.0);
        EXPECT_EQ (MeterValues::gateModulation (737, 3.8), 1.0);
    }

    TEST (MeterValues, MeterValuesAreDecibelsRoundedToATenth)
    {
        struct Case
        {
            double gain, expectedDb;
        };
        // The cases expect gains above 1 to show 0 dB, and 0.891251 to show -1.0.
        const Case cases[] = { { 1.0, 0.0 }, { 1.5, 0.0 }, { 0.5, -6.0 }, { 0.1, -20.0 }, { 0.999999, 0.0 }, { 0.891251, -1.0 } };
        for (const auto& c : cases)
            EXPECT_EQ (MeterValues::roundedForDisplay (MeterValues::gainDb (c.gain)), c.expectedDb) << c.gain;

        // Halves away from zero; a tiny reduction shows as -0.0, which is 0.0.
        EXPECT_EQ (MeterValues::roundedForDisplay (0.25), 3.0 * 0.1);
        EXPECT_EQ (MeterValues::roundedForDisplay (-0.05), -0.1);
        EXPECT_EQ (MeterValues::roundedForDisplay (0.05), 0.1);
        // A gain just below 1 gives about -5.9e-06 dB, which rounds to -0.0 with its sign bit set.
        EXPECT_TRUE (std::signbit (MeterValues::roundedForDisplay (MeterValues::gainDb (1.0 - 6.8e-07))));
        EXPECT_EQ (MeterValues::gainDb (0.0), -std::numeric_limits<double>::infinity());
    }

    // All six at once against one by one: halves either side of zero, tiny values of either sign,
    // the largest tenths the shortcut takes, values beyond it, infinities and NaN.
    TEST (MeterValues, RoundingAllMetersAtOnceIsRoundingEachBitForBit)
    {
        const auto inf = std::numeric_limits<double>::infinity();
        std::vector<double> values { 0.0, -0.0, 0.05, -0.05, 0.15, -0.25, 0.25, 1e-300, -1e-300, 0.04999999999999999,
                                     -0.04999999999999999, 123.45, -123.45, 2.5e14, 0x1p51 / 10.0, -0x1p51 / 10.0, 1e300,
                                     -inf, inf, std::numeric_limits<double>::quiet_NaN() };
        std::mt19937 random (5);
        std::uniform_real_distribution<double> decibels (-60.0, 10.0);
        for (int i = 0; i < 30000; ++i)
            values.push_back (i % 3 == 0 ? std::round (decibels (random) * 20.0) * 0.05 : decibels (random));

        // A sliding window of numMeters values puts each value in each meter position in turn.
        for (std::size_t i = 0; i + MeterValues::numMeters <= values.size(); ++i)
        {
            std::array<double, MeterValues::numMeters> meters;
            std::copy_n (values.begin() + (std::ptrdiff_t) i, meters.size(), meters.begin());
            const auto together = MeterValues::roundedForDisplay (meters);
            for (std::size_t m = 0; m < meters.size(); ++m)
            {
                const auto alone = MeterValues::roundedForDisplay (meters[m]);
                // memcmp compares bits, so -0.0 and 0.0 count as different; NaNs are compared only
                // by being NaN.
                ASSERT_TRUE (std::isnan (alone) ? std::isnan (together[m]) : std::memcmp (&alone, &together[m], sizeof alone) == 0)
                    << meters[m] << " gave " << together[m] << " instead of " << alone;
            }
        }
    }

    TEST (MeterValues, EachMeterAddsTheBandsGainsAndIsPublishedTwoSamplesLater)
    {
        StageHarness<MeterValues> h;
        h.signals.gainReduction = { StereoPair { 0.5, 0.25 }, StereoPair { 0.0, 0.1 }, StereoPair { 1.5, 0.0 }, StereoPair { 0.0, 0.0 } };
        h.signals.subCompressorGain = { 0.9, 1.0 };
        h.signals.bassCompressorGain = { 1.0, 0.8 };
        h.signals.midCompressorGain = { 1.0, 1.0 };
        h.signals.presenceCompressorGain = { 0.5, 1.0 };
        h.signals.highCompressorGain = { 0.7, 1.0 };
        h.signals.brillianceCompressorGain = { 1.0, 0.6 };
        h.signals.limiterDivisorMax = 2.0;
        h.signals.levellerReductionDb = -3.14;

        std::array<DisplayPair, MeterValues::numMeters> pairs {};
        // The first step publishes the primed zeros, before the inputs set above can show.
        h.step (h.levelControls);
        h.stage.takeMeterPairs (pairs);
        for (const auto& pair : pairs)
        {
            EXPECT_EQ (pair.older, 0.0); // the primed zeros
            EXPECT_EQ (pair.newer, 0.0);
        }
        h.endOfSample();
        h.nextSample();
        // A full second sample, then a third step: values set before the first step appear on this
        // third read.
        runSample (h);
        h.step (h.levelControls);
        h.stage.takeMeterPairs (pairs);

        const auto db = [] (double g) { return 20.0 * std::log10 (g); };
        // LIM is 20 log10(1 / 2) ≈ -6.02, shown as -6.0, for a divisor maximum of 2; -3.14 dB
        // shows as -3.1.
        const double expected[] = {
            std::round (10.0 * (db (0.5) + db (0.8))) * 0.1, // LOW: the lower of sub and bass
            std::round (10.0 * db (0.9)) * 0.1,              // MID
            -std::numeric_limits<double>::infinity(),        // PRES: a gain reduction of 1.5 silences the band
            std::round (10.0 * db (0.6)) * 0.1,              // HIGH: the lower of high and brilliance
            -6.0,                                            // LIM
            -3.1,                                            // LU G/R
        };
        for (std::size_t m = 0; m < pairs.size(); ++m)
        {
            EXPECT_EQ (pairs[m].older, expected[m]) << m;
            EXPECT_EQ (pairs[m].newer, expected[m]) << m;
        }
    }

    TEST (MeterValues, GateFlagsAndHeldBands)
    {
        struct Case
        {
            double levelPresent;
            std::array<double, 4> gateIntermediate;
            // Five flags, set from the programme-present level and the four bands' intermediate
            // gate values.
            GateFlags expected;
        };
        const Case cases[] = {
            { 0.0, { 1, 1, 1, 1 }, { 1, 0, 0, 0, 0 } }, // no programme level
            { 1.0, { 0, 0, 0, 0 }, { 0, 1, 1, 1, 1 } }, // programme without a steady signal
            { 1.0, { 1, 0, 1, 1 }, { 0, 0, 1, 0, 0 } }, // band 2 gated
        };
        for (const auto& c : cases)
        {
            StageHarness<MeterValues> h;
            h.signals.levelPresent = c.levelPresent;
            h.signals.gateIntermediate = c.gateIntermediate;
            h.step (h.levelControls);
            EXPECT_EQ (h.stage.gateFlags(), c.expected);
        }

        // Held bands: the gate detector's open value and the band's own open flag; counted at the end.
        StageHarness<MeterValues> h;
        h.signals.gateOpen = 1.0;
        h.signals.bandOpen = { 1.0, 0.0, 1.0, 1.0 };
        runSample (h);
        // While the gate is open the memory counts the three bands whose own flag is 1; closing
        // the gate clears it to 0.
        EXPECT_EQ (h.stage.state.bandCountMemory, 3.0);
        h.signals.gateOpen = 0.0;
        runSample (h);
        EXPECT_EQ (h.stage.state.bandCountMemory, 0.0);

        // The factor is count / 4, except that a count of 0 gives 0.25 as a count of 1 does.
        const double counts[][2] = { { 0.0, 0.25 }, { 1.0, 0.25 }, { 2.0, 0.5 }, { 3.0, 0.75 }, { 4.0, 1.0 } };
        for (const auto& c : counts)
            EXPECT_EQ (MeterValues::holdCountFactor (c[0]), c[1]) << c[0];
    }

    TEST (MeterValues, BandActivityFallsAsMoreBandsAreBusyAndHoldsWithoutProgramme)
    {
        StageHarness<MeterValues> h;
        h.signals.levelPresent = 1.0;
        // Ten seconds with no input, so activity should sit near 1.
        for (int n = 0; n < 480000; ++n)
            runSample (h);
        EXPECT_GT (h.stage.bandActivity(), 0.99); // nothing busy

        for (int n = 0; n < 480000; ++n)
        {
            const auto x = 0.25 * (test::toneSample (300.0, n) + test::toneSample (2500.0, n));
            h.signals.codecOut = { x, x };
            runSample (h);
        }
        // Two bands busy with 300 Hz and 2500 Hz tones bring activity to about 0.316228, which is
        // -10 dB.
        EXPECT_NEAR (h.stage.bandActivity(), 0.316228, 0.01);

        const auto held = h.stage.bandActivity();
        h.signals.levelPresent = 0.0;
        h.signals.codecOut = {};
        for (int n = 0; n < 48000; ++n)
            runSample (h);
        // Without programme present the value must hold exactly, with no decay.
        EXPECT_EQ (h.stage.bandActivity(), held);
    }

    TEST (MeterValues, TheFourDetectorUpdatesRunOnTheirOwnBands)
    {
        StageHarness<MeterValues> h;
        h.signals.spreadReference = 0.446684;
        h.signals.densityControl = 0.13;
        h.signals.lowsRamped = 1.0;
        // All four gate values are 1, so only the band input decides which tracker moves.
        h.signals.gateValue = { 1.0, 1.0, 1.0, 1.0 };
        for (int n = 0; n < 48000; ++n)
        {
            const auto x = test::toneSample (1000.0, n, 2.0);
            h.signals.levelControlBand = {};
            h.signals.levelControlBand[2] = { x, x };
            runSample (h);
        }
        const auto& excessTracker = h.levelControls.bank.state.excessTracker;
        EXPECT_GT (excessTracker[0][2], 0.1);
        // Bands 0, 1 and 3 were fed zeros throughout, so their excess trackers must stay at
        // exactly 0.
        for (const std::size_t band : { 0u, 1u, 3u })
            EXPECT_EQ (excessTracker[0][band], 0.0) << band;
    }

    // The stage in its wide form and in its plain form, on a programme that moves every input the stage
    // reads: the same gate flags, and the meters, activity and level controls' states within the
    // forms' tolerance (a control's flag that went the other way would be 1 apart).
    TEST (MeterValues, WideAndBaselineFormsAgree)
    {
        StageHarness<MeterValues> wide, paired;
        std::mt19937 random (9);
        std::uniform_real_distribution<double> unit (0.0, 1.0);
        for (int n = 0; n < 96000; ++n)
        {
            // Loud and quiet alternate every 12000 samples, a quarter second, so level present,
            // gate open and the band inputs all switch.
            const auto loud = (n / 12000) % 2 == 0;
            for (auto* h : { &wide, &paired })
            {
                auto& s = h->signals;
                s.codecOut = { loud ? 0.4 * test::toneSample (220.0, n) : 0.0, loud ? 0.3 * test::toneSample (3100.0, n) : 0.0 };
                s.levelPresent = loud ? 1.0 : 0.0;
                s.weightedLevel = 2.0 * (1.0 + std::sin (n * 0.001));
                s.spreadReference = 0.35;
                s.densityControl = 0.3;
                s.lowsRamped = 1.2;
                s.gateOpen = loud ? 1.0 : 0.0;
                s.gateValue = { 1.0, loud ? 1.0 : 0.0, 0.3, 1.0 };
                s.bandOpen = { 1.0, 0.0, 1.0, 1.0 };
                s.limiterDivisorMax = 1.0 + 0.5 * (n % 500) / 500.0;
                s.midCompressorGain = { 0.9, 0.95 };
                for (std::size_t band = 0; band < 4; ++band)
                {
                    const auto x = loud ? (1.0 + band) * test::toneSample (100.0 * (1 + band), n) : 0.0;
                    s.levelControlBand[band] = { x, -0.5 * x };
                    s.gainReduction[band] = { 0.1 * band, 0.05 * band };
                    s.levelControlActivity[band] = { 0.2 * band, 0.1 };
                }
            }
            // Both harnesses get the same jitter, so their inputs stay identical and only the form
            // differs.
            const auto jitter = 1e-3 * unit (random);
            wide.signals.levelControlBand[0].left += jitter;
            paired.signals.levelControlBand[0].left += jitter;

            std::array<DisplayPair, MeterValues::numMeters> widePairs, pairedPairs;
            for (auto* h : { &wide, &paired })
            {
                // The form is chosen per harness before its step and set back to wide afterwards.
                enableWideForms (h == &wide);
                h->step (h->levelControls);
                h->endOfSample();
                h->nextSample();
            }
            enableWideForms (true);
            wide.stage.takeMeterPairs (widePairs);
            paired.stage.takeMeterPairs (pairedPairs);
            for (std::size_t m = 0; m < widePairs.size(); ++m)
                ASSERT_TRUE (test::agree (test::doublesOf (widePairs[m]), test::doublesOf (pairedPairs[m]), test::acrossForms))
                    << "meter " << m << " sample " << n;
            ASSERT_EQ (wide.stage.gateFlags(), paired.stage.gateFlags());
            ASSERT_TRUE (test::agree (test::doublesOf (wide.levelControls.bank.state), test::doublesOf (paired.levelControls.bank.state),
                                      test::acrossForms))
                << "sample " << n;
            ASSERT_TRUE (test::agree (wide.stage.state.bandActivity, paired.stage.state.bandActivity, test::acrossForms)) << "sample " << n;
        }
    }

    TEST (MeterValues, SilenceThroughTheEngineShowsNoGainChangeAndNoProgramme)
    {
        auto model = std::make_unique<ProcessingModel>();
        model->initialise();
        TunableParameters parameters;

        // Three seconds of silence through the whole engine, with the flags checked on every
        // sample.
        for (int n = 0; n < 144000; ++n)
        {
            model->inputLeft = 0.0;
            model->inputRight = 0.0;
            model->step (parameters);

            ASSERT_EQ (model->gateFlags, (GateFlags { 1, 0, 0, 0, 0 })) << "sample " << n;
            // From half a second on, and on every other sample, the five gain meters must read
            // exactly 0.0; the LU G/R meter is not checked.
            if (n >= 24000 && n % 2 == 0)
                for (const auto meter : { Meter::low, Meter::mid, Meter::pres, Meter::high, Meter::lim })
                {
                    const auto& pair = model->meterPairs[(std::size_t) meter];
                    ASSERT_EQ (pair.older, 0.0) << "meter " << (int) meter << " sample " << n;
                    ASSERT_EQ (pair.newer, 0.0) << "meter " << (int) meter << " sample " << n;
                }
        }
        model->terminate();
    }
} // namespace
} // namespace tessaline
