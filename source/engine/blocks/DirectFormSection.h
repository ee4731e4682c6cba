#pragma once

namespace tessaline
{
/** Coefficients of a second-order direct-form-II section with input gain g and a numerator [1, b1, 1]:
    w = g x - a1 w1 - a2 w2, y = w + b1 w1 + w2. Butterworth low-passes have b1 = 2, high-passes
    b1 = -2; elliptic sections keep their zeros on the unit circle with any b1. */
struct DirectFormCoefficients
{
    double g = 1.0;
    double b1 = 0.0;
    double a1 = 0.0;
    double a2 = 0.0;

    static constexpr DirectFormCoefficients lowPass (double g, double a1, double a2) noexcept
    {
        constexpr double lowPassNumerator = 2.0;
        return { g, lowPassNumerator, a1, a2 };
    }

    static constexpr DirectFormCoefficients highPass (double g, double a1, double a2) noexcept
    {
        constexpr double highPassNumerator = -2.0;
        return { g, highPassNumerator, a1, a2 };
    }
};

/** The state of one direct-form-II section; the coefficients come with each call. */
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
