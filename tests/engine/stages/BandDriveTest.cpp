#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/blocks/utilities/CheckedCube.h"
#include "engine/stages/BandDrive.h"
#include "engine/stages/StageTestSupport.h"
#include "engine/stages/SteadyToneSupport.h"

namespace tessaline
{
namespace
{
    constexpr double band1Drive = 0.562341 * 5.62341; // driveF with driveGain 1, startupRamp 1, no density drive
    constexpr double pGain = 0.7719 * 1.12202 * 2.05;   // from the clipped band to P, without overload
    constexpr double clipInputWeight = 0.8413;

    struct Harness : test::StageHarness<BandDrive>
    {
        Harness()
        {
            signals.startupRamp = 1.0;
            signals.lowsRamped = 1.0;
            signals.densityControl = 0.15;
            inputs.driveGain = 1.0;
            inputs.tessalineBass = 0.0;
            inputs.gateToZero = 0.0;
        }

        /** Band 1 set so that the clipper's input (0.8413 x lo) is `level`. */
        void setClipperInput (double left, double right)
        {
            signals.q[0] = { left / (clipInputWeight * band1Drive), right / (clipInputWeight * band1Drive) };
        }

        void run()
        {
            step();
            endOfSample (noise.bandClipperDither, noise.overloadDither);
            nextSample();
        }
    };

    TEST (BandDrive, HighsFactorByCodec)
    {
        struct Case
        {
            double h, codec, factor;
        };
        const Case cases[] = {
            { 1.413, 0.0, 1.413 },                // no codec: h unchanged
            { 1.413, 1.0, 0.891251 * 1.413 },     // +3 dB with a codec: 1.259
            { 0.5, 2.0, 1.12202 * 0.5 },          // below the knee: lifted by 1 dB
            { 0.95, 3.0, 0.95 },
            { 1.05, 1.0, 1.0 },                   // between the knee and the ceiling: limited to 1
            { 0.0, 1.0, 0.0 },
            { 2.0, 0.5, 2.0 },                    // 0.5 counts as no codec
        };
        for (const auto& c : cases)
            EXPECT_DOUBLE_EQ (BandDrive::highsFactorFor (c.h, c.codec), c.factor) << c.h << " " << c.codec;
        EXPECT_NEAR (BandDrive::highsFactorFor (1.413, 1.0), 1.259, 0.001);

        Harness h;
        h.signals.startupRamp = 0.5;
        h.inputs.highsGain = 1.413;
        h.run();
        EXPECT_DOUBLE_EQ (h.signals.highsFactor, 0.5 * 1.413);
    }

    TEST (BandDrive, DriveSumFromDriveAndDensity)
    {
        struct Case
        {
            double density, driveGain, startupRamp, driveSum;
        };
        // dT = density + 0.85 limited to [1, 6]; driveSum = 5.62341 drive ramp + max (0, dT^3 - 1.2).
        const Case cases[] = { { 0.15, 1.0, 1.0, 5.62341 }, { 0.0, 2.0, 0.5, 5.62341 }, { 1.15, 0.0, 1.0, 6.8 },
                               { 10.0, 1.0, 0.0, 214.8 }, { 0.2, 0.0, 1.0, 0.0 } };
        for (const auto& c : cases)
        {
            Harness h;
            h.signals.densityControl = c.density;
            h.inputs.driveGain = c.driveGain;
            h.signals.startupRamp = c.startupRamp;
            h.run();
            EXPECT_NEAR (h.signals.driveSum, c.driveSum, 1e-12) << c.density;
        }

        // Band 1 takes its level control's gain and 0.562341 driveSum times Lows limited to [1, 1.5].
        Harness h;
        h.signals.q[0] = { 0.1, -0.2 };
        h.signals.gainReduction[0] = { 0.25, 1.5 };
        h.signals.lowsRamped = 2.0;
        h.run();
        EXPECT_EQ (h.signals.bandGain1.left, 0.75);
        EXPECT_EQ (h.signals.bandGain1.right, 0.0);
        EXPECT_DOUBLE_EQ (h.signals.drivenQ1.left, 0.1 * 0.75 * 0.562341 * 5.62341 * 1.5);
        EXPECT_EQ (h.signals.drivenQ1.right, 0.0);
    }

    // A setting held from the first sample acts exactly from it (the cases above); a new one glides
    // there: Drive evenly in decibels over 500 ms, Highs in a straight line over 20 ms.
    TEST (BandDrive, DriveAndHighsGlideToANewSetting)
    {
        Harness h;
        h.inputs.highsGain = 1.0;
        h.run();
        h.inputs.driveGain = 100.0;
        h.inputs.highsGain = 2.0;
        for (int k = 1; k <= BandDrive::driveMove; ++k)
        {
            h.run();
            ASSERT_NEAR (h.signals.driveSum, 5.62341 * std::pow (100.0, (double) k / BandDrive::driveMove), 1e-9 * h.signals.driveSum) << k;
            ASSERT_NEAR (h.signals.highsFactor, std::min (2.0, 1.0 + (double) k / BandDrive::highsMove), 1e-12) << k;
        }
        EXPECT_EQ (h.signals.driveSum, 5.62341 * 100.0);
        EXPECT_EQ (h.signals.highsFactor, 2.0);
    }

    TEST (BandDrive, TheDensityTermIsTheCubeLessItsOffset)
    {
        // Over the density drives above the cube's offset, wherever the exact cube's rounding is
        // certain the term is that cube less 1.2, within the two roundings of a plain cube (1e-15
        // of the cube).
        Harness h;
        h.inputs.driveGain = 0.0;
        int compared = 0;
        for (int i = 0; i <= 4000; ++i)
        {
            const auto density = 0.25 + 4.9 * i / 4000.0 + 1e-7 * std::sin (i);
            h.signals.densityControl = density;
            h.run();

            double cube;
            if (! cubeRoundedOnce (density + 0.85, cube))
                continue;
            ++compared;
            ASSERT_NEAR (h.signals.driveSum, cube - 1.2, 1e-15 * cube) << density;
        }
        EXPECT_GT (compared, 3500);
    }

    TEST (BandDrive, ALowBandBelowTheClipLevelPassesUnchanged226SamplesLate)
    {
        Harness h;
        std::vector<StereoPair> p;
        for (int n = 0; n < 2000; ++n)
        {
            h.setClipperInput (n >= 100 ? 2.0 : 0.0, n >= 100 ? -1.0 : 0.0);
            h.run();
            p.push_back (h.signals.p);
        }
        // Before the band arrives only the dither's trace is there (0.000316 before the low-passes,
        // and the clip level still rising from 0 after construction).
        for (int n = 0; n < 100 + 226; ++n)
            ASSERT_LT (std::abs (p[(std::size_t) n].left), 1e-4) << n;
        // The dither's own excess, fed back, divides the input by 1 + D with D below 0.01.
        EXPECT_NEAR (p[100 + 226].left, pGain * 2.0, pGain * 2.0 * 0.01);
        EXPECT_NEAR (p[1999].left, pGain * 2.0, pGain * 2.0 * 0.01);
        EXPECT_NEAR (p[1999].right, pGain * -1.0, pGain * 0.01);
        EXPECT_LT (h.stage.state.excessFeedback.left, 0.01);
    }

    TEST (BandDrive, TheLevelControlBandsReturn226SamplesAfterTheyWereFormed)
    {
        // Values handed back at the end of sample -1 (the feedback before the first step) appear in P
        // in sample 225.
        Harness h;
        std::vector<double> p;
        for (int n = 0; n < 400; ++n)
        {
            h.feedback.levelControlBands = {};
            if (n == 0)
                h.feedback.levelControlBands = { StereoPair { 0.2, 0.0 }, StereoPair { 0.4, 0.0 }, StereoPair { 0.6, 0.0 } };
            h.run();
            p.push_back (h.signals.p.left);
        }
        const auto head = 0.5 * (0.7 * 0.2 + 0.425 * 0.4 + 0.38 * 0.6);
        for (int n = 0; n < 400; ++n)
        {
            if (n == 225)
                EXPECT_NEAR (p[(std::size_t) n], head * 1.12202 * 2.05, 1e-4);
            else
                ASSERT_LT (std::abs (p[(std::size_t) n]), 1e-4) << n;
        }

        // Gate to Zero lifts P by 1.1885.
        Harness lifted;
        lifted.inputs.gateToZero = 1.0;
        for (int n = 0; n < 226; ++n)
        {
            lifted.feedback.levelControlBands = {};
            if (n == 0)
                lifted.feedback.levelControlBands = { StereoPair { 0.2, 0.0 }, StereoPair { 0.4, 0.0 }, StereoPair { 0.6, 0.0 } };
            lifted.run();
        }
        EXPECT_NEAR (lifted.signals.p.left, head * 1.12202 * 1.1885 * 2.05, 1e-4);
    }

    TEST (BandDrive, ALowBandAboveTheClipLevelIsHeldNearItAndFeedsBackItsExcess)
    {
        // Without Tessaline Bass the clip level is the 150 Hz low-pass of 2.492: a 40 Hz tone of
        // amplitude 5 leaves the clipper near that level, and the excess it removed lowers its input.
        for (const auto tessalineBass : { 0.0, 1.0 })
        {
            Harness h;
            h.inputs.tessalineBass = tessalineBass;
            double peak = 0.0;
            for (int n = 0; n < 48000; ++n)
            {
                const auto x = test::toneSample (40.0, n, 5.0);
                h.setClipperInput (x, x);
                h.run();
                if (n > 24000)
                    peak = std::max (peak, std::abs (h.signals.p.left) / pGain);
            }
            EXPECT_LT (peak, 2.492 * 1.25) << tessalineBass; // the excess is removed only below 90 Hz
            EXPECT_GT (peak, 1.0) << tessalineBass;
            EXPECT_GT (h.stage.state.excessFeedback.left, 0.1) << tessalineBass;
            EXPECT_EQ (h.stage.state.excessFeedback.left, h.stage.state.excessFeedback.right);
        }
    }

    TEST (BandDrive, AHotRecombinedLowBandRaisesTheOverloadFollowerAndLowersP)
    {
        Harness h;
        for (int n = 0; n < 48000; ++n)
        {
            const auto o = test::toneSample (60.0, n, 0.5);
            h.feedback.lowBandCompressors.scaledRecombinedPair = { o, o };
            h.setClipperInput (1.0, 1.0);
            h.run();
        }
        EXPECT_GT (h.stage.state.lowOverload, 0.0);
        EXPECT_GT (h.stage.state.bassOverload, 0.001);
        EXPECT_NEAR (h.signals.p.left, pGain * 1.0 / (1.0 + h.stage.state.excessFeedback.left) / (1.0 + 200.0 * h.stage.state.bassOverload), 1e-3);

        // Silence lets it fall back, slowly.
        double highest = 0.0;
        for (int n = 0; n < 10 * 48000; ++n)
        {
            h.feedback.lowBandCompressors.scaledRecombinedPair = {};
            h.run();
            highest = std::max (highest, h.stage.state.bassOverload);
        }
        EXPECT_LT (h.stage.state.bassOverload, highest);
    }

    TEST (BandDrive, InitialiseEmptiesTheLinesAndDrawsTheDithersEverySample)
    {
        Harness h;
        for (int n = 0; n < 500; ++n)
        {
            h.setClipperInput (1.0, 1.0);
            h.run();
        }
        const auto ditherState = h.noise.bandClipperDither.state;
        h.stage.initialise();
        EXPECT_EQ (h.stage.state.clipLevelInput, 0.0);
        EXPECT_EQ (h.stage.state.upperBandLine.oldest().lane0(), 0.0);
        h.run();
        EXPECT_NE (h.noise.bandClipperDither.state, ditherState);
        EXPECT_LT (std::abs (h.signals.p.left), 1e-3); // the low-passed excess of the emptied lines, nothing of the band
        EXPECT_EQ (h.stage.state.clipLevelInput, 2.492);
    }
} // namespace
} // namespace tessaline
