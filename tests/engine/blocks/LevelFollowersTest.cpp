#include <gtest/gtest.h>

#include <cmath>

#include "engine/blocks/LevelFollowers.h"

namespace tessaline
{
namespace
{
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
        EXPECT_NEAR (mean, 0.8 * (1.0 - std::exp (-1.0)), 1e-4);

        // Margin follower: just below x - 0.1, and down towards 0 once x drops.
        const auto margin = settle ([] (double y) { return marginFollower (y, 0.8, 0.01); }, 20000);
        EXPECT_LT (margin, 0.7);
        EXPECT_GT (margin, 0.69);
        EXPECT_LT (marginFollower (margin, 0.2, 0.01), margin);
        EXPECT_EQ (marginFollower (0.5, 0.6, 0.5), 0.25); // 0.6 - 0.5 is not above the margin

        // Difference follower: near (v - 0.1) / 2.
        const auto difference = settle ([] (double y) { return differenceFollower (y, 0.9, 0.01, 0.0); }, 20000);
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
        const Case cases[] = { { 0.5, 1.0, 0.5 }, { 2.0, 1.0, 1.0125 }, { 0.0, 0.0, 0.0 }, { 0.3, 0.0, 0.0 } };
        for (const auto& c : cases)
            EXPECT_EQ (clippedLevel (c.p, c.y), c.expected) << c.p << " " << c.y;
    }
} // namespace
} // namespace tessaline
