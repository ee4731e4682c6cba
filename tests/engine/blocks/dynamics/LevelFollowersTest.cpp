/*
 * Tests the level followers: mean, margin, difference, clippedLevel and limitTo. First it checks
 * where steady inputs leave the scalar forms. Then it checks that the two-lane LanePair forms and
 * the four-lane LaneQuad and SplitLaneQuad forms give the scalar result bit for bit in every lane,
 * over grids of values that include signed zeros, infinities and NaN. settle repeats one scalar
 * update starting from zero.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/blocks/BitPattern.h"
#include "engine/blocks/lanes/LaneQuad.h"
#include "engine/blocks/dynamics/LevelFollowers.h"

namespace tessaline
{
namespace
{
    // Starts from 0, applies update once per sample and returns the last value.
    template <typename Update>
    double settle (Update update, int samples)
    {
        double y = 0.0;
        for (int n = 0; n < samples; ++n)
            y = update (y);
        return y;
    }

    TEST (LevelFollowers, SteadyInputsSettleWhereTheFollowerKindSays)
    {
        // Mean follower: time constant 1 / 0.0001 samples (0.21 s).
        const auto mean = settle ([] (double y) { return meanFollower (y, 0.8); }, 10000);
        // 10000 samples are one time constant, so the follower reaches 1 - e^-1 of its input: 0.8
        // x 0.632 = about 0.506.
        EXPECT_NEAR (mean, 0.8 * (1.0 - std::exp (-1.0)), 1e-4);

        // Margin follower: just below x - 0.1, and down towards 0 once x drops.
        const auto margin = settle ([] (double y) { return marginFollower (y, 0.8, 0.01); }, 20000);
        EXPECT_LT (margin, 0.7);
        EXPECT_GT (margin, 0.69);
        EXPECT_LT (marginFollower (margin, 0.2, 0.01), margin);
        EXPECT_EQ (marginFollower (0.5, 0.6, 0.5), 0.25); // 0.6 - 0.5 is not above the margin

        // Difference follower: near (v - 0.1) / 2.
        const auto difference = settle ([] (double y) { return differenceFollower (y, 0.9, 0.01, 0.0); }, 20000);
        // Input 0.9 gives (0.9 - 0.1) / 2 = 0.4; the follower approaches it from below, so it
        // never exceeds it.
        EXPECT_NEAR (difference, 0.4, 0.005);
        EXPECT_LE (difference, 0.4);

        // A floor above the margin is followed even without input.
        EXPECT_EQ (differenceFollower (0.0, 0.0, 0.5, 0.2), 0.1);
    }

    TEST (LevelFollowers, ClippedLevelStaysWithinItsMeanFollower)
    {
        struct Case
        {
            double p, y, expected;
        };
        // Each row holds p, y and the exact expected result; EXPECT_EQ makes the match exact.
        const Case cases[] = { { 0.5, 1.0, 0.5 }, { 2.0, 1.0, 1.0125 }, { 0.0, 0.0, 0.0 }, { 0.3, 0.0, 0.0 } };
        for (const auto& c : cases)
            EXPECT_EQ (clippedLevel (c.p, c.y), c.expected) << c.p << " " << c.y;
    }

    // Lane 1 gets the negated input and its own rate and floor, so each combination checks both
    // signs and two parameter sets at once.
    TEST (LevelFollowers, LaneFormsAreTheScalarFormsBitForBit)
    {

        // Values at and around the margin, signed zeros, infinities and NaN.
        const std::vector<double> values { 0.0, -0.0, 0.1, 0.2, 0.30000000000000004, 0.35, -0.7, 1.0125, 3.0, 1e-300,
                                           std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                                           std::numeric_limits<double>::quiet_NaN() };
        const auto rate = LanePair::of (0.25, 0.0009);
        const auto floor = LanePair::of (0.0, 1e-11);

        for (const auto y0 : values)
            for (const auto y1 : values)
                for (const auto x : values)
                {
                    const auto y = LanePair::of (y0, y1);
                    const auto xs = LanePair::of (x, -x);
                    const struct
                    {
                        LanePair lanes;
                        double lane0, lane1;
                        const char* name;
                    } cases[] {
                        { meanFollower (y, xs), meanFollower (y0, x), meanFollower (y1, -x), "mean" },
                        { marginFollower (y, xs, rate), marginFollower (y0, x, 0.25), marginFollower (y1, -x, 0.0009), "margin" },
                        { differenceFollower (y, xs, rate, floor), differenceFollower (y0, x, 0.25, 0.0),
                          differenceFollower (y1, -x, 0.0009, 1e-11), "difference" },
                        { clippedLevel (xs, y), clippedLevel (x, y0), clippedLevel (-x, y1), "clipped" },
                        { limitTo (xs, y, LanePair::of (y1, y0)), limitTo (x, y0, y1), limitTo (-x, y1, y0), "limitTo" },
                    };
                    for (const auto& c : cases)
                    {
                        // Comparing bit patterns makes NaN match NaN and keeps 0.0 apart from
                        // -0.0, which comparing the doubles directly would not.
                        ASSERT_EQ (test::bitsOf (c.lanes.lane0()), test::bitsOf (c.lane0)) << c.name << " " << y0 << " " << x;
                        ASSERT_EQ (test::bitsOf (c.lanes.lane1()), test::bitsOf (c.lane1)) << c.name << " " << y1 << " " << -x;
                    }
                }
    }

    template <typename Quad>
    void expectQuadFormsAreTheScalarForms()
    {
        // Values at and around the margin and the clipping range, signed zeros, infinities and NaN.
        const std::vector<double> values { 0.0, -0.0, 0.1, 0.2, 0.30000000000000004, 1.0125, -1.0125, 3.0, -0.7,
                                           std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN() };
        // One rate and one floor per lane, including a rate of 1.0 and a negative floor.
        const std::array<double, 4> rates { 0.25, 0.0009, 8.1e-07, 1.0 }, floors { 0.0, 1e-11, 0.001, -1.0 };
        const auto rate = Quad::load (rates.data()), floor = Quad::load (floors.data());

        for (const auto a : values)
            for (const auto b : values)
                for (const auto x : values)
                {
                    // Each lane pairs a and b differently. Example: a = 0.1, b = 3, x = 0.2 gives
                    // ys {0.1, 3, -0.1, 1.5} and xs {0.2, -0.2, 0.4, 3}.
                    const std::array<double, 4> ys { a, b, -a, 0.5 * b }, xs { x, -x, 2.0 * x, b };
                    const auto y = Quad::load (ys.data()), xq = Quad::load (xs.data());
                    double mean[4], margin[4], difference[4], clipped[4];
                    meanFollower (y, xq).store (mean);
                    marginFollower (y, xq, rate).store (margin);
                    differenceFollower (y, xq, rate, floor).store (difference);
                    clippedLevel (xq, y).store (clipped);
                    for (std::size_t lane = 0; lane < 4; ++lane)
                    {
                        // The message is built only when an assertion fails and streams this
                        // lane's inputs.
                        const auto at = [&] { return ::testing::Message() << "lane " << lane << ": " << ys[lane] << " " << xs[lane]; };
                        ASSERT_EQ (test::bitsOf (mean[lane]), test::bitsOf (meanFollower (ys[lane], xs[lane]))) << at();
                        ASSERT_EQ (test::bitsOf (margin[lane]), test::bitsOf (marginFollower (ys[lane], xs[lane], rates[lane]))) << at();
                        ASSERT_EQ (test::bitsOf (difference[lane]), test::bitsOf (differenceFollower (ys[lane], xs[lane], rates[lane], floors[lane])))
                            << at();
                        ASSERT_EQ (test::bitsOf (clipped[lane]), test::bitsOf (clippedLevel (xs[lane], ys[lane]))) << at();
                    }
                }
    }

    // The same checks run for both four-lane kinds.
    TEST (LevelFollowers, QuadFormsAreTheScalarFormsBitForBit)
    {
        expectQuadFormsAreTheScalarForms<LaneQuad>();
        expectQuadFormsAreTheScalarForms<SplitLaneQuad>();
    }
} // namespace
} // namespace tessaline
