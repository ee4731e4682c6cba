#pragma once

#include <cmath>
#include <cstdint>

#include "engine/blocks/CheckedMath.h"

namespace tessaline
{
/** remChecked (a, b) to the bit for a time a of 0 or more against a period b, without the C library's
    fmod (which works bit by bit through the quotient). While the quotient stays below 2^26 its whole
    part k is taken from the rounded quotient (never too small; one too large only when the quotient
    rounds up onto a whole number, and then the remainder is put right by adding b exactly), and
    a - k b is formed exactly: b is split into a high part of 26 bits and the rest, so that both
    partial products are exact and each subtraction yields a representable value. Anything else
    goes to remChecked. */
inline double periodRemainder (double a, double b) noexcept
{
    constexpr double largestQuotient = 0x1p26;
    constexpr double splitter = 134217729.0; // 2^27 + 1
    constexpr double wholeTolerance = 2.220446049250313e-16;

    const auto q = a / b;
    if (! (a >= 0.0 && b > 0.0 && q < largestQuotient && b != std::trunc (b)))
        return remChecked (a, b);

    // remChecked's rule: a quotient that is whole to within one rounding unit gives a signed zero.
    const auto nearest = (double) (std::int64_t) (q + 0.5);
    if (std::fabs (q - nearest) <= wholeTolerance * q)
        return a * 0.0;

    const auto split = b * splitter;
    const auto high = split - (split - b);
    const auto low = b - high;
    const auto k = (double) (std::int64_t) q;
    const auto r = (a - k * high) - k * low;
    return r < 0.0 ? r + b : r;
}
} // namespace tessaline
