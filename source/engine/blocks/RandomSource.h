#pragma once

#include <cstdint>

namespace tessaline
{
/** Advances a minimal-standard multiplicative congruential generator (multiplier 16807, modulus
    2^31 - 1) and returns the new state scaled into the open interval (0, 1). A state of 0 is a
    fixed point: it stays 0 and yields 0.0. */
double nextUniform (std::uint32_t& state) noexcept;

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
    double draw() noexcept;
};
} // namespace tessaline
