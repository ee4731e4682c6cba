#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/blocks/utilities/CheckedMath.h"

namespace tessaline
{
/** The cube of a base from 2^-300 up to 2^300, rounded once to the nearest double, where that
    rounding is certain and the result is not a power of two: the base's 53-bit significand is cubed
    exactly in integers. Returns false, leaving `cube` alone, where the exact cube lies within 1/32 of
    a last place of a halfway point, where it rounds to a power of two, for other bases, and where
    the compiler has no 128-bit integers.

    There it is exactly what powChecked (base, 3.0) gives: that rounds the exact cube once as well
    unless it lies that close to a halfway point or rounds to a power of two (where the library's
    pow decides). */
inline bool cubeRoundedOnce (double base, double& cube) noexcept
{
#if defined(__SIZEOF_INT128__)
    using Wide = unsigned __int128;
    constexpr int fractionWidth = 52;
    constexpr std::uint64_t fractionBits = (std::uint64_t { 1 } << fractionWidth) - 1;
    constexpr int exponentBias = 1023;
    constexpr int lowestExponent = exponentBias - 300;  // 2^-300
    constexpr int highestExponent = exponentBias + 299; // below 2^300

    std::uint64_t bits;
    std::memcpy (&bits, &base, sizeof bits);
    const auto exponent = static_cast<int> (bits >> fractionWidth); // the sign bit makes it fall outside
    if (exponent < lowestExponent || exponent > highestExponent)
        return false;

    // base = m 2^(exponent - bias - 52), so base^3 = m^3 2^(3 (exponent - bias - 52)), m^3 in [2^156, 2^159).
    const auto m = (bits & fractionBits) | (std::uint64_t { 1 } << fractionWidth);
    const auto square = Wide { m } * m;
    const auto low = Wide { static_cast<std::uint64_t> (square) } * m;
    const auto high = Wide { static_cast<std::uint64_t> (square >> 64) } * m;

    // The cube's leading bits in one word (from bit 95 of m^3 upwards, so its top bit is bit 61, 62
    // or 63): the 53 leading ones are the significand, the 9 to 11 below them the leading part of the
    // rest, which what is left out raises by less than 2^-9 of a last place.
    constexpr int wordShift = 95;
    const auto word = static_cast<std::uint64_t> ((high + (low >> 64)) >> (wordShift - 64));
    const auto restWidth = 63 - __builtin_clzll (word) - fractionWidth; // 9 to 11
    auto significand = word >> restWidth;
    const auto rest = word << (64 - restWidth); // in 2^-64 of a last place

    constexpr std::uint64_t half = std::uint64_t { 1 } << 63;
    constexpr std::uint64_t margin = std::uint64_t { 1 } << 59;  // 1/32 of a last place
    constexpr std::uint64_t leftOut = std::uint64_t { 1 } << 55; // 2^-9 of one
    if (rest >= half - margin - leftOut && rest <= half + margin)
        return false;

    significand += rest > half ? 1 : 0;
    if ((significand & fractionBits) == 0) // a power of two (also where rounding carried to 2^53)
        return false;

    const auto cubeExponent = static_cast<std::uint64_t> (restWidth + wordShift + 3 * (exponent - exponentBias - fractionWidth) + fractionWidth + exponentBias);
    bits = (cubeExponent << fractionWidth) | (significand & fractionBits);
    std::memcpy (&cube, &bits, sizeof cube);
    return true;
#else
    static_cast<void> (base);
    static_cast<void> (cube);
    return false;
#endif
}

/** powChecked (base, 3.0) to the last bit, without its cost where cubeRoundedOnce is certain.
    Elsewhere the library's pow itself: powChecked's own cube gives way to it in the same places, and
    for a cube it settles no special case differently. */
inline double checkedCube (double base) noexcept
{
    double cube;
    return cubeRoundedOnce (base, cube) ? cube : std::pow (base, 3.0);
}
} // namespace tessaline
