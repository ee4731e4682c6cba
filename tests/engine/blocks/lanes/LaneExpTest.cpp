#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "engine/blocks/lanes/LaneExp.h"

namespace tessaline
{
namespace
{
    double unitInLastPlace (double x)
    {
        return std::nextafter (x, std::numeric_limits<double>::infinity()) - x;
    }

    // Against the C library's exp: within one unit in the last place over the whole range the lanes
    // work out, each lane on its own (the other holding something else), with the ends of that range
    // and the exact value at 0.
    TEST (LaneExp, StaysWithinOneUnitInTheLastPlaceOfTheLibrary)
    {
        std::mt19937_64 random (7);
        std::uniform_real_distribution<double> wide (-700.0, 700.0);
        std::uniform_real_distribution<double> near (-2.0, 2.0);
        for (int i = 0; i < 400000; ++i)
        {
            const auto a = wide (random);
            const auto b = near (random);
            const auto lanes = exponentialLanes (LanePair::of (a, b));
            EXPECT_LE (std::fabs (lanes.lane0() - std::exp (a)), unitInLastPlace (std::exp (a))) << a;
            EXPECT_LE (std::fabs (lanes.lane1() - std::exp (b)), unitInLastPlace (std::exp (b))) << b;
        }

        EXPECT_EQ (exponentialLanes (LanePair::of (0.0, -0.0)).lane0(), 1.0);
        EXPECT_EQ (exponentialLanes (LanePair::of (0.0, -0.0)).lane1(), 1.0);
        for (const auto end : { 700.0, -700.0 })
            EXPECT_LE (std::fabs (exponentialLanes (LanePair::both (end)).lane0() - std::exp (end)), unitInLastPlace (std::exp (end)));
    }

    // Beyond +-700, infinite or NaN, a lane sends both to the library: what it gives, and the other
    // lane as the library gives it too.
    TEST (LaneExp, ValuesOutsideItsRangeGoToTheLibrary)
    {
        const auto inf = std::numeric_limits<double>::infinity();
        const auto nan = std::numeric_limits<double>::quiet_NaN();
        const double outside[] = { 709.5, -745.0, 800.0, -800.0, inf, -inf };
        for (const auto x : outside)
        {
            const auto lanes = exponentialLanes (LanePair::of (x, 0.75));
            EXPECT_EQ (lanes.lane0(), std::exp (x)) << x;
            EXPECT_EQ (lanes.lane1(), std::exp (0.75)) << x;
        }
        EXPECT_TRUE (std::isnan (exponentialLanes (LanePair::of (0.75, nan)).lane1()));
        EXPECT_EQ (exponentialLanes (LanePair::of (0.75, nan)).lane0(), std::exp (0.75));
    }
} // namespace
} // namespace tessaline
