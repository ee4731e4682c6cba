/*
 * Two numeric helpers: powChecked settles NaN, infinite exponents and common small exponents
 * itself before std::pow, and remChecked settles NaN, infinite and near-exact quotients before
 * std::fmod.
 */
#include "engine/blocks/CheckedMath.h"

#include <cmath>
#include <limits>

namespace tessaline
{
double powChecked (double base, double e) noexcept
{
    constexpr auto nan = std::numeric_limits<double>::quiet_NaN();
    constexpr auto inf = std::numeric_limits<double>::infinity();

    if (std::isnan (base) || std::isnan (e))
        return nan;

    // An infinite exponent depends only on |base|: a magnitude of 1 gives 1, above 1 the result
    // grows with a positive exponent, below 1 it shrinks.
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

    // A non-integer divisor whose quotient lies within a relative epsilon of a whole number counts
    // as exact: a=0.3, b=0.1 gives q near 3, so the result is a zero with a's sign.
    if (b != 0.0 && b != std::trunc (b))
    {
        const auto q = std::fabs (a / b);
        if (std::fabs (q - std::floor (q + 0.5)) <= 2.220446049250313e-16 * q)
            return a * 0.0;
    }

    return std::fmod (a, b);
}
} // namespace tessaline
