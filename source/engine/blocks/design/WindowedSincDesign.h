#pragma once

#include <array>
#include <cmath>
#include <cstddef>

#include "engine/blocks/utilities/MathConstants.h"
namespace tessaline
{
/** Taps of a symmetric linear-phase low-pass of N taps: a sinc at cutOff (a fraction of the sample
    rate) under a Blackman window w[k] = 0.42 - 0.5 cos(2 pi k / (N - 1)) + 0.08 cos(4 pi k / (N - 1)),
    whose first and last taps are exactly 0, scaled so the taps add up to 1 (unity DC gain). A pure
    design: meant to run once, when the owner is built, never per sample. */
template <std::size_t N>
std::array<double, N> designBlackmanSincLowPass (double cutOff) noexcept
{
    static_assert (N >= 3, "needs a centre and two ends");

    using math::pi;
    constexpr double windowConstant = 0.42;
    constexpr double windowCosine1 = 0.5;
    constexpr double windowCosine2 = 0.08;

    const auto span = (double) (N - 1);
    const auto centre = span / 2.0;

    std::array<double, N> taps {};

    // The first half and the centre, mirrored, so the taps are exactly symmetric; the window is 0 at
    // both ends.
    for (std::size_t k = 1; 2 * k <= N - 1; ++k)
    {
        const auto phase = 2.0 * pi * (double) k / span;
        const auto window = windowConstant - windowCosine1 * std::cos (phase) + windowCosine2 * std::cos (2.0 * phase);
        const auto t = (double) k - centre;
        const auto sinc = t == 0.0 ? 2.0 * cutOff : std::sin (2.0 * pi * cutOff * t) / (pi * t);
        taps[k] = taps[N - 1 - k] = sinc * window;
    }

    double sum = 0.0;
    for (const auto tap : taps)
        sum += tap;

    for (auto& tap : taps)
        tap /= sum;

    return taps;
}
} // namespace tessaline
