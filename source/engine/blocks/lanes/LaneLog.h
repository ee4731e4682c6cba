#pragma once

#include <cfloat>
#include <limits>

#include "engine/blocks/utilities/FastMath.h"
#include "engine/blocks/lanes/LanePair.h"
#include "engine/blocks/utilities/MathConstants.h"

namespace tessaline
{
#if defined(__GNUC__) && defined(__SSE2__)
    #define TESSALINE_LOG_IN_LANES 1
namespace detail
{
    /** The natural logarithm of positive normal finite values, lane by lane, on the compiler's
        generic vector types (doubles and 64-bit integers of the same size): x = 2^k m with m in
        [sqrt 1/2, sqrt 2), log m = f - (f^2/2 - s (f^2/2 + R (s^2))) with f = m - 1, s = f / (2 + f)
        and R a fixed polynomial, and k ln 2 added in two parts. Within one rounding of the exact
        value. */
    template <typename Lanes, typename Bits, typename UnsignedBits>
    __attribute__ ((always_inline)) inline void naturalLogOfNormal (const Lanes& x, Lanes& result) noexcept
    {
        constexpr long long mantissaMask = 0x000fffffffffffffll;
        constexpr long long exponentOfOne = 0x3ff0000000000000ll;
        constexpr double sqrtTwo = 1.4142135623730951;
        using math::ln2High, math::ln2Low;
        constexpr double c1 = 6.666666666666735130e-01, c2 = 3.999999999940941908e-01, c3 = 2.857142874366239149e-01,
                         c4 = 2.222219843214978396e-01, c5 = 1.818357216161805012e-01, c6 = 1.531383769920937332e-01,
                         c7 = 1.479819860511658591e-01;

        const Lanes zero {};
        const auto twoTo52 = zero + 0x1p52;
        const auto bits = (Bits) x;

        // The biased exponent as an exact double, through 2^52 + e.
        const auto biased = (Lanes) ((Bits) twoTo52 | (Bits) ((UnsignedBits) bits >> 52)) - twoTo52;
        auto m = (Lanes) ((bits & mantissaMask) | exponentOfOne);
        const auto above = m > sqrtTwo;
        m = above ? m * 0.5 : m;
        const auto k = (above ? biased - 1022.0 : biased - 1023.0);

        const auto f = m - 1.0;
        const auto s = f / (2.0 + f);
        const auto z = s * s;
        const auto w = z * z;
        const auto t1 = w * (c2 + w * (c4 + w * c6));
        const auto t2 = z * (c1 + w * (c3 + w * (c5 + w * c7)));
        const auto r = t2 + t1;
        const auto halfSquare = 0.5 * f * f;
        result = k * ln2High - ((halfSquare - (s * (halfSquare + r) + k * ln2Low)) - f);
    }
} // namespace detail
#endif

/** log10Fast lane by lane: log x / ln 10, with the natural logarithm of positive normal finite lanes
    worked out in the lanes (within one rounding of the C library's); should a lane hold anything
    else (zero, a negative, subnormal, infinite or NaN value), both take log10Fast. */
inline LanePair log10Lanes (LanePair x) noexcept
{
#if defined(TESSALINE_LOG_IN_LANES)
    const auto normal = (x >= LanePair::both (DBL_MIN)) & (x < LanePair::both (std::numeric_limits<double>::infinity()));
    if (! (! normal).any())
    {
        LanePair natural;
        typedef unsigned long long UnsignedBits __attribute__ ((vector_size (16)));
        detail::naturalLogOfNormal<__m128d, __m128i, UnsignedBits> (x.v, natural.v);
        return natural * LanePair::both (math::inverseLn10);
    }
#endif
    return LanePair::of (log10Fast (x.lane0()), log10Fast (x.lane1()));
}
} // namespace tessaline
