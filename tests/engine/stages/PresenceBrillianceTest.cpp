/*
 * Tests the PresenceBrilliance stage through a harness that first settles it on one second of
 * silence, with fixed band reference, pulse, density and highs signals, then feeds band samples
 * through signals.secondSplit. Most checks send a one-sample pulse into a single band and read
 * enhanceReturn 80 samples later. Each result is divided by a run at unity settings, which
 * isolates the factor one control applies. Other checks cover the drive gain's density curve,
 * compressors resting at unity on silence, the delayed copy of the return fed back to the low-band
 * stage, and initialise emptying that return.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/stages/PresenceBrilliance.h"
#include "engine/stages/StageTestSupport.h"

namespace tessaline
{
namespace
{
    constexpr double quietReference = 1.5642;
    // Indices into signals.secondSplit. Index 0 is not driven by any test here.
    constexpr std::size_t midBand = 1, presenceBand = 2, highBand = 3, brillianceBand = 4;

    struct Harness : test::StageHarness<PresenceBrilliance>
    {
        /** Settled on silence, so a small band sample stays far below every compressor's threshold. */
        Harness()
        {
            signals.bandReference = { quietReference, quietReference };
            signals.pulseRamp = 2.0;
            signals.pulseScale = 0.15;
            signals.densityControl = 0.4;
            signals.highsFactor = 1.0;
            for (int n = 0; n < 48000; ++n)
                run();
        }

        // One sample in a fixed order: step the stage, hand its feedback slot to endOfSample, then
        // advance. Every test, and returnOfPulse, relies on this order for its sample counts.
        void run()
        {
            step();
            endOfSample (feedback.presenceBrilliance);
            nextSample();
        }

        /** The enhance return 80 samples after a one-sample pair of `value` in `band`. */
        StereoPair returnOfPulse (std::size_t band, double value)
        {
            StereoPair result;
            // Runs 81 samples: the pulse {value, -value} goes in at n = 0, and the left return
            // must stay exactly zero until the result is taken at n = 80.
            for (int n = 0; n <= 80; ++n)
            {
                signals.secondSplit = {};
                if (n == 0)
                    signals.secondSplit[band] = { value, -value };
                run();
                if (n == 80)
                    result = signals.enhanceReturn;
                else
                    EXPECT_EQ (signals.enhanceReturn.left, 0.0) << n;
            }
            return result;
        }
    };

    TEST (PresenceBrilliance, BandDriveGainAndBassScaleFollowDensity)
    {
        struct Case
        {
            double density, e;
        };
        // e = min (sqrt (6 density), 6 density) limited to [0.5, 2].
        const Case cases[] = { { 0.0, 0.5 }, { -1.0, 0.5 }, { 0.1, 0.6 }, { 0.5, std::sqrt (3.0) }, { 0.7, 2.0 }, { 3.0, 2.0 } };
        for (const auto& c : cases)
            EXPECT_DOUBLE_EQ (PresenceBrilliance::bandDriveGainFor (c.density), 0.77 * 2.51189 + 0.23 * 6.8 * c.e) << c.density;

        // 0.77 x 2.51189 = 1.9341553. Adding 0.23 x 6.8 x 0.5 = 0.782 gives 2.7161553. At density
        // 1, e = sqrt 6 ≈ 2.449 is limited to 2, adding 3.128 for 5.0621553.
        EXPECT_NEAR (PresenceBrilliance::bandDriveGainFor (0.0), 2.7161553, 1e-12);
        EXPECT_NEAR (PresenceBrilliance::bandDriveGainFor (1.0), 5.0621553, 1e-12);

        Harness h;
        // The harness constructor sets densityControl to 0.4, so bassScale uses the drive gain at
        // 0.4.
        EXPECT_DOUBLE_EQ (h.signals.bassScale, 1.12202 * 1.45 * PresenceBrilliance::bandDriveGainFor (0.4));
    }

    TEST (PresenceBrilliance, SilenceLeavesEveryCompressorAtUnityGain)
    {
        Harness h;
        for (const auto* gain : { &h.signals.midCompressorGain, &h.signals.presenceCompressorGain,
                                  &h.signals.highCompressorGain, &h.signals.brillianceCompressorGain })
        {
            EXPECT_EQ (gain->left, 1.0);
            EXPECT_EQ (gain->right, 1.0);
        }
        EXPECT_EQ (h.signals.enhanceReturn.left, 0.0);
    }

    TEST (PresenceBrilliance, EnhanceReturnComes80SamplesLateAndReturns178SamplesAfterThat)
    {
        Harness h;
        const auto d = PresenceBrilliance::bandDriveGainFor (0.4);
        std::vector<StereoPair> returned;
        for (int n = 0; n < 400; ++n)
        {
            h.signals.secondSplit = {};
            // A mid-band pulse at sample 10 should reach the return at sample 90 and nowhere else.
            if (n == 10)
                h.signals.secondSplit[midBand] = { 0.1, 0.05 };
            h.run();
            returned.push_back (h.signals.enhanceReturn);

            // What the low-band stage reads in the next sample: the return of 177 samples before this one.
            const auto expected = n >= 177 ? returned[(std::size_t) (n - 177)] : StereoPair {};
            ASSERT_EQ (h.feedback.presenceBrilliance.enhanceReturnDelayed.left, expected.left) << n;
            ASSERT_EQ (h.feedback.presenceBrilliance.enhanceReturnDelayed.right, expected.right) << n;
        }
        for (int n = 0; n < 400; ++n)
        {
            if (n != 90)
            {
                ASSERT_EQ (returned[(std::size_t) n].left, 0.0) << n;
            }
        }

        // The mid band reaches the return only through 0.4216 times its line (x 1.45 d).
        EXPECT_EQ (returned[90].left, 0.4216 * (0.1 * 1.45 * d));
        EXPECT_EQ (returned[90].right, 0.4216 * (0.05 * 1.45 * d));
    }

    TEST (PresenceBrilliance, PresenceAndBrillianceActWithinTheirLimitsAndNotOnTheMidBand)
    {
        struct Case
        {
            double setting, acting;
        };
        // Read from the cases, the presence setting acts within [0.89, 1.5] and brilliance within
        // [0.6, 1.2589]; inside those limits the acting gain equals the setting.
        const Case presence[] = { { 1.0, 1.0 }, { 0.5, 0.89 }, { 0.89, 0.89 }, { 1.2, 1.2 }, { 2.0, 1.5 } };
        const Case brilliance[] = { { 1.0, 1.0 }, { 0.3, 0.6 }, { 1.1, 1.1 }, { 2.0, 1.2589 } };

        const auto returnWith = [] (double presenceGain, double brillianceGain, std::size_t band)
        {
            Harness h;
            h.inputs.presenceGain = presenceGain;
            h.inputs.brillianceGain = brillianceGain;
            // A new setting glides there; the pulse comes once it has arrived.
            for (int n = 0; n < PresenceBrilliance::toneMove; ++n)
                h.run();
            return h.returnOfPulse (band, 0.05).left;
        };

        const auto presenceUnity = returnWith (1.0, 1.0, presenceBand);
        const auto highUnity = returnWith (1.0, 1.0, highBand);
        const auto brillianceUnity = returnWith (1.0, 1.0, brillianceBand);
        const auto midUnity = returnWith (1.0, 1.0, midBand);
        EXPECT_NE (presenceUnity, 0.0);

        for (const auto& c : presence)
        {
            // Presence scales the high band by the same factor as the presence band, while the
            // mid-band return stays bit-identical.
            EXPECT_NEAR (returnWith (c.setting, 1.0, presenceBand) / presenceUnity, c.acting, 1e-12) << c.setting;
            EXPECT_NEAR (returnWith (c.setting, 1.0, highBand) / highUnity, c.acting, 1e-12) << c.setting;
            EXPECT_EQ (returnWith (c.setting, 1.0, midBand), midUnity) << c.setting;
        }
        for (const auto& c : brilliance)
        {
            EXPECT_NEAR (returnWith (1.0, c.setting, brillianceBand) / brillianceUnity, c.acting, 1e-12) << c.setting;
            EXPECT_EQ (returnWith (1.0, c.setting, presenceBand), presenceUnity) << c.setting;
            EXPECT_EQ (returnWith (1.0, c.setting, midBand), midUnity) << c.setting;
        }

        // The weights of the mix, through each band's line make-up.
        const auto d = PresenceBrilliance::bandDriveGainFor (0.4);
        EXPECT_NEAR (presenceUnity, 1.113 * 0.31 * 0.05 * 1.6 * 1.19 * d, 1e-15);
        EXPECT_NEAR (highUnity, 1.113 * 0.2818 * 0.05 * 1.6 * 1.05 * d, 1e-15);
        EXPECT_NEAR (brillianceUnity, 1.113 * 0.2818 * 0.05 * 0.89 * 1.6 * 0.89 * d, 1e-15);
    }

    TEST (PresenceBrilliance, Codec2LiftsTheBrillianceBandInDetectorLineAndMix)
    {
        const auto returnWith = [] (int codecIndex, std::size_t band)
        {
            Harness h;
            h.signals.codecIndex = codecIndex;
            return h.returnOfPulse (band, 0.05).left;
        };

        // Only codec index 2 changes the brilliance return; indices 1 and 3 give exactly the
        // index-0 result.
        for (const auto other : { 0, 1, 3 })
            EXPECT_EQ (returnWith (other, brillianceBand), returnWith (0, brillianceBand));
        // The lift is the product of two factors, 1.41254 x 1.1885041. The high band stays exactly
        // as at index 0.
        EXPECT_NEAR (returnWith (2, brillianceBand) / returnWith (0, brillianceBand), 1.41254 * 1.1885041, 1e-6);
        EXPECT_EQ (returnWith (2, highBand), returnWith (0, highBand));
    }

    TEST (PresenceBrilliance, HighsSteerTheTopBandsWithinTheirLimits)
    {
        struct Case
        {
            double highs, bandFactor, mixFactor;
        };
        // hs = highs limited to [0.5, 1.12202] on bands 4 and 5; hb = highs limited to [1, 1.12202]
        // on the brilliance mix.
        const Case cases[] = { { 1.0, 1.0, 1.0 }, { 0.3, 0.5, 1.0 }, { 0.8, 0.8, 1.0 }, { 1.1, 1.1, 1.1 }, { 2.0, 1.12202, 1.12202 } };

        const auto returnWith = [] (double highs, std::size_t band)
        {
            Harness h;
            h.signals.highsFactor = highs;
            return h.returnOfPulse (band, 0.05).left;
        };
        const auto highUnity = returnWith (1.0, highBand);
        const auto brillianceUnity = returnWith (1.0, brillianceBand);

        for (const auto& c : cases)
        {
            EXPECT_NEAR (returnWith (c.highs, highBand) / highUnity, c.bandFactor, 1e-12) << c.highs;
            EXPECT_NEAR (returnWith (c.highs, brillianceBand) / brillianceUnity, c.bandFactor * c.mixFactor, 1e-12) << c.highs;
            EXPECT_EQ (returnWith (c.highs, presenceBand), returnWith (1.0, presenceBand));
        }
    }

    TEST (PresenceBrilliance, ALoudUpperBandIsCompressedAndInitialiseEmptiesTheReturn)
    {
        Harness h;
        double smallest = 1.0;
        for (int n = 0; n < 4800; ++n)
        {
            h.signals.secondSplit = {};
            // Four-sample bursts of 8.0 every 200 samples, on the left presence channel only; the
            // mid band is never driven.
            h.signals.secondSplit[presenceBand] = { n % 200 < 4 ? 8.0 : 0.0, 0.0 };
            h.run();
            smallest = std::min (smallest, h.signals.presenceCompressorGain.left);
        }
        EXPECT_LT (smallest, 0.8);
        EXPECT_LT (h.signals.presenceCompressorGain.right, 1.0); // the right side follows through the coupling
        EXPECT_EQ (h.signals.midCompressorGain.left, 1.0);

        // After initialise, one silent sample must give zero both in the return and in its delayed
        // feedback copy, even though loud input has just passed.
        h.stage.initialise();
        h.signals.secondSplit = {};
        h.run();
        EXPECT_EQ (h.feedback.presenceBrilliance.enhanceReturnDelayed.left, 0.0);
        EXPECT_EQ (h.signals.enhanceReturn.left, 0.0);
    }
} // namespace
} // namespace tessaline
