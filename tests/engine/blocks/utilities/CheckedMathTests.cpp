#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "engine/blocks/utilities/CheckedMath.h"

namespace tessaline
{
namespace
{
    constexpr auto nan = std::numeric_limits<double>::quiet_NaN();
    constexpr auto inf = std::numeric_limits<double>::infinity();

    struct Call
    {
        const char* name;
        double a, b, expected;
    };

    // Bit-for-bit: NaN matches NaN, and a zero must carry the expected sign.
    void expectSame (double actual, const Call& c)
    {
        if (std::isnan (c.expected))
        {
            EXPECT_TRUE (std::isnan (actual)) << c.name << " gave " << actual;
            return;
        }

        EXPECT_EQ (actual, c.expected) << c.name;
        EXPECT_EQ (std::signbit (actual), std::signbit (c.expected)) << c.name << " has the wrong sign";
    }

    TEST (CheckedMath, PowSettlesSpecialCasesBeforeTheLibrary)
    {
        const Call calls[] = {
            { "pow(10, 0.5)", 10.0, 0.5, 3.1622776601683795 },
            { "pow(-8, 3)", -8.0, 3.0, -512.0 },
            { "pow(-8, 1/3)", -8.0, 1.0 / 3.0, nan },
            { "pow(-4, 0.5)", -4.0, 0.5, nan },
            { "pow(-0, 0.5)", -0.0, 0.5, -0.0 },
            { "pow(0, -1)", 0.0, -1.0, inf },
            { "pow(NaN, 0)", nan, 0.0, nan },
            { "pow(1, NaN)", 1.0, nan, nan },
            { "pow(-1, +inf)", -1.0, inf, 1.0 },
            { "pow(0.5, -inf)", 0.5, -inf, inf },
            { "pow(-inf, 0.5)", -inf, 0.5, nan },
            { "pow(2, +inf)", 2.0, inf, inf },
            { "pow(2, -inf)", 2.0, -inf, 0.0 },
            { "pow(0.5, +inf)", 0.5, inf, 0.0 },
            { "pow(-3, 0)", -3.0, 0.0, 1.0 },
            { "pow(-3, 1)", -3.0, 1.0, -3.0 },
            { "pow(4, -1)", 4.0, -1.0, 0.25 },
            { "pow(-3, 2)", -3.0, 2.0, 9.0 },
            { "pow(10, -0.3)", 10.0, -0.3, std::pow (10.0, -0.3) },
        };

        for (const auto& c : calls)
            expectSame (powChecked (c.a, c.b), c);
    }

    /** Reproducible 64-bit values and uniform doubles in [0, 1) (xorshift). */
    struct TestNumbers
    {
        std::uint64_t state = 0x2545f4914f6cdd1du;

        std::uint64_t next()
        {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            return state;
        }

        double uniform() { return (double) (next() >> 11) * 0x1p-53; }
    };

    TEST (CheckedMath, CubesAreTheLibrarysPowerBitForBit)
    {
#if ! defined(__GLIBC__)
        GTEST_SKIP() << "the cubes follow glibc's correctly rounded pow; other C libraries' pow is less exact";
#endif
        // The chain's density drive lies in [1, 6]; also small and large bases, negative ones, powers
        // of two (where the last place changes) and bases whose cubes fall exactly on or a hair
        // beside a halfway point between two doubles.
        TestNumbers numbers;
        const auto uniform = [&numbers] { return numbers.uniform(); };

        std::vector<double> bases { 1.0, 2.0, 0.5, 6.0, -3.0, 0x1p-300, 0x1p300, 0x1.8p-301, 1e-320, 1e300 };
        for (int i = 0; i < 1000000; ++i)
            bases.push_back (1.0 + 5.0 * uniform());
        for (int i = 0; i < 200000; ++i)
            bases.push_back (std::ldexp (1.0 + uniform(), (int) (uniform() * 200.0) - 100) * (i % 2 ? 1.0 : -1.0));
        for (int i = 0; i < 100000; ++i)
        {
            // 18 significant bits: the cube has up to 54, so some are exactly halfway cases.
            const auto halfway = std::ldexp (std::floor (std::ldexp (1.0 + uniform(), 17)), -17);
            bases.insert (bases.end(), { halfway, std::nextafter (halfway, 0.0), std::nextafter (halfway, 2.0) });
        }

        for (const auto b : bases)
            ASSERT_EQ (powChecked (b, 3.0), std::pow (b, 3.0)) << std::hexfloat << b;
    }

    TEST (CheckedMath, RemainderKeepsTheSignAndTreatsNearWholeQuotientsAsWhole)
    {
        const Call calls[] = {
            { "rem(5.5, 2)", 5.5, 2.0, 1.5 },
            { "rem(-5.5, 2)", -5.5, 2.0, -1.5 },
            { "rem(0.3, 0.1)", 0.3, 0.1, 0.0 },
            { "rem(-1, 0.1)", -1.0, 0.1, -0.0 },
            { "rem(3, +inf)", 3.0, inf, 3.0 },
            { "rem(+inf, 2)", inf, 2.0, nan },
            { "rem(7, 0)", 7.0, 0.0, nan },
            { "rem(NaN, 2)", nan, 2.0, nan },
            { "rem(2, NaN)", 2.0, nan, nan },
            { "rem(0.25, 0.1)", 0.25, 0.1, std::fmod (0.25, 0.1) },
        };

        for (const auto& c : calls)
            expectSame (remChecked (c.a, c.b), c);
    }

    TEST (CheckedMath, RemainderIsTheLibrarysFmodBitForBit)
    {
        // Quotients from below 1 to beyond 2^60, divisors from subnormal to huge, both signs, and
        // dividends a rounding or two away from whole multiples, where the quotient's rounding picks
        // the wrong whole number; also the chain's own use, sample times over pulse periods. Quotients
        // within a rounding of a whole number give a signed zero instead of fmod's answer.
        const auto libraryRemainder = [] (double a, double b)
        {
            const auto q = std::fabs (a / b);
            const auto nearWhole = b != std::trunc (b) && std::fabs (q - std::floor (q + 0.5)) <= 2.220446049250313e-16 * q;
            return nearWhole ? a * 0.0 : std::fmod (a, b);
        };
        TestNumbers numbers;
        const auto next = [&numbers] { return numbers.next(); };
        const auto uniform = [&numbers] { return numbers.uniform(); };

        for (int i = 0; i < 200000; ++i)
        {
            const auto b = std::ldexp (0.5 + uniform(), (int) (next() % 2100) - 1070) * (next() % 2 ? 1.0 : -1.0);
            const auto quotient = std::ldexp (uniform(), (int) (next() % 64));
            auto a = b * (next() % 3 == 0 ? std::floor (quotient) : quotient);
            for (auto nudge = (int) (next() % 5) - 2; nudge != 0; nudge += nudge > 0 ? -1 : 1)
                a = std::nextafter (a, nudge > 0 ? inf : -inf);
            if (next() % 2)
                a = -a;

            const auto expected = libraryRemainder (a, b);
            const auto actual = remChecked (a, b);
            ASSERT_TRUE (std::isnan (expected) ? std::isnan (actual) : actual == expected && std::signbit (actual) == std::signbit (expected))
                << std::hexfloat << a << " rem " << b << ": " << actual << " against " << expected;
        }

        for (std::uint32_t n = 0; n < 4000000000u; n += 7919u)
            for (const auto period : { 1.0 / 3.0, 1.0 / 48.0, 1.0 / 0.7, 2.0 })
            {
                const auto t = (double) n / 48000.0;
                ASSERT_EQ (remChecked (t, period), libraryRemainder (t, period)) << n << " over " << period;
            }
    }

    TEST (CheckedMath, LimitToTakesTheUpperLimitFirst)
    {
        const Call calls[] = {
            { "above", 5.0, 0.0, 2.0 },
            { "below", -5.0, 0.0, 0.0 },
            { "inside", 1.5, 0.0, 1.5 },
            { "at the top", 2.0, 0.0, 2.0 },
        };

        for (const auto& c : calls)
            expectSame (limitTo (c.a, 0.0, 2.0), c);

        // With the limits crossed the upper one wins for values above it, the lower one otherwise.
        EXPECT_EQ (limitTo (5.0, 3.0, 1.0), 1.0);
        EXPECT_EQ (limitTo (2.0, 3.0, 1.0), 1.0);
        EXPECT_EQ (limitTo (0.0, 3.0, 1.0), 3.0);
        EXPECT_EQ (limitTo (inf, 0.0, 1.0), 1.0);
        EXPECT_EQ (limitTo (-inf, 0.0, 1.0), 0.0);

        // A NaN fails both comparisons and lands on the lower limit.
        EXPECT_EQ (limitTo (std::numeric_limits<double>::quiet_NaN(), 0.25, 1.0), 0.25);
    }
} // namespace
} // namespace tessaline
