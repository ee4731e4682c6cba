#pragma once

// Cheaper forms of the C library's transcendental functions for control paths (gain computers,
// followers, meters), where a difference in the last bits of a decibel value cannot be heard or seen.

#include <cmath>
#include "engine/blocks/utilities/MathConstants.h"

namespace tessaline
{
/** log10 through the natural logarithm: the C library's log10 costs several times its log, and the
    product differs from it by a rounding or two. Zero, infinity and NaN come out as from log10. */
inline double log10Fast (double x) noexcept
{
    return std::log (x) * math::inverseLn10;
}

/** 10 to the power x through the exponential, for the same reason. */
inline double pow10Fast (double x) noexcept
{
    constexpr double ln10 = 2.30258509299404568402;
    return std::exp (x * ln10);
}

/** std::round (halves away from zero) without the library call, to the last bit, signed zeros
    included: the whole part by truncation, then the remainder (exact) against one half. Values
    from 2^52 up are whole already, and they, infinities and NaN go to the library. */
inline double roundHalfAway (double x) noexcept
{
    constexpr double allWholeFrom = 4503599627370496.0; // 2^52
    if (! (std::fabs (x) < allWholeFrom))
        return std::round (x);

    const auto whole = static_cast<double> (static_cast<long long> (x));
    const auto rest = x - whole;
    const auto rounded = rest >= 0.5 ? whole + 1.0 : (rest <= -0.5 ? whole - 1.0 : whole);
    return std::copysign (rounded, x);
}
} // namespace tessaline
