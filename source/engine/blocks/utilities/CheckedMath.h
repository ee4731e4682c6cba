#pragma once

namespace tessaline
{
/** pow with its special cases settled before the C library sees them. */
double powChecked (double base, double exponent) noexcept;

/** Remainder of a by b with the sign of a; a quotient that is whole to within one rounding
    unit (remainderWholeTolerance of itself) gives a signed zero instead of fmod's near-b answer. */
double remChecked (double a, double b) noexcept;
inline constexpr double remainderWholeTolerance = 2.220446049250313e-16; // 2^-52

/** x limited to [lo, hi]: hi when x > hi, otherwise max(lo, x). Stays defined when hi < lo.
    The max is std::max's (lo unless lo < x), so a NaN x comes out as lo. */
constexpr double limitTo (double x, double lo, double hi) noexcept
{
    return x > hi ? hi : (lo < x ? x : lo);
}
} // namespace tessaline
