/*
 * Draws uniform noise in (-1, 1) from a multiplicative congruential generator. mixSeed turns a
 * seed parameter into a start state, seed stores it and draws once, and each later draw advances
 * the same state. An unseeded source keeps state 0, so every draw gives -1.0.
 */
#include "engine/blocks/RandomSource.h"

#include <cmath>

namespace tessaline
{
double nextUniform (std::uint32_t& state) noexcept
{
    // Schrage's factorisation keeps 16807 * state inside 32 bits.
    constexpr std::uint32_t quotientDivisor = 127773; // (2^31 - 1) / 16807
    constexpr std::uint32_t multiplier = 16807;
    constexpr std::uint32_t remainderFactor = 2836; // (2^31 - 1) mod 16807
    constexpr std::uint32_t modulus = 2147483647;
    constexpr double inverseModulus = 4.656612875245797e-10;

    // state = q * 127773 + r, so 16807 * state mod (2^31 - 1) equals 16807 r - 2836 q, with the
    // modulus added back when that difference would be negative.
    const auto q = state / quotientDivisor;
    const auto r = state - quotientDivisor * q;
    const auto t1 = multiplier * r;
    const auto t2 = remainderFactor * q;
    state = t1 >= t2 ? t1 - t2 : t1 - t2 + modulus;
    return static_cast<double> (state) * inverseModulus;
}

std::uint32_t mixSeed (double seedParameter) noexcept
{
    constexpr double twoToThe32 = 4294967296.0;
    constexpr std::uint32_t lowHalfTopBit = 0x8000;
    constexpr std::uint32_t replacementForLowSeeds = 1144108930;
    constexpr std::uint32_t largestState = 2147483646;

    auto reduced = std::fmod (std::floor (seedParameter), twoToThe32);
    if (! std::isfinite (reduced))
        reduced = 0.0;
    // Wraps negative seeds: -1 floors to -1 and becomes 4294967295.
    if (reduced < 0.0)
        reduced += twoToThe32;

    const auto s = static_cast<std::uint32_t> (reduced);
    // Unsigned arithmetic wraps modulo 2^32; a seed of 0 mixes to 0 and takes the replacement.
    const auto mixed = (s >> 16) + ((s + (s & lowHalfTopBit)) << 16) + (s & lowHalfTopBit);

    if (mixed < 1)
        return replacementForLowSeeds;
    if (mixed > largestState)
        return largestState;
    return mixed;
}

void RandomSource::seed (double seedParameter) noexcept
{
    state = mixSeed (seedParameter);
    // The first draw's value is ready in value at once.
    draw();
}

double RandomSource::draw() noexcept
{
    constexpr double low = -1.0;
    constexpr double high = 1.0;
    value = nextUniform (state) * (high - low) + low;
    return value;
}
} // namespace tessaline
