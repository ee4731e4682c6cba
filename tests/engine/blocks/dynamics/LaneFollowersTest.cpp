#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/blocks/dynamics/LaneFollowers.h"

namespace tessaline
{
namespace
{
    bool sameBits (double a, double b)
    {
        return std::memcmp (&a, &b, sizeof a) == 0;
    }

    TEST (LaneFollowers, TheGatedFollowerInLanesRisesHoldsAndFallsAsTheScalarFollower)
    {
        // Inputs that rise past, stay within and fall below the follower's margin in either lane,
        // with a different rate per lane.
        auto lanes = LanePair::both (0.0);
        auto quad = LaneQuad::both (0.0); // the same followers in the other order beside them
        double left = 0.0, right = 0.0;
        std::uint32_t seed = 11;
        for (int n = 0; n < 5000; ++n)
        {
            seed = seed * 1664525u + 1013904223u;
            const auto x = (n % 700 < 100 ? 0.0 : 0.5) * (double) (seed >> 8) / 16777216.0;
            const auto y = n % 300 < 150 ? x : 0.25 + 0.1 * std::sin (n * 0.01);
            lanes = gatedFollower (lanes, LanePair::of (x, y), LanePair::of (0.01, 0.3));
            quad = gatedFollower (quad, LaneQuad::of (LanePair::of (x, y), LanePair::of (y, x)),
                                  LaneQuad::of (LanePair::of (0.01, 0.3), LanePair::of (0.3, 0.01)));
            left = gatedFollower (left, x, 0.01);
            right = gatedFollower (right, y, 0.3);
            ASSERT_TRUE (sameBits (lanes.lane0(), left)) << n;
            ASSERT_TRUE (sameBits (lanes.lane1(), right)) << n;
            ASSERT_TRUE (sameBits (quad.first().lane0(), left) && sameBits (quad.second().lane1(), left)) << n;
            ASSERT_TRUE (sameBits (quad.first().lane1(), right) && sameBits (quad.second().lane0(), right)) << n;
        }

        // An input just above and just below the rise: only the first moves the follower up.
        const auto step = gatedFollower (LanePair::both (0.5), LanePair::of (0.5 + 2.0 * gatedFollowerRise, 0.5 + 0.5 * gatedFollowerRise),
                                         LanePair::both (0.5));
        EXPECT_GT (step.lane0(), 0.5);
        EXPECT_LT (step.lane1(), 0.5);
    }
} // namespace
} // namespace tessaline
