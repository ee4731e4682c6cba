/*
 * Derives a generator start state from a seed parameter and seeds a noise source, whose first draw
 * is then ready in its value.
 */
#include "engine/blocks/utilities/RandomSource.h"

#include <cmath>

namespace tessaline
{
std::uint32_t mixSeed (double seedParameter) noexcept
{
    constexpr double twoToThe32 = 4294967296.0;
    constexpr std::uint32_t lowHalfTopBit = 0x8000;
    constexpr std::uint32_t replacementForLowSeeds = 1144108930;
    constexpr std::uint32_t largestState = 2147483646;

    auto reduced = std::fmod (std::floor (seedParameter), twoToThe32);
    // NaN or infinite seeds make fmod give NaN, so they start from 0.
    if (! std::isfinite (reduced))
        reduced = 0.0;
    if (reduced < 0.0)
        reduced += twoToThe32;

    const auto s = static_cast<std::uint32_t> (reduced);
    // Wraps modulo 2^32: a seed of 1 gives 65536.
    const auto mixed = (s >> 16) + ((s + (s & lowHalfTopBit)) << 16) + (s & lowHalfTopBit);

    // Keeps the state off the generator's fixed point 0 and below its modulus.
    if (mixed < 1)
        return replacementForLowSeeds;
    if (mixed > largestState)
        return largestState;
    return mixed;
}

void RandomSource::seed (double seedParameter) noexcept
{
    state = mixSeed (seedParameter);
    draw();
}

} // namespace tessaline
