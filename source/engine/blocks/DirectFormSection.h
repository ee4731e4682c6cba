#pragma once

#include <array>
#include <cstddef>

namespace tessaline
{
/** Coefficients of a second-order section in the chain's direct form II with an input gain:
    w = g x - a1 w1 - a2 w2, y = w + b1 w1 + b2 w2. The numerator is {1, b1, b2}: {1, 2, 1} for a
    Butterworth low-pass, {1, -2, 1} for a high-pass, {1, b1, 1} for an elliptic section, {1, 0, -1}
    for a band-pass. Kept as printed, never re-derived. */
struct DirectFormCoefficients
{
    double g = 1.0;
    double a1 = 0.0;
    double a2 = 0.0;
    double b1 = 0.0;
    double b2 = 0.0;

    static constexpr DirectFormCoefficients lowPass (double g, double a1, double a2) noexcept
    {
        return { g, a1, a2, 2.0, 1.0 };
    }

    static constexpr DirectFormCoefficients highPass (double g, double a1, double a2) noexcept
    {
        return { g, a1, a2, -2.0, 1.0 };
    }

    static constexpr DirectFormCoefficients elliptic (double g, double a1, double a2, double b1) noexcept
    {
        return { g, a1, a2, b1, 1.0 };
    }
};

/** The two state words of one direct-form section. A numerator factor of 1, 2, -2, 0 or -1 is exact,
    so the general form gives bit for bit what the printed form of each section gives. */
class DirectFormSection
{
public:
    double process (double x, const DirectFormCoefficients& c) noexcept
    {
        const auto w = c.g * x - c.a1 * w1 - c.a2 * w2;
        const auto y = w + c.b1 * w1 + c.b2 * w2;
        w2 = w1;
        w1 = w;
        return y;
    }

    void reset() noexcept { w1 = w2 = 0.0; }

private:
    double w1 = 0.0;
    double w2 = 0.0;
};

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
} // namespace tessaline
