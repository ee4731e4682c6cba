#pragma once

#include <cmath>
#include <cstdint>

#include "engine/blocks/utilities/CheckedMath.h"

namespace tessaline
{
/** remChecked (t, period) for one fixed period, to the last bit, without the C library's fmod.

    fmod's remainder t - n period (n the whole part of t / period) is exact. Here n is the previous
    call's (a clock's times move on by much less than a period per call) or the rounded quotient, put
    right by one where needed; the product n period is taken in two exact parts (the period split into
    a high half of 26 bits and the rest), so for n below 2^26 the difference is exact. remChecked gives
    zero where the quotient is whole to within one rounding unit; that can only happen where the
    remainder lies within a millionth of a period of 0 or of the period, and there the quotient is
    looked at as remChecked does. Quotients below 4 (where the split difference is not known to be
    exact) or above 2^26, and periods that are not positive or whole, go to remChecked itself. */
class PeriodRemainder
{
public:
    explicit PeriodRemainder (double periodToUse) noexcept
        : period (periodToUse),
          periodHigh (highHalfOf (periodToUse)),
          periodLow (periodToUse - periodHigh),
          nearZero (periodToUse * edgeShare),
          nearPeriod (periodToUse - periodToUse * edgeShare),
          usable (periodToUse > 0.0 && periodToUse != std::trunc (periodToUse))
    {
    }

    /** Keeps the whole number of periods of the last time for the next call, hence not const. */
    double of (double t) noexcept
    {
        constexpr double smallestQuotient = 4.0;
        constexpr double largestQuotient = 0x1p26;

        if (usable && t >= smallestQuotient * period && t < largestQuotient * period)
        {
            auto r = remainderFor (t, wholePeriods);
            if (r >= period && r < period + period)
                r = remainderFor (t, ++wholePeriods);

            if (r > nearZero && r < nearPeriod && wholePeriods >= smallestQuotient)
                return r;
        }
        return fromQuotient (t);
    }

private:
    static constexpr double edgeShare = 1e-6;

    static double highHalfOf (double x) noexcept
    {
        int exponent = 0;
        const auto mantissa = std::frexp (x, &exponent);
        return std::ldexp (std::trunc (std::ldexp (mantissa, 26)), exponent - 26);
    }

    /** t - n period, exact while it lies within (-period, period). */
    double remainderFor (double t, double n) const noexcept { return (t - n * periodHigh) - n * periodLow; }

    double fromQuotient (double t) noexcept
    {
        const auto q = t / period;
        if (! usable || ! (q >= 4.0 && q < 0x1p26))
            return remChecked (t, period);

        // remChecked's rule: a quotient that is whole to within one rounding unit gives zero.
        const auto nearest = (double) (std::int64_t) (q + 0.5); // floor, q being positive
        if (std::fabs (q - nearest) <= remainderWholeTolerance * q)
            return t * 0.0;

        wholePeriods = (double) (std::int64_t) q;
        auto r = remainderFor (t, wholePeriods);
        if (r < 0.0)
            r = remainderFor (t, --wholePeriods);
        else if (r >= period)
            r = remainderFor (t, ++wholePeriods);
        return r;
    }

    double period, periodHigh, periodLow;
    double nearZero, nearPeriod;
    bool usable;
    double wholePeriods = 0.0;
};
} // namespace tessaline
