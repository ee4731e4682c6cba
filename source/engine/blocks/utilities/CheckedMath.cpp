#include "engine/blocks/utilities/CheckedMath.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace tessaline
{
namespace
{
    /** The rounding error of the product x y, so that x y = fl (x y) + error exactly (Dekker's
        splitting; no fused multiply-add needed). Both factors and the product well inside the range. */
    double productError (double x, double y, double product) noexcept
    {
        constexpr double splitter = 134217729.0; // 2^27 + 1
        const auto xc = splitter * x;
        const auto xHigh = xc - (xc - x);
        const auto xLow = x - xHigh;
        const auto yc = splitter * y;
        const auto yHigh = yc - (yc - y);
        const auto yLow = y - yHigh;
        return ((xHigh * yHigh - product) + xHigh * yLow + xLow * yHigh) + xLow * yLow;
    }

    /** fmod (a, b), the exact remainder, without the library's bit-by-bit reduction where the
        quotient is moderate: with n the truncated quotient, a - n b is formed exactly, so it is the
        remainder whenever n is right; when the quotient's rounding has moved n by one, the result
        falls outside [0, |b|) and the library decides. */
    double exactRemainder (double a, double b) noexcept
    {
        constexpr double smallest = 0x1p-900;
        constexpr double largest = 0x1p900;
        constexpr double largestQuotient = 0x1p50;

        const auto x = std::fabs (a);
        const auto y = std::fabs (b);
        if (x < y)
            return a;

        if (y >= smallest && x <= largest)
        {
            const auto q = x / y;
            if (q < largestQuotient)
            {
                const auto n = (double) (std::int64_t) q;
                const auto p = n * y;
                // x - p is exact: p lies within a factor of two of x.
                const auto r = (x - p) - productError (n, y, p);
                if (r >= 0.0 && r < y)
                    return std::copysign (r, a);
            }
        }

        return std::fmod (a, b);
    }

    /** base^3 as the library's pow gives it, without its cost where the answer is certain. The cube
        is formed exactly (the square and the cube each with their rounding errors) and rounded once,
        which is the correctly rounded cube; the library's pow, whose error stays within 0.52 of a
        last place, rounds the same way unless the cube lies within 0.02 of a last place of a halfway
        point, so there, and at powers of two, where the last place changes, the library decides. For
        bases well inside the range. */
    double libraryCube (double base) noexcept
    {
        const auto square = base * base;
        const auto squareError = productError (base, base, square);
        const auto cube = square * base;
        const auto beyond = productError (square, base, cube) + squareError * base; // the cube's rest beyond `cube`
        const auto rounded = cube + beyond;
        const auto remainder = (cube - rounded) + beyond; // the exact cube's rest beyond `rounded`

        std::uint64_t bits;
        std::memcpy (&bits, &rounded, sizeof bits);
        constexpr std::uint64_t exponentBits = 0x7ff0000000000000u;
        constexpr std::uint64_t fractionBits = 0x000fffffffffffffu;
        constexpr std::uint64_t fractionWidth = 52;
        const std::uint64_t lastPlaceBits = (bits & exponentBits) - (fractionWidth << fractionWidth);
        double lastPlace;
        std::memcpy (&lastPlace, &lastPlaceBits, sizeof lastPlace);

        constexpr double certainWithin = 0.5 - 1.0 / 32.0; // of a last place from `rounded`
        if ((bits & fractionBits) == 0 || std::fabs (remainder) > certainWithin * lastPlace)
            return std::pow (base, 3.0);

        return rounded;
    }
} // namespace

double powChecked (double base, double e) noexcept
{
    constexpr auto nan = std::numeric_limits<double>::quiet_NaN();
    constexpr auto inf = std::numeric_limits<double>::infinity();

    if (e == 3.0 && std::fabs (base) >= 0x1p-300 && std::fabs (base) <= 0x1p300) // the chain's one power taken every sample
        return libraryCube (base);

    if (std::isnan (base) || std::isnan (e))
        return nan;

    if (std::isinf (e))
    {
        const auto m = std::fabs (base);
        if (m == 1.0)
            return 1.0;
        if (m > 1.0)
            return e > 0.0 ? inf : 0.0;
        return e > 0.0 ? 0.0 : inf;
    }

    if (e == 0.0) return 1.0;
    if (e == 1.0) return base;
    if (e == -1.0) return 1.0 / base;
    if (e == 2.0) return base * base;
    if (e == 0.5 && base >= 0.0) return std::sqrt (base);
    if (base < 0.0 && e > std::floor (e)) return nan;
    return std::pow (base, e);
}


double remChecked (double a, double b) noexcept
{
    constexpr auto nan = std::numeric_limits<double>::quiet_NaN();

    if (std::isnan (a) || std::isnan (b) || std::isinf (a))
        return nan;
    if (std::isinf (b))
        return a;

    if (b != 0.0 && b != std::trunc (b))
    {
        const auto q = std::fabs (a / b);
        if (std::fabs (q - std::floor (q + 0.5)) <= remainderWholeTolerance * q)
            return a * 0.0;
    }

    return exactRemainder (a, b);
}
} // namespace tessaline
