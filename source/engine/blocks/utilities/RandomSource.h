#pragma once

#include <cstdint>

namespace tessaline
{
/** One step of a minimal-standard multiplicative congruential generator (multiplier 16807, modulus
    2^31 - 1). A state of 0 is a fixed point. */
inline std::uint32_t nextGeneratorState (std::uint32_t state) noexcept
{
    // The product of any 32-bit state and the multiplier fits in 47 bits. The modulus is 2^31 - 1, so
    // 2^31 leaves a remainder of 1: the product's bits above the lowest 31 fold back onto them with an
    // addition, and one subtraction of the modulus completes the remainder (the fold stays below twice
    // the modulus). It equals Schrage's 32-bit factorisation for every state.
    constexpr std::uint64_t multiplier = 16807;
    constexpr std::uint64_t modulus = 2147483647;

    const auto product = state * multiplier;
    const auto folded = (product & modulus) + (product >> 31);
    return static_cast<std::uint32_t> (folded >= modulus ? folded - modulus : folded);
}

/** 1 / (2^31 - 1): a generator state scaled into the open interval (0, 1). */
constexpr double generatorStateScale = 4.656612875245797e-10;

/** Advances the generator and returns the new state scaled into the open interval (0, 1); a state
    of 0 stays 0 and yields 0.0. */
inline double nextUniform (std::uint32_t& state) noexcept
{
    state = nextGeneratorState (state);
    return static_cast<double> (state) * generatorStateScale;
}

/** Turns a seed parameter into a start state in [1, 2^31 - 2]: floored, reduced modulo 2^32,
    bit-mixed, and moved into the generator's range when the mix falls outside it. */
std::uint32_t mixSeed (double seedParameter) noexcept;

/** One noise source of the chain: a generator state and its last draw, a uniform value in (-1, 1). */
struct RandomSource
{
    std::uint32_t state = 0;
    double value = 0.0;

    /** Sets the start state from the seed parameter and draws the first value. */
    void seed (double seedParameter) noexcept;

    /** Draws the next value and keeps it in `value`. */
    double draw() noexcept
    {
        constexpr double low = -1.0;
        constexpr double high = 1.0;
        // The scale and the width taken together: the width is 2, so the product rounds as the
        // uniform value times the width would.
        state = nextGeneratorState (state);
        value = static_cast<double> (state) * (generatorStateScale * (high - low)) + low;
        return value;
    }
};
} // namespace tessaline
