/*
 * Exercises BandLevelControl through its two per-sample calls, gainStep and detectorUpdate, and
 * through the switching gains that levelControl works out ahead of time. The threshold tests sweep
 * grids of gains or mix levels and check that comparing a raw gain against a stored gain gives the
 * same verdict as the rule in decibels. Grid points within rounding of a switching point are
 * skipped. The behavioural tests run many samples and read the public state and gainStepResults.
 * Where both calls are used, gainStep comes first in each sample and detectorUpdate second, and
 * quietBand supplies the detector inputs.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/blocks/dynamics/BandLevelControl.h"
#include "engine/blocks/dynamics/BandLevelControlConstants.h"
#include "engine/ToneSupport.h"

namespace tessaline
{
namespace
{
    /** The detector inputs of a band in the chain, with a silent band signal. */
    BandLevelControl::DetectorInputs quietBand (double bandGate, double gateToZero = 0.0)
    {
        // Band, holdValue, crossBandReference, gateModulation and ownGain keep their defaults
        // here; the loud-band test sets them on the returned inputs.
        BandLevelControl::DetectorInputs in;
        in.levelReference = { 0.446684, 0.446684 };
        in.bandRate = 0.35;
        in.bandHoldRate = 0.45 * 0.00045;
        in.holdCountRate = 0.00025;
        in.bandWeight = 0.09;
        // A gateToZero above 0.5 counts as on and moves the floor from -20 dB to 0 dB, the same
        // 0.5 split that the gate test uses.
        in.floorDb = gateToZero > 0.5 ? 0.0 : -20.0;
        in.gateToZero = gateToZero;
        in.levelWeight = 1.0;
        in.bandGate = bandGate;
        in.density = 0.13;
        return in;
    }

    // The own gain is weighed against the floor by gain instead of by decibels: the same answer for
    // every gain but those within a rounding of the margins.
    TEST (BandLevelControl, FloorGainsStandAtTheMarginsAroundTheFloor)
    {
        // Both floors are checked, so the stored gains must follow each setFor call rather than
        // keep the first floor.
        for (const auto floorDb : { -20.0, 0.0 })
        {
            levelControl::FloorGains gains;
            gains.setFor (floorDb);
            for (int i = 0; i <= 4000; ++i)
            {
                // Gains run from 0 to 1 in steps of 1/4000; at gain 0 log10 gives minus infinity,
                // which still counts as below the margin on both sides of the check.
                const auto gain = i / 4000.0;
                const auto gapDb = 20.0 * std::log10 (gain) - floorDb;
                // Skips gains whose gap is within 1e-9 dB of 0.1 dB either way, where the gain and
                // decibel comparisons may round differently.
                if (std::fabs (std::fabs (gapDb) - 0.1) < 1e-9)
                    continue;
                EXPECT_EQ (gain < gains.below, gapDb < levelControl::belowMargin) << floorDb << " " << gain;
                EXPECT_EQ (gain > gains.above, gapDb > levelControl::hangMargin) << floorDb << " " << gain;
            }
            EXPECT_NEAR (20.0 * std::log10 (gains.below), floorDb - 0.1, 1e-12);
            EXPECT_NEAR (20.0 * std::log10 (gains.above), floorDb + 0.1, 1e-12);
        }
    }

    // The excess switches told from the mix levels agree with the decibels' rule for every pair of
    // levels but those within a rounding of a switching point.
    TEST (BandLevelControl, ExcessSwitchLevelsAgreeWithTheDecibels)
    {
        using namespace levelControl;
        // Level in decibels above unity; a mix at or below 1 counts as 0 dB.
        const auto dbAbove = [] (double mix) { return mix > 1.0 ? 20.0 * std::log10 (mix) : 0.0; };
        const auto& levels = averageExcessLevels;
        for (int i = 0; i <= 600; ++i)
            for (int j = 0; j <= 600; ++j)
            {
                // Each channel sweeps 0.9 to 1.2 in steps of 0.0005, giving 601 by 601 pairs.
                const auto mix0 = 0.9 + i * 0.0005, mix1 = 0.9 + j * 0.0005;
                const auto average = averageShare * (std::max (dbAbove (mix0) - excessOffset, excessFloor) + std::max (dbAbove (mix1) - excessOffset, excessFloor));
                if (std::fabs (average - excessSwitchLevel) < 1e-9)
                    continue;
                const auto above0 = mix0 > levels.aboveFloor, above1 = mix1 > levels.aboveFloor;
                // If both channels pass aboveFloor, the product of the mixes is compared with
                // pair, since adding decibels is multiplying gains. If only one passes, that mix
                // alone is compared with single. If neither passes, the switch stays off.
                const auto fromLevels = above0 && above1 ? mix0 * mix1 > levels.pair : above0 ? mix0 > levels.single : above1 && mix1 > levels.single;
                ASSERT_EQ (fromLevels, average > excessSwitchLevel) << mix0 << " " << mix1;
            }

        // Each channel's switch and drive: a mix above a range's upper gain passes, one at or below its
        // lower gain does not, for every density scale the range holds; the range follows the scale.
        ExcessSwitchGains gains;
        // Both ends of the allowed range are included, with scales close together near 0.7, so
        // setFor must choose a range holding each of them.
        for (const auto densityScale : { densityScaleMinimum, 0.7, 0.70069, 0.9999, densityScaleMaximum })
        {
            gains.setFor (densityScale);
            ASSERT_TRUE (gains.lowestScale <= densityScale && densityScale <= gains.highestScale);
            // Each range is checked at its two ends and at the requested scale, so one set of
            // gains must hold for every scale the range covers.
            for (const auto scale : { gains.lowestScale, densityScale, gains.highestScale })
                for (int i = 0; i <= 20000; ++i)
                {
                    // Mix sweeps 0.5 to 10.5 in steps of 0.0005.
                    const auto mix = 0.5 + i * 0.0005;
                    const auto excess = std::max (dbAbove (mix) * scale - excessLevelOffset, excessSwitchFloor);
                    const struct
                    {
                        double level, above, notAtOrBelow;
                    } switches[] { { excessSwitchLevel, gains.switchesAbove, gains.switchesNotAtOrBelow },
                                   { driveScaleSwitch, gains.drivesAbove, gains.drivesNotAtOrBelow } };
                    for (const auto& s : switches)
                        if (std::fabs (excess - s.level) > 1e-9)
                        {
                            // The checks are one-sided: a mix between notAtOrBelow and above may
                            // switch either way, which is the uncertainty the range leaves.
                            if (mix > s.above)
                            {
                                ASSERT_TRUE (excess > s.level) << scale << " " << mix;
                            }
                            if (! (mix > s.notAtOrBelow))
                            {
                                ASSERT_FALSE (excess > s.level) << scale << " " << mix;
                            }
                        }
                }
        }
    }

    TEST (BandLevelControl, FromResetTheReductionSettlesAtItsFloor)
    {
        // Only gainStep is driven, with the gate open and gateToZero off. After 48000 samples both
        // channels' reduction has settled to its floor, with no increment and no activity left.
        BandLevelControl control;
        BandLevelControl::GainStepOutput out;
        for (int n = 0; n < 48000; ++n)
            out = control.gainStep (0.5, 0.0, 1.0, 0.13);

        EXPECT_NEAR (out.gainReduction[0], 6.8e-07, 1e-12);
        EXPECT_NEAR (out.gainReduction[1], 6.8e-07, 1e-12);
        EXPECT_EQ (control.gainStepResults.increment[0], 0.0);
        EXPECT_EQ (out.activity[0], 0.0);
    }

    TEST (BandLevelControl, GateGainIsFixedWithGateToZeroAndFollowsTheGateOtherwise)
    {
        struct Case
        {
            double gateToZero, bandGate, density, expectedAfterTenSeconds;
        };
        const Case cases[] = {
            { 1.0, 0.0, 0.13, 0.63 },
            { 1.0, 1.0, 0.13, 0.63 },
            { 0.0, 1.0, 0.13, 0.95 },              // target 1, less the 0.05 offset
            { 0.0, 0.0, 0.5, 1.1889 * 0.5 - 0.05 }, // target from the density
            { 0.0, 0.0, 1.0, 0.33548 - 0.05 },      // the lowest target
        };
        for (const auto& c : cases)
        {
            BandLevelControl control;
            // The hold tracker is forced to 1 on the left and 0.5 on the right, so the right
            // channel's activity should end at half the left's.
            control.state.holdTracker = { 1.0, 0.5 };
            BandLevelControl::GainStepOutput out;
            for (int n = 0; n < 480000; ++n)
            {
                control.state.holdTracker = { 1.0, 0.5 }; // as if the detector held it there
                out = control.gainStep (0.5, c.gateToZero, c.bandGate, c.density);
                if (c.gateToZero > 0.5)
                {
                    // With gateToZero on, the activity is fixed at 0.63 from the first sample
                    // rather than reached by smoothing.
                    ASSERT_EQ (out.activity[0], 0.63);
                }
                control.state.gateFollowerMemory = control.gainStepResults.gateFollower;
            }
            EXPECT_NEAR (out.activity[0], c.expectedAfterTenSeconds, 0.01) << c.gateToZero << " " << c.bandGate << " " << c.density;
            EXPECT_NEAR (out.activity[1], 0.5 * c.expectedAfterTenSeconds, 0.005);
        }

        // The 0.08 Hz follower: about 63 % of the way after one time constant (2 s).
        BandLevelControl control;
        // 95493 samples is one time constant of a 0.08 Hz follower at 48 kHz: 1 / (2 pi 0.08) is
        // about 1.989 s, and times 48000 that is about 95493.
        for (int n = 0; n < 95493; ++n)
            control.gainStep (0.5, 0.0, 1.0, 0.13);
        EXPECT_NEAR (control.gainStepResults.gateFollower, 1.0 - std::exp (-1.0), 0.01);
    }

    TEST (BandLevelControl, HangCounterClimbsWhileTheGateIsClosedAndDropsWhenItOpens)
    {
        BandLevelControl control;
        const auto closed = quietBand (0.0);

        int samples = 0;
        // Counts closed-gate samples until the counter first passes 0.9; the next closed sample
        // must scale it by 0.8 rather than let it climb on.
        while (control.state.hangCounter < 0.9)
        {
            control.gainStep (0.5, 0.0, 0.0, 0.13);
            control.detectorUpdate (closed);
            ++samples;
        }
        EXPECT_EQ (samples, 331593);

        const auto top = control.state.hangCounter;
        control.gainStep (0.5, 0.0, 0.0, 0.13);
        control.detectorUpdate (closed);
        EXPECT_DOUBLE_EQ (control.state.hangCounter, 0.8 * top);

        // Starting from that drop, the counter climbs back past 0.9 in about 148275 samples, so
        // under a constant closed gate it cycles instead of holding.
        int period = 1;
        while (control.state.hangCounter < 0.9)
        {
            control.gainStep (0.5, 0.0, 0.0, 0.13);
            control.detectorUpdate (closed);
            ++period;
        }
        EXPECT_NEAR (period, 148275, 2);

        // An open gate drops it by the fraction 0.2 per sample.
        const auto before = control.state.hangCounter;
        control.gainStep (0.5, 0.0, 1.0, 0.13);
        control.detectorUpdate (quietBand (1.0));
        EXPECT_DOUBLE_EQ (control.state.hangCounter, 0.8 * before);
    }

    TEST (BandLevelControl, ASilentBandKeepsItsFollowersAtRest)
    {
        // Two seconds of a silent band with the gate and gateToZero on must leave the followers at
        // their 1e-5 floor, the excess tracker at zero, the hold tracker near zero and the drive
        // scale at 1.
        BandLevelControl control;
        for (int n = 0; n < 96000; ++n)
        {
            control.gainStep (0.5, 1.0, 1.0, 0.13);
            control.detectorUpdate (quietBand (1.0, 1.0));
        }
        EXPECT_NEAR (control.state.posFollower[0], 1e-05, 1e-12);
        EXPECT_NEAR (control.state.negFollower[1], 1e-05, 1e-12);
        EXPECT_EQ (control.state.excessTracker[0], 0.0);
        EXPECT_LT (control.state.holdTracker[0], 1e-6);
        EXPECT_EQ (control.state.driveScale, 1.0);
        EXPECT_FALSE (control.state.aboveFlag[0]);
    }

    TEST (BandLevelControl, ALoudBandRaisesTheReductionUntilItGoesQuietAgain)
    {
        for (const auto gateToZero : { 0.0, 1.0 })
        {
            BandLevelControl control;
            BandLevelControl::GainStepOutput out;
            // The quietBand inputs, with a hold value and cross-band reference added, are reused
            // for every sample. Only band, gateModulation and ownGain are rewritten each time.
            auto in = quietBand (1.0, gateToZero);
            in.holdValue = 1.0;
            in.crossBandReference = { 0.05, 0.05 };

            const auto run = [&] (double amplitude, int samples)
            {
                for (int n = 0; n < samples; ++n)
                {
                    const auto x = test::toneSample (200.0, n, amplitude);
                    // gainStep runs before detectorUpdate, so ownGain comes from this sample's
                    // reduction, clamped at zero if the reduction exceeds 1.
                    out = control.gainStep (0.5, gateToZero, 1.0, 0.13);
                    in.band = { x, x };
                    // Alternates between 1 and 0 every 369 samples, a square wave with a period of
                    // 738 samples.
                    in.gateModulation = n % 738 < 369 ? 1.0 : 0.0; // a stand-in for the 65 Hz pulse
                    in.ownGain = std::max (0.0, 1.0 - out.gainReduction[0]);
                    control.detectorUpdate (in);
                }
            };

            // Two seconds of a 200 Hz tone at amplitude 2 on both channels; identical channels
            // must give identical reduction.
            run (2.0, 96000);
            EXPECT_GT (out.gainReduction[0], 0.05) << gateToZero;
            EXPECT_EQ (out.gainReduction[0], out.gainReduction[1]);
            const auto loud = out.gainReduction[0];

            // Ten seconds of silence must bring the reduction below three quarters of its loud
            // value and return the drive scale to 1.
            run (0.0, 480000);
            EXPECT_LT (out.gainReduction[0], 0.75 * loud) << gateToZero;
            EXPECT_EQ (control.state.driveScale, 1.0);
        }
    }
} // namespace
} // namespace tessaline
