#pragma once

#include <cmath>

namespace tessaline
{
/** Coefficients of a bilinear one-pole section at 48 kHz with unity DC gain: w = b x + p w1. The
    stages keep them as named constants, transcribed as printed. */
struct OnePoleCoefficients
{
    double b = 0.0;
    double p = 0.0;

    /** The same section from its denominator coefficient a1 (p = -a1), as a low-pass: b = (1 + a1) / 2. */
    static constexpr OnePoleCoefficients lowPassFromA1 (double a1) noexcept { return { (1.0 + a1) / 2.0, -a1 }; }

    /** As a high-pass: b = (1 - a1) / 2. */
    static constexpr OnePoleCoefficients highPassFromA1 (double a1) noexcept { return { (1.0 - a1) / 2.0, -a1 }; }
};

/** The chain's one-pole section: w = b x + p w1, then y = w + w1 (low-pass, also every smoother) or
    y = w - w1 (high-pass). Only the state lives here; the coefficients come with each call. */
class OnePoleSection
{
public:
    double lowPass (double x, const OnePoleCoefficients& c) noexcept
    {
        const auto w = c.b * x + c.p * w1;
        const auto y = w + w1;
        w1 = w;
        return y;
    }

    double highPass (double x, const OnePoleCoefficients& c) noexcept
    {
        const auto w = c.b * x + c.p * w1;
        const auto y = w - w1;
        w1 = w;
        return y;
    }

    void reset() noexcept { w1 = 0.0; }
    void clearIfNotFinite() noexcept { w1 = std::isfinite (w1) ? w1 : 0.0; }

    double state() const noexcept { return w1; }

private:
    double w1 = 0.0;
};
} // namespace tessaline
