#include <gtest/gtest.h>

#include <limits>

#include "engine/blocks/dynamics/GatedFollower.h"

namespace tessaline
{
namespace
{
    TEST (GatedFollower, MovesTowardsTheInputOnlyWhenItExceedsTheStateByTheRise)
    {
        constexpr double rate = 0.0003;
        struct Case
        {
            double state, x, expected;
        };
        const Case cases[] = {
            { 0.0, 1.0, 0.0 + rate * (1.0 - 0.0) },                   // rises
            { 0.5, 0.5001, 0.5 + rate * (1e-5 - 0.5) },                // not enough: falls towards the floor
            { 0.5, 0.50011, 0.5 + rate * (0.50011 - 0.5) },            // just enough
            { 0.5, 0.2, 0.5 + rate * (1e-5 - 0.5) },                   // below: towards the floor, not to 0
            { 0.0, 0.0, 0.0 + rate * 1e-5 },                           // silence lifts it towards the floor
            { 0.0, -3.0, 0.0 + rate * 1e-5 },                          // negative input counts as nothing
            { 0.0, 5e-6, 0.0 + rate * 1e-5 },                          // a rise below the floor is raised to it
            { 0.0, std::numeric_limits<double>::quiet_NaN(), rate * 1e-5 }, // not a number: no rise
        };

        for (const auto& c : cases)
            EXPECT_EQ (gatedFollower (c.state, c.x, rate), c.expected) << c.state << " <- " << c.x;
    }

    TEST (GatedFollower, SettlesJustBelowASteadyInputAndFallsToTheFloorAfterIt)
    {
        constexpr double rate = 0.001;
        double s = 0.0;
        for (int n = 0; n < 100000; ++n)
            s = gatedFollower (s, 0.5, rate);

        // It hovers where the input stops exceeding it by the rise.
        EXPECT_LT (s, 0.5 - 0.0001 + 1e-6);
        EXPECT_GT (s, 0.5 - 0.0001 - 0.001);

        for (int n = 0; n < 100000; ++n)
            s = gatedFollower (s, 0.0, rate);
        EXPECT_NEAR (s, 1e-5, 1e-12);
    }
} // namespace
} // namespace tessaline
