#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>

#include "engine/blocks/utilities/CheckedMath.h"
#include "engine/stages/LevellerDisplay.h"
#include "engine/stages/LevellerWidth.h"
#include "engine/stages/LoudnessLeveller.h"
#include "StageTestSupport.h"
#include "engine/ToneSupport.h"

namespace tessaline
{
namespace
{    constexpr double sampleRate = 48000.0;
    constexpr int second = 48000;

    /** The leveller with the width analysis behind it, as the chain runs them: the width follower of
        one sample weights the side signal of the next. */
    struct Leveller
    {
        Leveller()
        {
            leveller.signals.rampedLufsDrive = 0.8;
            leveller.signals.levelTargetRatio = 0.316228 / 0.891251;
        }

        void run (int samples, const std::function<StereoPair (int)>& input)
        {
            for (int i = 0; i < samples; ++i, ++n)
            {
                leveller.signals.levellerInput = input (n);
                leveller.step();
                width.signals.levellerNormalisedPair = leveller.signals.levellerNormalisedPair;
                width.step();
                leveller.endOfSample (leveller.noise.levellerDither);
                width.endOfSample (leveller.feedback.levellerWidth);
                leveller.nextSample();
            }
        }

        double reduction() const { return leveller.signals.levellerReduction; }

        /** Lets the drive and trim smoothers, which fade in once after construction, settle in
            silence, then restarts the stage as a re-prepare would: trackers from 0, smoothers on. */
        Leveller& settled()
        {
            run (20 * second, [] (int) { return StereoPair {}; });
            leveller.stage.initialise();
            width.stage.initialise();
            leveller.feedback = {};
            return *this;
        }

        test::StageHarness<LoudnessLeveller> leveller;
        test::StageHarness<LevellerWidth> width;
        int n = 0;
    };

    StereoPair sine (int n, double amplitude, double frequency = 1000.0)
    {
        const auto x = test::toneSample (frequency, n, amplitude);
        return { x, x };
    }

    /** Reproducible noise, independent per channel, about -9 dBFS RMS at amplitude 1. */
    struct Noise
    {
        std::uint32_t state = 12345;
        double next()
        {
            state = state * 1664525u + 1013904223u;
            return (double) (state >> 8) / 8388608.0 - 1.0;
        }
        StereoPair operator() (double amplitude, bool stereo)
        {
            const auto l = amplitude * next();
            return { l, stereo ? amplitude * next() : l };
        }
    };

    TEST (LoudnessLeveller, QuietProgrammePassesWithTheStaticGainOfDriveTargetAndTrim)
    {
        // Well below any reduction the pair leaves as x 1.585 (+4 dB) x drive x target x 3.16228
        // x 0.3092 (the trim) x 3.2, the drive and trim smoothers settled; g is 1 / (1 + 0.52e-5).
        Leveller l;
        l.run (40 * second, [] (int n) { return sine (n, 0.01); });

        const auto expectedGain = 1.58489319246 * 0.8 * (l.leveller.signals.levelTargetRatio * 3.16228) * 0.3092 * 3.2;
        double peak = 0.0;
        for (int i = 0; i < 480; ++i)
        {
            l.run (1, [] (int n) { return sine (n, 0.01); });
            peak = std::max (peak, std::abs (l.leveller.signals.levelledPair.left));
        }
        EXPECT_NEAR (peak / 0.01, expectedGain, expectedGain * 1e-3);
        EXPECT_NEAR (l.reduction(), 0.52e-5, 1e-7);
    }

    TEST (LoudnessLeveller, ThePresenceEqualiserIsTheListedPeakingSection)
    {
        test::StageHarness<LoudnessLeveller> h;
        h.step();
        const auto& section = h.stage.state.presenceEqualiser.getSection();
        const std::array<double, 3> b { 1.0049064667251566, -1.5897792867305123, 0.7158582334183555 };
        const std::array<double, 3> a { 1.0, -1.5897792867305123, 0.7207647001435121 };
        for (size_t k = 0; k < 3; ++k)
        {
            EXPECT_NEAR (section.b[k], b[k], 1e-15) << k;
            EXPECT_NEAR (section.a[k], a[k], 1e-15) << k;
        }
    }

    TEST (LoudnessLeveller, TheTargetScalesTheOutputOneToOneAndIsNotSeenByTheDetector)
    {
        // Loud enough to be levelled: the output moves exactly with the target, the reduction not at all.
        Leveller low, high;
        low.leveller.signals.levelTargetRatio = 0.25;
        high.leveller.signals.levelTargetRatio = 1.0;
        Noise a, b;
        for (int i = 0; i < 10 * second; ++i)
        {
            low.run (1, [&] (int) { return a (0.8, true); });
            high.run (1, [&] (int) { return b (0.8, true); });
            ASSERT_EQ (low.reduction(), high.reduction()) << i;
            ASSERT_NEAR (low.leveller.signals.levelledPair.left, 0.25 * high.leveller.signals.levelledPair.left,
                         1e-12 * std::abs (high.leveller.signals.levelledPair.left) + 1e-300);
        }
        EXPECT_GT (low.reduction(), 0.1);
    }

    TEST (LoudnessLeveller, LufsDriveRaisesTheInputAndSoTheReductionAndHasAFloor)
    {
        struct Case
        {
            double drive;
            double expectedScale; // of the quiet programme, relative to drive 1
        };
        const Case cases[] = { { 1.0, 1.0 }, { 2.0, 2.0 }, { 0.0, 0.025 } };

        double reference = 0.0;
        for (const auto& c : cases)
        {
            Leveller l;
            l.leveller.signals.rampedLufsDrive = c.drive;
            l.run (30 * second, [] (int n) { return sine (n, 0.001); });
            const auto out = l.leveller.signals.levelledPair.left / l.leveller.signals.levellerInput.left;
            if (c.drive == 1.0)
                reference = out;
            EXPECT_NEAR (out / reference, c.expectedScale, 1e-3 * c.expectedScale) << c.drive;
        }

        // A louder drive brings loud programme into more reduction.
        double reductions[2] {};
        for (int k = 0; k < 2; ++k)
        {
            Leveller l;
            l.leveller.signals.rampedLufsDrive = k == 0 ? 0.5 : 1.0;
            Noise noise;
            l.run (30 * second, [&] (int) { return noise (0.5, true); });
            reductions[k] = l.reduction();
        }
        EXPECT_GT (reductions[1], reductions[0] + 0.1);
    }

    TEST (LoudnessLeveller, ItuComplianceLevelsMonoProgrammeLowerButLeavesWideStereoAlone)
    {
        struct Run
        {
            double stereoSpread, ituFactor, reduction;
        };
        const auto levelled = [] (double itu, bool stereo)
        {
            Leveller l;
            l.settled();
            l.leveller.inputs.ituCompliance = itu;
            Noise noise;
            l.run (20 * second, [&] (int) { return noise (0.6, stereo); });
            return Run { l.leveller.signals.stereoSpread, l.leveller.signals.ituFactor, l.reduction() };
        };

        const auto monoFull = levelled (1.0, false);
        const auto monoOff = levelled (0.0, false);
        const auto monoAbove = levelled (3.0, false); // acts as 1
        const auto stereoFull = levelled (1.0, true);
        const auto stereoOff = levelled (0.0, true);

        EXPECT_NEAR (monoFull.stereoSpread, 0.1, 1e-6);
        EXPECT_NEAR (monoFull.ituFactor, 1.0, 1e-9);
        EXPECT_NEAR (monoOff.ituFactor, std::pow (0.055, -0.125), 1e-9);
        EXPECT_EQ (monoAbove.reduction, monoFull.reduction);

        // Mono at full compliance is measured 1 / 0.735 (+2.7 dB) louder: more reduction.
        EXPECT_GT (monoFull.reduction, monoOff.reduction * 1.2);

        // Independent channels have (nearly) their full spread of 1: compliance changes next to nothing.
        EXPECT_GT (stereoFull.stereoSpread, 0.95);
        EXPECT_NEAR (stereoFull.reduction, stereoOff.reduction, 0.02 * stereoOff.reduction);
    }

    TEST (LoudnessLeveller, TheSixtySecondWindowSlowsTheTrackersAndLetsTheSlowestJoin)
    {
        const auto reductionsAt = [] (double window)
        {
            Leveller l;
            l.settled();
            l.leveller.inputs.sixtySecondWindow = window;
            Noise noise;
            std::array<double, 3> at {};
            l.run (second, [&] (int) { return noise (0.6, true); });
            at[0] = l.reduction();
            l.run (9 * second, [&] (int) { return noise (0.6, true); });
            at[1] = l.reduction();
            l.run (50 * second, [&] (int) { return noise (0.6, true); });
            at[2] = l.reduction();
            return at;
        };

        const auto off = reductionsAt (0.0);
        const auto on = reductionsAt (1.0);

        // Off: the 0.21 s and 0.42 s trackers have settled within the first second.
        EXPECT_GT (off[0], 0.9 * off[2]);
        // On: 3.5 s to 6.9 s trackers, and the 5.2 s one in the maximum.
        EXPECT_LT (on[0], 0.3 * on[2]);
        EXPECT_GT (on[1], 0.7 * on[2]);
        // Settled, the window's maximum holds the 2.6 s tracker's full value where the others are
        // weighted down: it ends no lower than without the window.
        EXPECT_GE (on[2], off[2] * 0.99);
    }

    TEST (LoudnessLeveller, ADropOfMoreThan10DbFreezesTheGainASmallOneLetsItRecover)
    {
        struct Case
        {
            double dropTo;
            bool frozen;
        };
        for (const auto c : { Case { 0.05, true }, Case { 0.45, false } })
        {
            Leveller l;
            l.settled();
            l.leveller.inputs.sixtySecondWindow = 0.0;
            Noise noise;
            l.run (20 * second, [&] (int) { return noise (0.6, true); });
            l.run (second / 2, [&] (int) { return noise (c.dropTo, true); });
            const auto afterHalfASecond = l.reduction();
            l.run (3 * second, [&] (int) { return noise (c.dropTo, true); });
            if (c.frozen)
            {
                EXPECT_EQ (l.reduction(), afterHalfASecond) << c.dropTo;
            }
            else
            {
                EXPECT_LT (l.reduction(), afterHalfASecond - 0.01) << c.dropTo; // still moving to the new level
            }
        }
    }

    TEST (LoudnessLeveller, SilenceLeavesSilenceAndTheTrackersAtTheirFloor)
    {
        // After loud programme the gain first stays frozen (the slow level lies far above the
        // present one) until the slow level has fallen, some 50 s; then the trackers decay.
        Leveller l;
        l.leveller.inputs.sixtySecondWindow = 0.0;
        Noise noise;
        l.run (5 * second, [&] (int) { return noise (0.6, true); });
        l.run (40 * second, [] (int) { return StereoPair {}; });
        EXPECT_GT (l.reduction(), 0.1);
        l.run (100 * second, [] (int) { return StereoPair {}; });
        EXPECT_LT (std::abs (l.leveller.signals.levelledPair.left), 1e-7); // the sub-sonic filter's tail, below -140 dB
        EXPECT_LT (l.reduction(), 1e-5);
        EXPECT_NEAR (l.leveller.stage.state.detectorEnvelope, 0.025, 0.0002);
        for (const auto t : l.leveller.stage.state.gainTracker)
            EXPECT_NEAR (t, 1e-5, 1e-6);
    }

    TEST (LoudnessLeveller, SilenceFromTheStartGivesExactSilence)
    {
        Leveller l;
        for (int i = 0; i < 5 * second; ++i)
        {
            l.run (1, [] (int) { return StereoPair {}; });
            ASSERT_EQ (l.leveller.signals.levelledPair.left, 0.0);
            ASSERT_EQ (l.leveller.signals.levelledPair.right, 0.0);
        }
        EXPECT_NEAR (l.leveller.stage.state.detectorEnvelope, 0.025, 0.0002);
    }

    TEST (LevellerDisplay, ShowsTheSpreadWeightedReductionWithASlowRiseAndASlowerFall)
    {
        struct Case
        {
            double reduction, spread, ituFactor, expectedDb;
        };
        const Case cases[] = {
            { 0.0, 0.5, 1.0, 0.0 },
            { 0.5, 1.5, 1.0, 20.0 * std::log10 (1.0 / 1.5) },          // wide: the whole reduction
            { 0.5, 0.2, 1.0, 20.0 * std::log10 (1.0 / 1.225) },        // narrow: weighted by 0.45 x ITU factor
            { 0.5, 0.05, 0.1, 20.0 * std::log10 (1.0 / 1.05) },        // weight limited below at 0.1
            { 30.0, 1.5, 1.0, -20.0 },                                 // limited to -20 dB
        };

        for (const auto& c : cases)
        {
            test::StageHarness<LevellerDisplay> h;
            h.runSample();
            EXPECT_EQ (h.signals.levellerReductionDb, 0.0);

            h.signals.levellerReduction = c.reduction;
            h.signals.stereoSpread = c.spread;
            h.signals.ituFactor = c.ituFactor;
            for (int n = 0; n < 3 * second; ++n)
                h.runSample();
            if (c.expectedDb < -0.1 && c.expectedDb > -19.0)
            {
                EXPECT_GT (h.signals.levellerReductionDb, c.expectedDb + 0.05); // still rising after 3 s
            }
            for (int n = 0; n < 60 * second; ++n)
                h.runSample();
            EXPECT_NEAR (h.signals.levellerReductionDb, c.expectedDb, 0.005) << c.reduction << ", " << c.spread;

            // The peak follower lets the reading fall over seconds, not at once.
            h.signals.levellerReduction = 0.0;
            for (int n = 0; n < second; ++n)
                h.runSample();
            if (c.expectedDb < -1.0)
            {
                EXPECT_LT (h.signals.levellerReductionDb, 0.0);
                EXPECT_GE (h.signals.levellerReductionDb, c.expectedDb);
            }
        }
    }

    TEST (LevellerWidth, AMonoPairDrivesTheWidthFollowerTowardsItsLimitAndHandsItBack)
    {
        test::StageHarness<LevellerWidth> h;
        ChainFeedback::FromLevellerWidth handBack;
        for (int n = 0; n < 20 * second; ++n)
        {
            const auto x = test::toneSample (1000.0, n, 5.0);
            h.signals.levellerNormalisedPair = { x, x };
            h.step();
            h.endOfSample (handBack);
            h.nextSample();
            ASSERT_EQ (handBack.widthFollower, h.stage.state.widthFollower);
        }
        // The ratio is limited to 2.5; the follower stops rising 0.1 below its target.
        EXPECT_NEAR (handBack.widthFollower, 2.4, 0.01);

        h.stage.initialise();
        EXPECT_EQ (h.stage.state.widthFollower, 0.0);
    }

    TEST (LevellerWidth, TracksMidAndSideAsTheScalarRuleDoesToTheLastBit)
    {
        // The rule one tracker at a time, as written before the two trackers shared a vector; in the
        // baseline form, whose arithmetic that is (the wide form fuses its products).
        const test::FormForScope baseline { false };
        const auto track = [] (double tracker, double x)
        { return tracker + 0.0009 * ((x - tracker > 0.1 ? x : 0.0) - tracker); };
        double mid = 0.0, side = 0.0, follower = 0.0, highest = 0.0;

        test::StageHarness<LevellerWidth> h;
        ChainFeedback::FromLevellerWidth handBack;
        Noise noise;
        for (int n = 0; n < 4 * second; ++n)
        {
            // Bursts of wide, narrow and mono pairs, with silences that let the trackers fall.
            const auto phase = n / 12000 % 4;
            auto pair = noise (phase == 3 ? 0.0 : 2.0 + 3.0 * phase, phase != 1);
            pair.right = phase == 2 ? -pair.right * 0.25 : pair.right;
            h.signals.levellerNormalisedPair = pair;
            h.step();
            h.endOfSample (handBack);
            h.nextSample();

            mid = track (mid, std::max (0.0, std::abs (pair.left + pair.right) - mid));
            side = track (side, std::max (0.0, std::abs (pair.left - pair.right) - side));
            const auto ratio = std::max (mid, 1.05e-07) / std::max (side, 1e-07);
            follower = track (follower, limitTo (std::max (ratio, 3.16e-07), 1.0, 2.5));
            ASSERT_EQ (h.stage.state.midSideTrackers.value[0], mid) << n;
            ASSERT_EQ (h.stage.state.midSideTrackers.value[1], side) << n;
            ASSERT_EQ (handBack.widthFollower, follower) << n;
            highest = std::max (highest, follower);
        }
        EXPECT_GT (highest, 2.0); // the mono bursts have driven it towards its limit
    }
} // namespace
} // namespace tessaline
