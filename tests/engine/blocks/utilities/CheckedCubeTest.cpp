/*
 * Checks that checkedCube(base) matches powChecked(base, 3.0) bit for bit, and that
 * cubeRoundedOnce does too whenever it returns true. It runs over a million generated bases in [1,
 * 6) and a list of edge values. cubeRoundedOnce signals through its return value whether it wrote
 * a cube into its out parameter, so its result is compared only then. The whole test runs only
 * under glibc. The count of accepted bases is checked only where 128-bit integers exist.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "engine/blocks/utilities/CheckedCube.h"

namespace tessaline
{
namespace
{
    bool sameBits (double a, double b)
    {
        // Compares the stored bits rather than using ==, so -0.0 and 0.0 differ and a NaN can
        // match a NaN.
        return std::memcmp (&a, &b, sizeof a) == 0;
    }

    /** A million bases spread over [1, 6], the density drive's range, with every significand bit
        moving. */
    double baseAt (std::uint64_t k)
    {
        // The multiply wraps modulo 2^64 and the shift-xor folds high bits down. The top 53 bits,
        // scaled by 2^-53, give a fraction in [0, 1), so base 0 maps to exactly 1.0.
        std::uint64_t state = k * 0x9e3779b97f4a7c15u;
        state ^= state >> 29;
        return 1.0 + 5.0 * static_cast<double> (state >> 11) * 0x1p-53;
    }

    TEST (CheckedCube, IsThePowerToTheLastBit)
    {
#if ! defined(__GLIBC__)
        GTEST_SKIP() << "the cubes follow glibc's correctly rounded pow; other C libraries' pow is less exact";
#endif
        std::uint64_t certain = 0;
        constexpr std::uint64_t count = 1000000;
        for (std::uint64_t k = 0; k < count; ++k)
        {
            const auto base = baseAt (k);
            double cube = 0.0;
            // cubeRoundedOnce may decline a base, leaving cube unread; checkedCube below must
            // still match for every base.
            if (cubeRoundedOnce (base, cube))
            {
                ++certain;
                ASSERT_TRUE (sameBits (cube, powChecked (base, 3.0))) << base;
            }
            ASSERT_TRUE (sameBits (checkedCube (base), powChecked (base, 3.0))) << base;
        }
#if defined(__SIZEOF_INT128__)
        // All but the bases within 1/32 of a last place of a halfway point (about 1 in 16).
        EXPECT_GT (certain, count * 9 / 10);
#endif

        const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
        // Includes cubes that overflow to infinity, underflow to zero or land in subnormals, plus
        // signed zeros, a subnormal base, infinities and NaN.
        const double edges[] = { 1.0, 1.06, 1.5, 2.0, 3.0, 4.0, 6.0, 5.999999999999999, 1.0000000000000002, 0.1, 1e-300, 1e300,
                                 0x1p-300, 0x1p300, 0x1.fffffffffffffp299, -2.5, -0.0, 0.0, 5e-324, inf, -inf, nan };
        for (const auto base : edges)
            EXPECT_TRUE (sameBits (checkedCube (base), powChecked (base, 3.0))) << base;

        // Exact cubes and powers of two.
        double cube = 0.0;
#if defined(__SIZEOF_INT128__)
        // 1.5 cubed is exactly 3.375, so the once-rounded cube must be accepted and exact.
        EXPECT_TRUE (cubeRoundedOnce (1.5, cube) && cube == 3.375);
#endif
        EXPECT_FALSE (cubeRoundedOnce (2.0, cube));
        EXPECT_FALSE (cubeRoundedOnce (-1.5, cube));
        EXPECT_FALSE (cubeRoundedOnce (nan, cube));
    }
} // namespace
} // namespace tessaline
