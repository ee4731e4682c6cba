#pragma once

namespace tessaline
{
/** A second-order section in direct form II with an input gain and a symmetric numerator
    [1, b1, 1]: w = g x - a1 w1 - a2 w2, y = w + b1 w1 + w2. The low-pass and high-pass forms are the
    numerators [1, 2, 1] and [1, -2, 1]. The coefficients are the stages' named constants, as printed. */
struct DirectFormCoefficients
{
    double g = 1.0;
    double a1 = 0.0;
    double a2 = 0.0;
    double b1 = 0.0;

    static constexpr DirectFormCoefficients lowPass (double g, double a1, double a2) noexcept { return { g, a1, a2, 2.0 }; }
    static constexpr DirectFormCoefficients highPass (double g, double a1, double a2) noexcept { return { g, a1, a2, -2.0 }; }
};

/** The two state words of one such section; the coefficients come with each call. */
class DirectFormSection
{
public:
    double process (double x, const DirectFormCoefficients& c) noexcept
    {
        const auto w = c.g * x - c.a1 * w1 - c.a2 * w2;
        const auto y = w + c.b1 * w1 + w2;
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
