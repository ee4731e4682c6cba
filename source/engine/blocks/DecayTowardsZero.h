#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/blocks/LanePair.h"

namespace tessaline
{
/** value + (0.0 - value) * rate, bit for bit, for the followers that decay towards zero.

    A follower left alone decays into the subnormal range and can stay there for good (its smallest
    steps round back onto themselves), and every floating-point operation on a subnormal value costs
    the processor a slow assist. While the value is subnormal and the rate lies in [2^-60, 1], the same
    result is worked out on the value's integer step count instead: value = s k q (q the smallest
    subnormal), (0 - value) rate rounds to -s R q with R = k rate rounded to the nearest whole number,
    ties to even, and the sum s (k - R) q is exact (+0 when R = k). Any other value or rate takes the
    expression itself. */
inline double decayTowardsZero (double value, double rate) noexcept
{
#if defined(__SIZEOF_INT128__)
    constexpr std::uint64_t signBit = 0x8000000000000000ull;
    constexpr std::uint64_t mantissaMask = 0x000fffffffffffffull;
    constexpr std::uint64_t implicitBit = 0x0010000000000000ull;
    constexpr int exponentBias = 1075;  // rate = mantissa * 2^(exponent - 1075)
    constexpr double smallestRate = 0x1p-60; // keeps the shift below 128
    constexpr double largestRate = 1.0;

    std::uint64_t bits;
    std::memcpy (&bits, &value, sizeof bits);
    const auto count = bits & ~signBit;

    if (count != 0 && count <= mantissaMask && rate >= smallestRate && rate <= largestRate)
    {
        std::uint64_t rateBits;
        std::memcpy (&rateBits, &rate, sizeof rateBits);
        const auto rateMantissa = (rateBits & mantissaMask) | implicitBit;
        const auto shift = exponentBias - (int) (rateBits >> 52);

        const auto product = (unsigned __int128) count * rateMantissa;
        auto rounded = (std::uint64_t) (product >> shift);
        const auto remainder = product - ((unsigned __int128) rounded << shift);
        const auto half = (unsigned __int128) 1 << (shift - 1);
        if (remainder > half || (remainder == half && (rounded & 1u) != 0))
            ++rounded;

        const auto remaining = count - rounded;
        if (remaining == 0)
            return 0.0;

        const auto resultBits = (bits & signBit) | remaining;
        double result;
        std::memcpy (&result, &resultBits, sizeof result);
        return result;
    }
#endif
    return value + (0.0 - value) * rate;
}

#if defined(__GNUC__) && defined(__SIZEOF_INT128__)
    #define TESSALINE_DECAY_STEPS_IN_LANES 1
namespace detail
{
    /** decayTowardsZero's step-count form for subnormal values, on a vector of lanes (the compiler's
        generic vector types, doubles and 64-bit integers of the same size) and in normal-sized
        floating point only, so that it also holds where subnormal inputs are taken as zero: the
        count k comes out of the bits as an exact double, k rate is formed with the error its
        rounding left (Dekker's exact product), and that error settles a product that lands on a
        half. Only lanes with a subnormal value and a rate in [2^-60, 1] are meaningful. */
    template <typename Lanes, typename Bits>
    __attribute__ ((always_inline)) inline void decaySubnormalSteps (const Lanes& value, const Lanes& rate, Lanes& result) noexcept
    {
        constexpr long long mantissaMask = 0x000fffffffffffffll;
        constexpr long long signBit = (long long) 0x8000000000000000ull;
        constexpr double splitter = 134217729.0; // 2^27 + 1
        const Lanes zero {};
        const auto twoTo52 = zero + 0x1p52;

        const auto bits = (Bits) value;
        const auto count = (Lanes) ((bits & mantissaMask) | (Bits) twoTo52) - twoTo52;

        const auto countSplit = count * splitter;
        const auto countHigh = countSplit - (countSplit - count);
        const auto countLow = count - countHigh;
        const auto rateSplit = rate * splitter;
        const auto rateHigh = rateSplit - (rateSplit - rate);
        const auto rateLow = rate - rateHigh;
        const auto product = count * rate;
        const auto error = (((countHigh * rateHigh - product) + countHigh * rateLow) + countLow * rateHigh) + countLow * rateLow;

        // k rate to the nearest whole number, ties to even (the product is below 2^52).
        const auto nearest = (product + twoTo52) - twoTo52;
        const auto offset = product - nearest;
        const auto onHalf = (offset == 0.5) | (offset == -0.5);
        const auto rounded = (onHalf & (error > zero)) ? product + 0.5 : ((onHalf & (error < zero)) ? product - 0.5 : nearest);

        const auto remaining = count - rounded;
        const auto remainingBits = (Bits) (remaining + twoTo52) - (Bits) twoTo52;
        result = remaining == zero ? zero : (Lanes) ((bits & signBit) | remainingBits);
    }
} // namespace detail
#endif

#if defined(__SSE2__)
namespace detail
{
    /** All ones in the lanes that hold a subnormal value, read from the bits so that a processor
        told to take subnormal inputs as zero still sees them. */
    inline __m128d subnormalLanes (__m128d value) noexcept
    {
        const auto magnitude = _mm_andnot_si128 (_mm_set1_epi64x ((long long) 0x8000000000000000ull), _mm_castpd_si128 (value));
        const auto exponentZero = _mm_cmplt_epi32 (magnitude, _mm_set1_epi32 (0x00100000)); // meaningful in the upper halves
        const auto halvesZero = _mm_cmpeq_epi32 (magnitude, _mm_setzero_si128());
        const auto allZero = _mm_and_si128 (halvesZero, _mm_shuffle_epi32 (halvesZero, _MM_SHUFFLE (2, 3, 0, 1)));
        return _mm_castsi128_pd (_mm_andnot_si128 (allZero, _mm_shuffle_epi32 (exponentZero, _MM_SHUFFLE (3, 3, 1, 1))));
    }
} // namespace detail
#endif

/** The lanes that hold a subnormal value, read from the bits (as decayTowardsZero does). */
inline LaneMask subnormalLanes (LanePair value) noexcept
{
#if defined(__SSE2__)
    return { detail::subnormalLanes (value.v) };
#else
    return { { std::fpclassify (value.lane0()) == FP_SUBNORMAL, std::fpclassify (value.lane1()) == FP_SUBNORMAL } };
#endif
}

/** decayTowardsZero lane by lane. */
inline LanePair decayTowardsZero (LanePair value, LanePair rate) noexcept
{
#if defined(__SSE2__) && defined(TESSALINE_DECAY_STEPS_IN_LANES)
    const auto zero = LanePair::both (0.0);
    const auto subnormal = subnormalLanes (value);
    if (! subnormal.any())
        return value + (zero - value) * rate;

    const auto stepped = subnormal & (rate >= LanePair::both (0x1p-60)) & (rate <= LanePair::both (1.0));
    const auto other = select (stepped, zero, value);
    LanePair steps;
    detail::decaySubnormalSteps<__m128d, __m128i> (value.v, rate.v, steps.v);
    return select (stepped, steps, other + (zero - other) * rate);
#else
    return LanePair::of (decayTowardsZero (value.lane0(), rate.lane0()), decayTowardsZero (value.lane1(), rate.lane1()));
#endif
}
} // namespace tessaline
