#pragma once

#include <array>
#include <cmath>
#include <cstddef>

#include "engine/blocks/ChannelPair.h"
#include "engine/blocks/LanePair.h"

namespace tessaline
{
/** Coefficients of a second-order direct-form-II section with an input gain and a symmetric numerator
    [1, b1, 1]: w = g x - a1 w1 - a2 w2, y = w + b1 w1 + w2. A numerator of [1, -2, 1] makes it a
    high-pass, [1, 2, 1] a low-pass; the elliptic sections put their zeros on the unit circle with b1. */
struct DirectFormCoefficients
{
    double g = 1.0;
    double a1 = 0.0;
    double a2 = 0.0;
    double b1 = 0.0;

    static constexpr double highPassNumerator = -2.0;
    static constexpr double lowPassNumerator = 2.0;

    static constexpr DirectFormCoefficients highPass (double g, double a1, double a2) noexcept
    {
        return { g, a1, a2, highPassNumerator };
    }

    static constexpr DirectFormCoefficients lowPass (double g, double a1, double a2) noexcept
    {
        return { g, a1, a2, lowPassNumerator };
    }
};

/** The state of one such section. The coefficients come with each call, so one constant table serves
    every channel. Adding b1 w1 with b1 = -2 gives exactly w - 2 w1, so the high-pass and low-pass
    forms are the same arithmetic as their own written-out equations. */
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
    void clearIfNotFinite() noexcept
    {
        if (! (std::isfinite (w1) && std::isfinite (w2)))
            reset();
    }

private:
    double w1 = 0.0;
    double w2 = 0.0;
};

/** Sections applied in order, each with its own state. */
template <std::size_t NumSections>
class DirectFormCascade
{
public:
    using Coefficients = std::array<DirectFormCoefficients, NumSections>;

    double process (double x, const Coefficients& c) noexcept
    {
        for (std::size_t i = 0; i < NumSections; ++i)
            x = sections[i].process (x, c[i]);
        return x;
    }

    void reset() noexcept
    {
        for (auto& section : sections)
            section.reset();
    }

    void clearIfNotFinite() noexcept
    {
        for (auto& section : sections)
            section.clearIfNotFinite();
    }

private:
    std::array<DirectFormSection, NumSections> sections {};
};

/** First-order all-pass (c + z^-1) / (1 + c z^-1) in the form w = x - c s, y = c w + s, s := w. */
class FirstOrderAllPass
{
public:
    double process (double x, double c) noexcept
    {
        const auto w = x - c * s;
        const auto y = c * w + s;
        s = w;
        return y;
    }

    void reset() noexcept { s = 0.0; }

private:
    double s = 0.0;
};
} // namespace tessaline
