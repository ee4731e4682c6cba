#pragma once

// An all-pass section whose numerator is its denominator reversed, in the transposed direct form, for
// one value (double) or several lanes (LanePair, LaneQuad): the reversal lets one multiply serve each
// coefficient twice, so a second-order section costs three multiplies where a general one costs five.
// The same template runs every form, so the lanes round exactly as the plain value does.

#include <array>
#include <cstddef>

namespace tessaline
{
/** (a2 + a1 z^-1 + z^-2) / (1 + a1 z^-1 + a2 z^-2): y = a2 x + z1, z1 := a1 (x - y) + z2,
    z2 := x - a2 y. */
template <typename Value>
class SecondOrderAllPassSection
{
public:
    struct Coefficients
    {
        Value a1, a2;
    };

    Value process (Value x, const Coefficients& c) noexcept
    {
        const auto y = c.a2 * x + z1;
        z1 = c.a1 * (x - y) + z2;
        z2 = x - c.a2 * y;
        return y;
    }

private:
    Value z1 {};
    Value z2 {};
};

/** (c + z^-1) / (1 + c z^-1) in the direct form: w = x - c s, y = c w + s, s := w. */
template <typename Value>
class FirstOrderAllPassSection
{
public:
    Value process (Value x, Value c) noexcept
    {
        const auto w = x - c * s;
        const auto y = c * w + s;
        s = w;
        return y;
    }

    void reset() noexcept { s = Value {}; }

private:
    Value s {};
};

/** N first-order all-passes (c + z^-1) / (1 + c z^-1) in series, all with one coefficient, each in the
    direct form y = c (x - y1) + x1: one multiply a stage. A stage's previous input is the previous
    stage's previous output, so the chain keeps N + 1 past values where separate sections would keep
    2 N. Run it a stage at a time, in order, every stage on every sample. */
template <typename Value, std::size_t N>
class FirstOrderAllPassChain
{
public:
    /** Stage k (0 to N - 1) on its input: the chain's input for stage 0, else stage k - 1's output. */
    Value process (std::size_t k, Value x, Value c) noexcept
    {
        const auto y = c * (x - past[k + 1]) + past[k];
        past[k] = x;
        if (k == N - 1)
            past[N] = y;
        return y;
    }

private:
    std::array<Value, N + 1> past {}; // the previous input of each stage, then the last stage's previous output
};
} // namespace tessaline
