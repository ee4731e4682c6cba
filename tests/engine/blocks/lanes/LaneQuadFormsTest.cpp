/*
 * Runs every quad operation in the baseline form and, where it is compiled in and enabled, the
 * wide form. Each run stores nineteen four-lane results, and every lane is checked against the
 * scalar expression it stands for. The run happens once in the default floating-point mode and
 * again, on SSE2 builds, with subnormals flushed and taken as zero, where a looser equality admits
 * the zero-for-subnormal differences. It also checks meter decibels from gainDecibelsIn in both
 * forms against 20 log10Fast of the clamped gain.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#if defined(__SSE2__)
    #include <xmmintrin.h>
#endif

#include "engine/blocks/lanes/LaneQuad.h"
#include "engine/blocks/utilities/GainDecibels.h"
#include "engine/blocks/lanes/InstructionSet.h"

namespace tessaline
{
namespace
{
    bool sameBits (double a, double b)
    {
        return std::memcmp (&a, &b, sizeof a) == 0;
    }

    // This must match both the stores in operate and the expected list in expectScalarResults.
    // Failures report the index k, and k = 15 is the logarithm.
    constexpr int numResults = 19;
    using Results = double[numResults][4];

    /** Every quad operation on the lanes of a and b; masks come out as 1.0 or 0.0. */
    template <typename Quad>
    __attribute__ ((always_inline)) inline void operate (const double* a, const double* b, Results& r) noexcept
    {
        const auto x = Quad::load (a);
        const auto y = Quad::load (b);
        const auto one = Quad::all (1.0);
        // Masks are turned into numbers by selecting one or zero, so a mask compares as a double
        // in the checks below.
        const auto zero = Quad::all (0.0);
        (x + y).store (r[0]);
        (x - y).store (r[1]);
        (x * y).store (r[2]);
        (x / y).store (r[3]);
        max (x, y).store (r[4]);
        min (x, y).store (r[5]);
        abs (x).store (r[6]);
        select (x < y, one, zero).store (r[7]);
        select (x > y, one, zero).store (r[8]);
        select (x != y, one, zero).store (r[9]);
        select ((x < y) & (y != zero), one, zero).store (r[10]);
        select ((x < y) | (x > y), one, zero).store (r[11]);
        select (! (x < y), one, zero).store (r[12]);
        select (x < y, x, y).store (r[13]);
        // any() is broadcast to all four lanes, so each lane's check sees the same value.
        Quad::all ((x < y).any() ? 1.0 : 0.0).store (r[14]);
        log10Of (x).store (r[15]);
        select (x == y, one, zero).store (r[16]);
        // lanesSet gives a bit per set lane, lane i at bit i. For example, lanes 0 and 2 less give
        // 5.
        Quad::all ((double) (x < y).lanesSet()).store (r[17]);
        // Exclusive or of the two masks: set where exactly one of them holds.
        select ((x < y) ^ (y != zero), one, zero).store (r[18]);
    }

    void operateBaseline (const double* a, const double* b, Results& r) noexcept
    {
        // operate is always inlined, so its body is compiled inside each caller with that caller's
        // attributes. operateWide's marking therefore applies to the WideQuad code.
        operate<BaselineQuad> (a, b, r);
    }

#if TESSALINE_WIDE_FORMS
    // This is called only after wideFormsEnabled() reports the form usable on this processor.
    TESSALINE_WIDE_FORM void operateWide (const double* a, const double* b, Results& r) noexcept
    {
        operate<WideQuad> (a, b, r);
    }
#endif

    bool subnormalBits (double x)
    {
        std::uint64_t bits;
        std::memcpy (&bits, &x, sizeof bits);
        // Clearing the sign bit leaves the magnitude's bits. A subnormal has a zero exponent, so
        // it is nonzero and below the smallest normal's pattern.
        const auto magnitude = bits & 0x7fffffffffffffffull;
        return magnitude != 0 && magnitude < 0x0010000000000000ull;
    }

    /** Bit for bit; where subnormal inputs are taken as zero, a result may be a subnormal operand
        where the scalar form gives it as zero, which compares equal there (as every later use sees it). */
    bool same (double actual, double expected, bool subnormalsAreZero)
    {
        // expected != expected is true only for NaN, and then any NaN result passes.
        if (expected != expected)
            return actual != actual;
        // With subnormals taken as zero, 1e-310 == 0.0 holds. A form giving 1e-310 where the
        // scalar gives 0.0 therefore passes only in that mode.
        return sameBits (actual, expected) || (subnormalsAreZero && actual == expected && (subnormalBits (actual) || subnormalBits (expected)));
    }

    /** The forms of an operation, named in a failure. */
    enum class Form
    {
        pairs,
        wide
    };

    void expectScalarResults (const double* a, const double* b, const Results& r, Form form,
                              bool subnormalsAreZero)
    {
        const auto name = form == Form::wide ? "wide" : "pairs";
        // The any() and lanesSet results depend on all four lanes, so they are computed once and
        // expected in every lane.
        const auto anyLess = a[0] < b[0] || a[1] < b[1] || a[2] < b[2] || a[3] < b[3];
        const auto lanesLess = (a[0] < b[0] ? 1 : 0) | (a[1] < b[1] ? 2 : 0) | (a[2] < b[2] ? 4 : 0) | (a[3] < b[3] ? 8 : 0);
        for (int lane = 0; lane < 4; ++lane)
        {
            const auto x = a[lane], y = b[lane];
            const double expected[numResults] {
                x + y, x - y, x * y, x / y, std::max (x, y), std::min (x, y), std::fabs (x),
                x < y ? 1.0 : 0.0, x > y ? 1.0 : 0.0, x != y ? 1.0 : 0.0, x < y && y != 0.0 ? 1.0 : 0.0,
                x < y || x > y ? 1.0 : 0.0, ! (x < y) ? 1.0 : 0.0, x < y ? x : y,
                anyLess ? 1.0 : 0.0, log10Fast (x), x == y ? 1.0 : 0.0, (double) lanesLess, (x < y) != (y != 0.0) ? 1.0 : 0.0,
            };
            for (int k = 0; k < numResults; ++k)
            {
                // The lanes' logarithm is within a rounding of log10Fast's (exact for the special values).
                if (k == 15 && std::isfinite (expected[k]) && expected[k] != 0.0)
                {
                    // A finite, nonzero logarithm may be off by 4.5e-16 relative. Zero, infinities
                    // and NaN fall through to the exact check.
                    EXPECT_NEAR (r[k][lane], expected[k], 4.5e-16 * std::fabs (expected[k])) << name << " log10 of " << x;
                    continue;
                }
                EXPECT_TRUE (same (r[k][lane], expected[k], subnormalsAreZero)) << name << " operation " << k << " lane " << lane << " of " << x << ", " << y;
            }
        }
    }

    void expectEveryOperationMatchesItsScalarForm (bool subnormalsAreZero);

    // Both forms against the scalar expressions, on signed zeros, subnormals, infinities and NaN in
    // every lane position; also as the audio thread runs them, with subnormal inputs taken as zero
    // and subnormal results flushed. Bit for bit.
    TEST (LaneQuadForms, EveryOperationMatchesItsScalarForm)
    {
        expectEveryOperationMatchesItsScalarForm (false);
#if defined(__SSE2__)
        const auto saved = _mm_getcsr();
        // Sets MXCSR bits 15 and 6, flush-to-zero and denormals-are-zero, for the second pass. The
        // saved value is restored after it so later tests run in the default mode.
        _mm_setcsr (saved | 0x8040);
        expectEveryOperationMatchesItsScalarForm (true);
        _mm_setcsr (saved);
#endif
    }

    void expectEveryOperationMatchesItsScalarForm (bool subnormalsAreZero)
    {
        // These 13 values include both zeros, two subnormals, the smallest normal 0x1p-1022, both
        // infinities and NaN.
        const std::vector<double> values { 0.0, -0.0, 1.0, -2.5, 1e-310, -3e-320, 1e300, 0.1, 3.0,
                                           std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                                           std::numeric_limits<double>::quiet_NaN(), 0x1p-1022 };
        const auto n = values.size();
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t j = 0; j < n; ++j)
            {
                // Each lane takes values at a different offset mod n, so across all 169 (i, j)
                // pairs every value appears in every lane position of both operands.
                const double a[4] { values[i], values[(i + 1) % n], values[(i + 5) % n], values[(i + 7) % n] };
                const double b[4] { values[j], values[(j + 3) % n], values[(j + 2) % n], values[(j + 11) % n] };
                Results r;
                operateBaseline (a, b, r);
                expectScalarResults (a, b, r, Form::pairs, subnormalsAreZero);
#if TESSALINE_WIDE_FORMS
                if (wideFormsEnabled())
                {
                    // r is reused; the wide form overwrites all nineteen results before they are
                    // checked.
                    operateWide (a, b, r);
                    expectScalarResults (a, b, r, Form::wide, subnormalsAreZero);
                }
#endif
            }
    }
    FourValues decibelsBaseline (const FourValues& gains) noexcept
    {
        // Gains are limited to between -0.0001 and 1.0 before conversion, and expectations are
        // built from the same limits.
        return gainDecibelsIn<BaselineQuad> (gains, -0.0001, 1.0);
    }

#if TESSALINE_WIDE_FORMS
    TESSALINE_WIDE_FORM FourValues decibelsWide (const FourValues& gains) noexcept
    {
        return gainDecibelsIn<WideQuad> (gains, -0.0001, 1.0);
    }
#endif

    // Meter decibels: exactly 0 at and above unity, -inf at 0, NaN below the lowest limit's log, and
    // within a rounding of 20 log10Fast elsewhere, in both forms.
    TEST (LaneQuadForms, GainDecibelsOfFourGains)
    {
        const FourValues cases[] { { 1.0, 1.5, 0.5, 1e-9 }, { 0.0, 0.999999, 0.1, 1.0 }, { -0.5, 0.891251, 2.0, 0.25 } };
        for (const auto& gains : cases)
        {
            std::vector<FourValues> results { decibelsBaseline (gains) };
#if TESSALINE_WIDE_FORMS
            if (wideFormsEnabled())
                results.push_back (decibelsWide (gains));
#endif
            for (const auto& db : results)
                for (std::size_t i = 0; i < gains.size(); ++i)
                {
                    // For example, 2.0 limits to 1.0 and gives 0 dB, and 0.0 gives -inf. -0.5
                    // limits to -0.0001, whose logarithm is NaN. 0.5 gives about -6.0206 dB within
                    // 1e-15 relative.
                    const auto limited = gains[i] > 1.0 ? 1.0 : std::max (-0.0001, gains[i]);
                    const auto expected = limited == 1.0 ? 0.0 : 20.0 * log10Fast (limited);
                    if (std::isnan (expected))
                        EXPECT_TRUE (std::isnan (db[i])) << gains[i];
                    else if (! std::isfinite (expected) || expected == 0.0)
                        EXPECT_EQ (db[i], expected) << gains[i];
                    else
                        EXPECT_NEAR (db[i], expected, 1e-15 * std::fabs (expected)) << gains[i];
                }
        }
    }
} // namespace
} // namespace tessaline
