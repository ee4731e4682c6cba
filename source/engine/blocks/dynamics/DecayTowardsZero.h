#pragma once

#include <cstdint>
#include <cstring>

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
} // namespace tessaline
