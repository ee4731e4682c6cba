#pragma once

#include <cmath>
#include <cstdint>

#include "engine/blocks/CheckedMath.h"

namespace tessaline
{
/** remChecked (t, period) for one fixed period, to the last bit, without the C library's fmod.

    fmod's remainder t - n period (n the whole part of t / period) is exact. Here n comes from the
    rounded quotient and is put right by one where that rounding crossed a whole number; the product
    n period is taken in two exact parts (the period split into a high half of 26 bits and the rest),
    so for n of at most 2^26 the difference is exact too. Outside that range, and for quotients below
    4 where the split difference is not known to be exact, it asks remChecked itself. */
class PeriodRemainder
{
public:
    explicit PeriodRemainder (double periodToUse) noexcept
        : period (periodToUse), periodHigh (highHalfOf (periodToUse)), periodLow (periodToUse - periodHigh)
    {
    }

    double of (double t) const noexcept
    {
        constexpr double smallestQuotient = 4.0;
        constexpr double largestQuotient = 0x1p26;
        constexpr double wholeTolerance = 2.220446049250313e-16; // remChecked's

        const auto q = t / period;
        if (! (q >= smallestQuotient && q < largestQuotient) || ! (period > 0.0) || period == std::trunc (period))
            return remChecked (t, period);

        // remChecked's rule: a quotient that is whole to within one rounding unit gives zero.
        const auto nearest = (double) (std::int64_t) (q + 0.5); // floor, q being positive
        if (std::fabs (q - nearest) <= wholeTolerance * q)
            return t * 0.0;

        auto n = (double) (std::int64_t) q;
        auto r = remainderFor (t, n);
        if (r < 0.0)
            r = remainderFor (t, n - 1.0);
        else if (r >= period)
            r = remainderFor (t, n + 1.0);
        return r;
    }

private:
    static double highHalfOf (double x) noexcept
    {
        int exponent = 0;
        const auto mantissa = std::frexp (x, &exponent);
        return std::ldexp (std::trunc (std::ldexp (mantissa, 26)), exponent - 26);
    }

    /** t - n period, exact while it lies within (-period, period). */
    double remainderFor (double t, double n) const noexcept { return (t - n * periodHigh) - n * periodLow; }

    double period, periodHigh, periodLow;
};
} // namespace tessaline
