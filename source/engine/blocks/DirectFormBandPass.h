#pragma once

#include <cmath>

#include "engine/blocks/DirectFormSection.h"

namespace tessaline
{
/** A second-order band-pass in the same direct form with the numerator [1, 0, -1]:
    w = g x - a1 w1 - a2 w2, y = w - w2. */
class DirectFormBandPass
{
public:
    struct Coefficients
    {
        double g, a1, a2;
    };

    double process (double x, const Coefficients& c) noexcept
    {
        const auto w = c.g * x - c.a1 * w1 - c.a2 * w2;
        const auto y = w - w2;
        w2 = w1;
        w1 = w;
        return y;
    }

    void reset() noexcept { w1 = w2 = 0.0; }
    void clearIfNotFinite() noexcept
    {
        if (! (std::isfinite (w1) && std::isfinite (w2)))
            reset();
    }

private:
    double w1 = 0.0;
    double w2 = 0.0;
};
} // namespace tessaline
