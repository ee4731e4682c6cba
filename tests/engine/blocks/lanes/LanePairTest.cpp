/*
 * Checks LanePair's two-lane operations bit for bit against the scalar C++ expressions they stand
 * for, on every pair of awkward values, with the lanes' operands given in opposite orders. It also
 * checks comparisons, masks and select, truncation, load and store order, and the FastMath
 * helpers. log10Fast and pow10Fast are checked within relative tolerances of the C library and at
 * their special values. roundHalfAway is checked bit for bit against std::round where glibc
 * provides it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/blocks/utilities/FastMath.h"
#include "engine/blocks/lanes/LanePair.h"
#include "engine/blocks/LaneTestValues.h"

namespace tessaline
{
namespace
{
    // memcmp compares representations, so 0.0 and -0.0 differ and two NaNs match only with equal
    // bits, neither of which == can tell.
    bool sameBits (double a, double b)
    {
        return std::memcmp (&a, &b, sizeof a) == 0;
    }

    using test::awkwardValues;

    // Every lane operation against the scalar expression it stands for, on every pair of awkward
    // values in both lanes: signed zeros, subnormals, infinities and NaN in either argument.
    TEST (LanePair, EveryOperationMatchesItsScalarFormBitForBit)
    {
        for (const auto a : awkwardValues())
            for (const auto b : awkwardValues())
            {
                const auto x = LanePair::of (a, b);
                // y swaps the lanes, so lane 1 computes each operation with its operands reversed.
                // Order matters here: std::max (0.0, -0.0) returns 0.0 but std::max (-0.0, 0.0)
                // returns -0.0, and the lane form must give each.
                const auto y = LanePair::of (b, a);
                struct Case { LanePair lanes; double lane0, lane1; const char* name; };
                const Case cases[] {
                    { x + y, a + b, b + a, "+" },
                    { x - y, a - b, b - a, "-" },
                    { x * y, a * b, b * a, "*" },
                    { x / y, a / b, b / a, "/" },
                    { max (x, y), std::max (a, b), std::max (b, a), "max" },
                    { min (x, y), std::min (a, b), std::min (b, a), "min" },
                    { sqrt (x), std::sqrt (a), std::sqrt (b), "sqrt" },
                    { abs (x), std::fabs (a), std::fabs (b), "abs" },
                    { selectLess (x, y, LanePair::both (1.0), LanePair::both (2.0)), a < b ? 1.0 : 2.0, b < a ? 1.0 : 2.0, "selectLess" },
                    { whereLess (x, y, x), a < b ? a : 0.0, b < a ? b : 0.0, "whereLess" },
                    { whereNotLess (x, y, y), a < b ? 0.0 : b, b < a ? 0.0 : a, "whereNotLess" },
                };

                for (const auto& c : cases)
                {
                    EXPECT_TRUE (sameBits (c.lanes.lane0(), c.lane0)) << c.name << " lane 0 of " << a << ", " << b;
                    // Lane 1's operands are b then a, and the message prints them in that order.
                    EXPECT_TRUE (sameBits (c.lanes.lane1(), c.lane1)) << c.name << " lane 1 of " << b << ", " << a;
                }
            }
    }

    TEST (LanePair, WholePartOfSmallValuesRoundsTowardsZero)
    {
        // The values include halves, values just below a half or an integer, both signs, a
        // subnormal and magnitudes up to 2147483647.5.
        const double values[] { 0.0, -0.0, 0.49999999999999994, 0.5, 1.0, 180.5, 1600.4999999999998, -2.5, -7.999999999999999,
                                2147483647.0, -2147483647.5, 4.9e-324 };
        // Each value is paired with 3.75 and with its own negation. EXPECT_EQ treats -0.0 as 0.0,
        // so the sign of a zero result is not checked here.
        for (const auto a : values)
            for (const auto b : { 3.75, -a })
            {
                const auto whole = wholePartOfSmall (LanePair::of (a, b));
                EXPECT_EQ (whole.lane0(), std::trunc (a)) << a;
                EXPECT_EQ (whole.lane1(), std::trunc (b)) << b;
            }
    }

    // Comparisons give each lane what C++ gives (false with a NaN, except !=), and select, the mask
    // operations and any() act lane by lane.
    TEST (LanePair, ComparisonsAndSelectsMatchTheScalarForms)
    {
        for (const auto a : awkwardValues())
            for (const auto b : awkwardValues())
            {
                const auto x = LanePair::of (a, b);
                const auto y = LanePair::of (b, a);
                struct Case { LaneMask mask; bool lane0, lane1; const char* name; };
                const Case cases[] {
                    { x < y, a < b, b < a, "<" },
                    { x > y, a > b, b > a, ">" },
                    { x <= y, a <= b, b <= a, "<=" },
                    { x >= y, a >= b, b >= a, ">=" },
                    { x == y, a == b, b == a, "==" },
                    { x != y, a != b, b != a, "!=" },
                    { (x < y) & (x != y), a < b && a != b, b < a && b != a, "&" },
                    { (x < y) | (x == y), a < b || a == b, b < a || b == a, "|" },
                    { ! (x < y), ! (a < b), ! (b < a), "!" },
                };
                for (const auto& c : cases)
                {
                    EXPECT_EQ (c.mask.lane0(), c.lane0) << c.name << " lane 0 of " << a << ", " << b;
                    EXPECT_EQ (c.mask.lane1(), c.lane1) << c.name << " lane 1 of " << b << ", " << a;
                    // any() is true when either lane's mask is set.
                    EXPECT_EQ (c.mask.any(), c.lane0 || c.lane1) << c.name;

                    // select takes x's lane where the mask is set and y's otherwise, so lane 0
                    // gets a or b and lane 1 gets b or a.
                    const auto chosen = select (c.mask, x, y);
                    EXPECT_TRUE (sameBits (chosen.lane0(), c.lane0 ? a : b)) << c.name;
                    EXPECT_TRUE (sameBits (chosen.lane1(), c.lane1 ? b : a)) << c.name;
                }
            }
    }

    TEST (LanePair, LoadsAndStoresInLaneOrder)
    {
        const double in[2] { 1.5, -7.25 };
        double out[2] {};
        // load reads an unaligned array and store writes lane 0 first.
        LanePair::load (in).store (out);
        EXPECT_EQ (out[0], 1.5);
        EXPECT_EQ (out[1], -7.25);
        // loadAligned is given 16-byte-aligned storage through alignas.
        alignas (16) const double aligned[2] { -3.0, 0.125 };
        EXPECT_EQ (LanePair::loadAligned (aligned).lane0(), -3.0);
        EXPECT_EQ (LanePair::loadAligned (aligned).lane1(), 0.125);
        EXPECT_EQ (LanePair::both (4.0).lane1(), 4.0);
    }

    TEST (FastMath, StaysWithinRoundingOfTheLibraryAndKeepsItsSpecialValues)
    {
        // Multiplying by 1.37 from 1e-12 up to 1e12 gives about 176 points spread over 24 decades.
        for (double x = 1e-12; x < 1e12; x *= 1.37)
        {
            // The tolerance is relative to the logarithm but never tighter than 4e-16 absolute,
            // because near x = 1 the logarithm approaches zero.
            EXPECT_NEAR (log10Fast (x), std::log10 (x), 4e-16 * std::max (1.0, std::fabs (std::log10 (x))));
            const auto e = std::log10 (x);
            EXPECT_NEAR (pow10Fast (e), std::pow (10.0, e), 1e-14 * std::pow (10.0, e));
        }

        EXPECT_EQ (log10Fast (1.0), 0.0);
        EXPECT_EQ (log10Fast (0.0), -std::numeric_limits<double>::infinity());
        EXPECT_EQ (log10Fast (std::numeric_limits<double>::infinity()), std::numeric_limits<double>::infinity());
        EXPECT_TRUE (std::isnan (log10Fast (-1.0)));
        EXPECT_EQ (pow10Fast (0.0), 1.0);
        EXPECT_EQ (pow10Fast (-std::numeric_limits<double>::infinity()), 0.0);
    }

    TEST (FastMath, RoundHalfAwayIsTheLibraryRoundBitForBit)
    {
#if ! defined(__GLIBC__)
        // Skipped outside glibc, so on such builds roundHalfAway has no check here.
        GTEST_SKIP() << "glibc's round is the reference; the Windows C library rounds 0.49999999999999994 up to 1";
#endif
        std::vector<double> values = awkwardValues();
        // Each value is added with both signs: halves, values just off a half, values around 2^52
        // and above where doubles have no fraction left, and ordinary fractions.
        for (const auto v : { 0.5, 1.5, 2.5, 0.49999999999999994, 0.5000000000000001, 4503599627370495.5,
                              4503599627370496.0, 9007199254740993.0, 2365.4999999999995, 1e18, 0.3, 0.7 })
        {
            values.push_back (v);
            values.push_back (-v);
        }
        // A step of 0.085625 adds about 16350 values between -700 and 700.
        for (double x = -700.0; x < 700.0; x += 0.0625 * 1.37)
            values.push_back (x);

        for (const auto x : values)
            EXPECT_TRUE (sameBits (roundHalfAway (x), std::round (x)) || (std::isnan (x) && std::isnan (roundHalfAway (x)))) << x;
    }
} // namespace
} // namespace tessaline
