#pragma once

#include <array>
#include <cstddef>

#include "engine/blocks/DirectFormSection.h"

namespace tessaline
{
/** An elliptic section's coefficients as printed (g, a1, a2, b1), in the section's field order. */
constexpr DirectFormCoefficients ellipticSection (double g, double a1, double a2, double b1) noexcept
{
    return { g, b1, a1, a2 };
}

/** A fixed chain of direct-form sections for one channel, applied in table order (each section's g
    on the previous section's output). */
template <std::size_t NumSections>
class DirectFormCascade
{
public:
    using Coefficients = std::array<DirectFormCoefficients, NumSections>;

    double process (double x, const Coefficients& c) noexcept
    {
        for (std::size_t k = 0; k < NumSections; ++k)
            x = sections[k].process (x, c[k]);
        return x;
    }

    void reset() noexcept
    {
        for (auto& s : sections)
            s.reset();
    }

private:
    std::array<DirectFormSection, NumSections> sections {};
};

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
