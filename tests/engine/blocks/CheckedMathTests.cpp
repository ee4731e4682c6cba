/*
 * Table-driven tests of powChecked, remChecked and limitTo. Each Call row pairs two inputs with
 * the exact double expected, and expectSame compares them bit for bit, apart from NaN. It checks
 * the sign separately because EXPECT_EQ holds -0.0 equal to 0.0.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/blocks/CheckedMath.h"

namespace tessaline
{
namespace
{
    constexpr auto nan = std::numeric_limits<double>::quiet_NaN();
    constexpr auto inf = std::numeric_limits<double>::infinity();

    // name labels a failure; a and b are the arguments, and in the limitTo rows only a is used,
    // because the limits there are fixed at 0 and 2.
    struct Call
    {
        const char* name;
        double a, b, expected;
    };

    // Bit-for-bit: NaN matches NaN, and a zero must carry the expected sign.
    void expectSame (double actual, const Call& c)
    {
        // NaN never compares equal, so when a NaN is expected, any NaN result passes.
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
        // Several rows depart from what std::pow gives: pow(NaN, 0) and pow(1, NaN) must be NaN
        // rather than 1, pow(-0, 0.5) keeps -0, and pow(-inf, 0.5) is NaN; the last row shows that
        // ordinary arguments give exactly the library's result.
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

    TEST (CheckedMath, RemainderKeepsTheSignAndTreatsNearWholeQuotientsAsWhole)
    {
        // The result keeps the dividend's sign, and a quotient within rounding of a whole number
        // gives a zero of that sign: std::fmod (0.3, 0.1) would leave almost 0.1, and -1 by 0.1
        // gives -0; 0.25 by 0.1 has quotient 2.5 and matches std::fmod.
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
        // With the limits crossed (lower 3, upper 1), 2 is above the upper limit and becomes 1,
        // while 0 is not above 1 but is below 3 and becomes 3.
        EXPECT_EQ (limitTo (2.0, 3.0, 1.0), 1.0);
        EXPECT_EQ (limitTo (0.0, 3.0, 1.0), 3.0);
        // Infinities are limited like any other value: +inf goes to the upper limit and -inf to
        // the lower one.
        EXPECT_EQ (limitTo (inf, 0.0, 1.0), 1.0);
        EXPECT_EQ (limitTo (-inf, 0.0, 1.0), 0.0);

        // A NaN fails both comparisons and lands on the lower limit.
        EXPECT_EQ (limitTo (std::numeric_limits<double>::quiet_NaN(), 0.25, 1.0), 0.25);
    }
} // namespace
} // namespace tessaline
