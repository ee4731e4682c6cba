#pragma once

#include <array>
#include <cstddef>

#include "engine/blocks/DirectFormSection.h"

namespace tessaline
{
/** An elliptic section's coefficients as printed (g, a1, a2, b1), in the section's field order. */
constexpr DirectFormCoefficients ellipticSection (double g, double a1, double a2, double b1) noexcept
{
    return { g, a1, a2, b1 };
}

// The fixed chain of sections, DirectFormCascade, lives beside the section itself.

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

private:
    double w1 = 0.0;
    double w2 = 0.0;
};
} // namespace tessaline
