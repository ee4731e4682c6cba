#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "engine/blocks/utilities/FastMath.h"
#include "engine/blocks/lanes/LaneLog.h"

namespace tessaline
{
namespace
{
    // Against log10Fast: within a rounding or two of it on gains and levels over the whole normal
    // range, exact where the logarithm is exact, and the special values as log10Fast gives them.
    TEST (LaneLog, StaysWithinRoundingOfLog10Fast)
    {
        std::mt19937_64 random (11);
        std::uniform_real_distribution<double> unit (0.0, 1.0);
        std::uniform_real_distribution<double> exponent (-1020.0, 1020.0);
        for (int i = 0; i < 400000; ++i)
        {
            const auto a = i % 2 == 0 ? unit (random) : std::pow (2.0, exponent (random));
            const auto b = i % 3 == 0 ? 1.0 - 1e-7 * unit (random) : std::pow (2.0, exponent (random));
            const auto lanes = log10Lanes (LanePair::of (a, b));
            EXPECT_NEAR (lanes.lane0(), log10Fast (a), 4.5e-16 * std::max (1.0, std::fabs (log10Fast (a)))) << a;
            EXPECT_NEAR (lanes.lane1(), log10Fast (b), 4.5e-16 * std::max (1.0, std::fabs (log10Fast (b)))) << b;
        }

        for (const auto exact : { 1.0, 10.0, 100.0, 0.5, 2.0 })
            EXPECT_EQ (log10Lanes (LanePair::both (exact)).lane0(), log10Fast (exact)) << exact;

        const auto inf = std::numeric_limits<double>::infinity();
        const auto special = log10Lanes (LanePair::of (0.0, 0.3));
        EXPECT_EQ (special.lane0(), -inf);
        EXPECT_EQ (special.lane1(), log10Fast (0.3));
        EXPECT_TRUE (std::isnan (log10Lanes (LanePair::of (-0.0001, 0.3)).lane0()));
        EXPECT_EQ (log10Lanes (LanePair::of (1e-310, inf)).lane0(), log10Fast (1e-310));
        EXPECT_EQ (log10Lanes (LanePair::of (1e-310, inf)).lane1(), inf);
    }
} // namespace
} // namespace tessaline
