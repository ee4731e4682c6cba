#pragma once

#include <cmath>

#include "engine/blocks/lanes/LanePair.h"
#include "engine/blocks/utilities/MathConstants.h"

namespace tessaline
{
#if defined(__GNUC__) && defined(__SSE2__)
    #define TESSALINE_EXP_IN_LANES 1
namespace detail
{
    /** e^y lane by lane for |y| up to 700, on the compiler's generic vector types: y = k ln 2 + r
        with k whole and |r| <= ln 2 / 2, ln 2 in two parts so that r is formed almost exactly,
        e^r = 1 + 2 r / (2 - c) with c = r - r^2 P (r^2) and P a fixed polynomial, and 2^k put
        into the exponent bits. Within one rounding of the exact value. */
    template <typename Lanes, typename Bits>
    __attribute__ ((always_inline)) inline void exponentialInRange (const Lanes& y, Lanes& result) noexcept
    {
        constexpr double inverseLn2 = 1.44269504088896338700e+00;
        using math::ln2High, math::ln2Low;
        constexpr double p1 = 1.66666666666666019037e-01, p2 = -2.77777777770155933842e-03,
                         p3 = 6.61375632143793436117e-05, p4 = -1.65339022054652515390e-06,
                         p5 = 4.13813679705723846039e-08;
        constexpr double roundingShift = 0x1.8p52; // added and taken away, it rounds to a whole number
        constexpr long long exponentBias = 1023;
        constexpr int fractionWidth = 52;

        const auto shifted = y * inverseLn2 + roundingShift;
        const auto k = shifted - roundingShift;
        const auto wholeK = (Bits) shifted - (Bits) (Lanes {} + roundingShift);

        const auto high = y - k * ln2High;
        const auto low = k * ln2Low;
        const auto r = high - low;
        const auto t = r * r;
        const auto c = r - t * (p1 + t * (p2 + t * (p3 + t * (p4 + t * p5))));
        const auto er = 1.0 - ((low - (r * c) / (2.0 - c)) - high);
        result = er * (Lanes) ((wholeK + exponentBias) << fractionWidth);
    }
} // namespace detail
#endif

/** e^y lane by lane, within a rounding or two of the C library's exp: worked out in the lanes where
    both lie within [-700, 700] (where 2^k is a normal number); should a lane hold anything else
    (larger, infinite or NaN), both take std::exp. */
inline LanePair exponentialLanes (LanePair y) noexcept
{
#if defined(TESSALINE_EXP_IN_LANES)
    constexpr double inRange = 700.0;
    if (! (! (abs (y) <= LanePair::both (inRange))).any())
    {
        LanePair result;
        typedef long long Bits __attribute__ ((vector_size (16)));
        detail::exponentialInRange<__m128d, Bits> (y.v, result.v);
        return result;
    }
#endif
    return LanePair::of (std::exp (y.lane0()), std::exp (y.lane1()));
}
} // namespace tessaline
