#include "engine/blocks/dynamics/DecayTowardsZero.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace tessaline
{
namespace
{
    std::uint64_t bits (double x)
    {
        std::uint64_t b;
        std::memcpy (&b, &x, sizeof b);
        return b;
    }

    double fromBits (std::uint64_t b)
    {
        double x;
        std::memcpy (&x, &b, sizeof x);
        return x;
    }

    // The reference is the expression itself, computed by the processor (subnormals are not flushed
    // in this program). volatile keeps the compiler from folding it into the function under test.
    double expression (double value, double rate)
    {
        volatile double v = value, r = rate;
        return v + (0.0 - v) * r;
    }

    struct Grid
    {
        std::vector<double> values, rates;
    };

    /** Signed zeros, subnormals of every size, the smallest normals, infinity and NaN, against rates
        at and beyond both ends of the step-count form and rates that put k rate on a half or next
        to one. */
    const Grid& grid()
    {
        static const Grid g = []
        {
            Grid result;
            auto& values = result.values;
            auto& rates = result.rates;
            values = { 0.0, -0.0, 1.0, -0.3, 1e-300, 0x1p-1022, -0x1p-1022,
                       std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN() };
            for (const std::uint64_t k : { 1ull, 2ull, 3ull, 5ull, 7ull, 257ull, 1023ull, 0x000fffffffffffffull, 0x0008000000000001ull })
            {
                values.push_back (fromBits (k));
                values.push_back (fromBits (k | 0x8000000000000000ull));
            }

            // Ties: k * rate exactly halfway for odd and even k, and products that round onto a half
            // from just above or below it; rates at and beyond both ends of the fast path.
            rates = { 0.0, 0x1p-61, 0x1p-60, 1e-9, 0.009, 0.25, 0.5, 0.75, 0.8, 1.0 - 0x1p-53, 1.0, 1.5,
                      0.0003, 1.389e-05, 0.2, 0.1, 0.5 + 0x1p-53, 0.5 - 0x1p-54, 0.25 + 0x1p-54, 0.375 - 0x1p-55 };

            std::mt19937_64 generator (12345);
            for (int i = 0; i < 20000; ++i)
            {
                const auto k = generator() & 0x000fffffffffffffull;
                const auto shortK = generator() & 0xfffull;
                values.push_back (fromBits (k | (i % 2 == 0 ? 0ull : 0x8000000000000000ull)));
                values.push_back (fromBits (shortK));
            }
            std::uniform_real_distribution<double> uniform (0.0, 1.0);
            for (int i = 0; i < 200; ++i)
                rates.push_back (uniform (generator));

            return result;
        }();
        return g;
    }

    TEST (DecayTowardsZero, IsTheExpressionBitForBit)
    {
        for (const auto rate : grid().rates)
            for (const auto value : grid().values)
            {
                const auto expected = expression (value, rate);
                const auto actual = decayTowardsZero (value, rate);
                if (expected != expected)
                    ASSERT_NE (actual, actual) << value << " " << rate;
                else
                    ASSERT_EQ (bits (actual), bits (expected)) << value << " " << rate;
            }
    }
} // namespace
} // namespace tessaline
