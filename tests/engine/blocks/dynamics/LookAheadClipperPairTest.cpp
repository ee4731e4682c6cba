/*
 * Checks the stereo look-ahead clipper against two one-channel clippers that get the same clip
 * level and dither. It compares the output and both stages' excesses bit for bit, including across
 * a non-finite sample in one channel. It also checks that clippedTo on a pair matches scalar
 * limitTo for every level from zero up, including subnormal, infinite and NaN levels.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/blocks/dynamics/LookAheadClipperPair.h"
#include "engine/blocks/utilities/NonFiniteStates.h"
#include "engine/ToneSupport.h"

namespace tessaline
{
namespace
{
    // Compares bit patterns, so NaN matches NaN and 0.0 differs from -0.0.
    bool sameBits (double a, double b)
    {
        return std::memcmp (&a, &b, sizeof a) == 0;
    }

    TEST (StereoLookAheadClipper, WithItsExcessesEachLaneIsTheOneChannelClipperBitForBit)
    {
        // Two different channels, loud enough for both stages to clip, a clip level that moves and
        // a dither that changes every sample; after a non-finite sample in one channel, the cleared
        // lane starts afresh while the other runs on.
        const auto design = StereoLookAheadClipperDesign::of (lookAheadClipperDesign);
        StereoLookAheadClipperLines pairLines;
        StereoLookAheadClipperFilters pairFilters;
        LookAheadClipperLines leftLines, rightLines;
        LookAheadClipperFilters leftFilters, rightFilters;

        for (int n = 0; n < 20000; ++n)
        {
            auto left = test::toneSample (55.0, n, 3.0) + test::toneSample (3000.0, n, 0.4);
            // For the first 2000 of every 4000 samples the right channel copies the left, so the
            // lanes alternate between equal and different.
            const auto right = n % 4000 < 2000 ? left : test::toneSample (80.0, n, 1.5);
            const auto level = 1.0 + 0.5 * std::sin (n * 0.001);
            const auto dither = std::sin (n * 1.7);
            // Clearing the pair's lines resets both of its lanes, so both one-channel clippers'
            // lines are cleared as well.
            if (n == 15000)
            {
                left = std::nan ("");
                pairLines = {};
                leftLines = {};
                rightLines = {};
            }

            const auto lanes = runStereoLookAheadClipperWithExcesses (pairLines, pairFilters, LanePair::of (left, right), level, dither, design);
            const auto l = runLookAheadClipper (leftLines, leftFilters, left, level, dither);
            const auto r = runLookAheadClipper (rightLines, rightFilters, right, level, dither);
            // Filters that hold non-finite values are cleared. Only the left one-channel clipper
            // took the NaN, so the right one's filters run on untouched. This sample is not
            // compared.
            if (n == 15000)
            {
                clearNonFiniteStates (pairFilters.stageOneLowPass, pairFilters.stageTwoLowPass);
                leftFilters.stageOneLowPass.clearIfNotFinite();
                leftFilters.stageTwoLowPass.clearIfNotFinite();
                continue;
            }

            ASSERT_TRUE (sameBits (lanes.output.lane0(), l.output)) << n;
            ASSERT_TRUE (sameBits (lanes.output.lane1(), r.output)) << n;
            ASSERT_TRUE (sameBits (lanes.stageOneExcess.lane0(), l.stageOneExcess)) << n;
            ASSERT_TRUE (sameBits (lanes.stageOneExcess.lane1(), r.stageOneExcess)) << n;
            ASSERT_TRUE (sameBits (lanes.stageTwoExcess.lane0(), l.stageTwoExcess)) << n;
            ASSERT_TRUE (sameBits (lanes.stageTwoExcess.lane1(), r.stageTwoExcess)) << n;
        }
    }
    TEST (StereoLookAheadClipper, ClippingIsTheLimitForEveryLevelThatIsNotNegative)
    {
        // HUGE_VAL is positive infinity as a double.
        const double nan = std::nan (""), inf = HUGE_VAL;
        const double values[] = { -inf, -3.0, -0.5, -0.0, 0.0, 1e-310, 0.5, 3.0, inf, nan };
        for (const auto level : { 0.0, -0.0, 1e-310, 0.5, 2.492, inf, nan })
            for (const auto x : values)
            {
                // The bounds are -level and level. A zero level gives 0.0 and -0.0, and a NaN
                // level gives NaN bounds, so the signed-zero and NaN handling must match the
                // scalar limit.
                const auto clipped = clippedTo (LanePair::of (x, -x), LanePair::both (-level), LanePair::both (level));
                EXPECT_TRUE (sameBits (clipped.lane0(), limitTo (x, -level, level))) << x << " at " << level;
                EXPECT_TRUE (sameBits (clipped.lane1(), limitTo (-x, -level, level))) << -x << " at " << level;
            }
    }
} // namespace
} // namespace tessaline
