#include <gtest/gtest.h>

#include <cmath>

#include "engine/blocks/dynamics/BandCompressor.h"
#include "engine/stages/SteadyToneSupport.h"

namespace tessaline
{
namespace
{
    using Pair = BandCompressor::Pair;

    constexpr BandCompressor::Settings midSettings { 1.1, 0.38, 200.0, 0.96, 0.0003, 0.74, false };
    constexpr BandCompressor::Settings lowSettings { 1.0, 0.423, 300.0, 0.65, 0.0003, 0.74, true };
    constexpr double quietReference = 1.5642; // sqrt (2.446684), the reference on silence

    BandCompressor::Detector detectorWith (double pulseRamp = 2.0)
    {
        return { { quietReference, quietReference }, pulseRamp, 0.15 };
    }

    /** One sample: process, then the end of the sample with the band itself as line input. */
    const BandCompressor::Result& run (BandCompressor& compressor, const Pair& band, const BandCompressor::Detector& detector)
    {
        compressor.process (band, detector);
        compressor.endOfSample (band, detector.reference);
        return compressor.result();
    }

    TEST (BandCompressor, OnSilenceTheGainIsOneAndTheLineDelaysByExactly80Samples)
    {
        BandCompressor compressor { midSettings };
        for (int n = 0; n < 48000; ++n)
            run (compressor, { 0.0, 0.0 }, detectorWith());

        // The half-wave followers sit at their floor, the band level at the reference.
        EXPECT_NEAR (compressor.state.upperFollower[0], 1e-5, 1e-9);
        EXPECT_NEAR (compressor.state.lowerFollower[1], 1e-5, 1e-9);
        EXPECT_NEAR (compressor.state.bandLevel[0], 0.38 * quietReference, 0.01);
        EXPECT_EQ (compressor.result().gain[0], 1.0);
        EXPECT_EQ (compressor.result().gain[1], 1.0);

        // A small pulse comes out 80 samples after it went into the line, unchanged.
        for (int n = 0; n < 200; ++n)
        {
            const Pair in { n == 10 ? 0.01 : 0.0, n == 10 ? -0.02 : 0.0 };
            const auto& r = run (compressor, in, detectorWith());
            EXPECT_EQ (r.output[0], n == 90 ? 0.01 : 0.0) << n;
            EXPECT_EQ (r.output[1], n == 90 ? -0.02 : 0.0) << n;
        }
    }

    TEST (BandCompressor, OnlyASampleAbove5_01187TimesTheBandLevelDrivesTheReduction)
    {
        BandCompressor settled { midSettings };
        for (int n = 0; n < 48000; ++n)
            run (settled, { 0.0, 0.0 }, detectorWith());

        // The over-ratio G = |y| / (5.01187 s) - 1, s being the band level after this sample's
        // update; the drive of a centred pair is 2 G, and the fast follower attacks once it exceeds
        // 0.1. Find the y that gives a wanted ratio to s (s moves only slightly with y).
        struct Case
        {
            double ratio;
            bool reduces;
        };
        const Case cases[] = { { 0.5, false }, { 0.999, false }, { 1.04, false }, { 1.06, true }, { 2.0, true } };

        for (const auto& c : cases)
        {
            double y = c.ratio * 5.01187 * settled.state.bandLevel[0];
            for (int i = 0; i < 8; ++i)
            {
                auto probe = settled;
                probe.process ({ y, y }, detectorWith());
                y = c.ratio * 5.01187 * probe.state.bandLevel[0];
            }
            auto probe = settled;
            probe.process ({ y, y }, detectorWith());
            EXPECT_EQ (probe.state.fastFollower[0] > 1e-3, c.reduces) << c.ratio;
            EXPECT_EQ (probe.state.fastFollower[1] > 1e-3, c.reduces) << c.ratio;
            if (c.reduces)
            {
                EXPECT_NEAR (probe.state.fastFollower[0], 0.96 * 2.0 * (c.ratio - 1.0), 1e-6) << c.ratio;
            }
        }
    }

    TEST (BandCompressor, ASteadyToneWellBelowTheOverRatioThresholdIsNotReduced)
    {
        // A steady sine keeps its peaks within 5.01187 times its smoothed level: no reduction once
        // the start-up attack has gone.
        for (const auto amplitude : { 0.05, 0.5, 2.0 })
        {
            BandCompressor compressor { midSettings };
            double smallestGain = 1.0;
            for (int n = 0; n < 4 * 48000; ++n)
            {
                const auto x = test::toneSample (300.0, n, amplitude);
                const auto& r = run (compressor, { x, x }, detectorWith());
                if (n > 3 * 48000)
                    smallestGain = std::min (smallestGain, r.gain[0]);
            }
            EXPECT_GT (smallestGain, 0.9999) << amplitude;
        }
    }

    TEST (BandCompressor, ATransientReducesTheGainAtOnceAndItsAudio80SamplesLater)
    {
        BandCompressor compressor { midSettings };
        std::array<double, 400> gain {}, output {};
        for (int n = 0; n < 48000 + 400; ++n)
        {
            const auto quiet = test::toneSample (500.0, n, 0.05);
            const auto burst = n >= 48000 && n < 48000 + 200 ? 8.0 : 0.0;
            const auto& r = run (compressor, { quiet + burst, quiet + burst }, detectorWith());
            if (n >= 48000)
            {
                gain[(std::size_t) (n - 48000)] = r.gain[0];
                output[(std::size_t) (n - 48000)] = r.output[0];
            }
        }

        // The detector reacts in the sample the burst arrives (through the 20 Hz smoothing of K)...
        EXPECT_LT (gain[0], 1.0);
        EXPECT_LT (gain[79], 0.9);

        // ... and by the time the burst's audio leaves the line 80 samples later it is well reduced.
        double peakBefore = 0.0, peakBurst = 0.0;
        for (std::size_t i = 0; i < 80; ++i)
            peakBefore = std::max (peakBefore, std::abs (output[i]));
        for (std::size_t i = 80; i < 280; ++i)
            peakBurst = std::max (peakBurst, std::abs (output[i]));
        EXPECT_LT (peakBefore, 0.0501);
        EXPECT_LT (peakBurst, 8.0 * 0.9);
        EXPECT_GT (peakBurst, 1.0);
    }

    TEST (BandCompressor, ALeftOnlyTransientReducesBothSidesMoreOnTheLeft)
    {
        BandCompressor compressor { midSettings };
        double smallestLeft = 1.0, smallestRight = 1.0;
        for (int n = 0; n < 24000 + 2400; ++n)
        {
            const auto quiet = test::toneSample (500.0, n, 0.05);
            const auto burst = n >= 24000 && n < 24000 + 480 ? 8.0 : 0.0;
            const auto& r = run (compressor, { quiet + burst, quiet }, detectorWith());
            if (n >= 24000)
            {
                smallestLeft = std::min (smallestLeft, r.gain[0]);
                smallestRight = std::min (smallestRight, r.gain[1]);
            }
        }
        EXPECT_LT (smallestRight, 0.999);
        EXPECT_LT (smallestLeft, smallestRight);
    }

    TEST (BandCompressor, ThePulseFlagSetsHowFastTheReductionIsReleased)
    {
        // With the ramp always above the pulse threshold the release runs ten times faster than
        // with it always below.
        const auto gainAfterRelease = [] (double pulseRamp)
        {
            BandCompressor compressor { midSettings };
            for (int n = 0; n < 24000 + 480 + 4800; ++n)
            {
                const auto burst = n >= 24000 && n < 24000 + 480 ? 8.0 : 0.0;
                run (compressor, { burst + 0.01, burst + 0.01 }, detectorWith (pulseRamp));
            }
            return compressor.result().gain[0];
        };

        const auto releasedFast = gainAfterRelease (4.0);
        const auto releasedSlowly = gainAfterRelease (0.0);
        EXPECT_GT (releasedFast, releasedSlowly);
        EXPECT_LT (releasedSlowly, 0.99);
    }

    TEST (BandCompressor, ThePulseLevelComesFromThePreviousOutputPeak)
    {
        BandCompressor compressor { midSettings };
        const auto detector = detectorWith();
        for (int n = 0; n < 100; ++n)
            run (compressor, { 0.3, -0.1 }, detector);

        const auto peakBefore = compressor.state.outputPeak;
        EXPECT_EQ (peakBefore, std::max (compressor.result().output[0], compressor.result().output[1]));
        EXPECT_GT (peakBefore, 0.0);

        compressor.process ({ 0.3, -0.1 }, detector);
        compressor.endOfSample ({ 0.3, -0.1 }, detector.reference);
        for (std::size_t c = 0; c < 2; ++c)
            EXPECT_EQ (compressor.state.pulseLevel[c], (0.38 * quietReference / compressor.state.bandLevel[c]) * peakBefore);
    }

    TEST (BandCompressor, TheLowBandInstancesWeighTheOverRatioByTheAsymmetry)
    {
        // A one-sided signal: the asymmetry-weighted numerator reduces it more than the plain one.
        auto weighted = lowSettings, plain = lowSettings;
        plain.asymmetryWeightedOverRatio = false;
        BandCompressor a { weighted }, b { plain };
        double smallestA = 1.0, smallestB = 1.0;
        for (int n = 0; n < 48000; ++n)
        {
            const auto x = n >= 24000 && n % 400 < 8 ? 10.0 : 0.2 * std::max (0.0, test::toneSample (60.0, n));
            smallestA = std::min (smallestA, run (a, { x, x }, detectorWith()).gain[0]);
            smallestB = std::min (smallestB, run (b, { x, x }, detectorWith()).gain[0]);
        }
        EXPECT_LT (smallestB, 1.0);
        EXPECT_LT (smallestA, smallestB);
    }

    TEST (BandCompressor, AResetClearsTheLineAndFollowersButNotTheSmoothers)
    {
        BandCompressor compressor { midSettings };
        for (int n = 0; n < 1000; ++n)
            run (compressor, { 1.0, 1.0 }, detectorWith());
        const auto smoothedAsymmetry = compressor.smoothers.asymmetry[0].state();

        compressor.reset();
        EXPECT_EQ (compressor.state.lookAheadLine.oldest()[0], 0.0);
        EXPECT_EQ (compressor.state.fastFollower[0], 0.0);
        EXPECT_EQ (compressor.state.outputPeak, 0.0);
        EXPECT_EQ (compressor.smoothers.asymmetry[0].state(), smoothedAsymmetry);
        EXPECT_NE (smoothedAsymmetry, 0.0);
    }
} // namespace
} // namespace tessaline
