#pragma once

#include <cmath>

#include "engine/blocks/LanePair.h"
#include "engine/blocks/OnePoleSection.h"

namespace tessaline
{
/** OnePoleSection on two lanes at once (the two channels, or two bands): w1 holds the two lanes'
    states side by side, and each lane runs exactly its own section's arithmetic. */
struct OnePoleLanes
{
    double w1[2] {};

    LanePair lowPass (LanePair x, const OnePoleCoefficients& c) noexcept
    {
        const auto previous = LanePair::load (w1);
        const auto w = LanePair::both (c.b) * x + LanePair::both (c.p) * previous;
        w.store (w1);
        return w + previous;
    }

    void clearIfNotFinite() noexcept
    {
        for (auto& state : w1)
            state = std::isfinite (state) ? state : 0.0;
    }

    LanePair highPass (LanePair x, const OnePoleCoefficients& c) noexcept
    {
        const auto previous = LanePair::load (w1);
        const auto w = LanePair::both (c.b) * x + LanePair::both (c.p) * previous;
        w.store (w1);
        return w - previous;
    }
};
} // namespace tessaline
