#pragma once

#include <cmath>

#include "engine/blocks/ChannelPair.h"
#include "engine/blocks/LanePair.h"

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

/** An OnePoleSection per channel, both channels side by side (left in lane 0): each channel gets
    exactly the arithmetic of its own section. */
class StereoOnePoleSection
{
public:
    LanePair lowPass (LanePair x, const OnePoleCoefficients& c) noexcept
    {
        const auto w1Now = w1.lanes();
        const auto w = LanePair::both (c.b) * x + LanePair::both (c.p) * w1Now;
        w1.set (w);
        return w + w1Now;
    }

    LanePair highPass (LanePair x, const OnePoleCoefficients& c) noexcept
    {
        const auto w1Now = w1.lanes();
        const auto w = LanePair::both (c.b) * x + LanePair::both (c.p) * w1Now;
        w1.set (w);
        return w - w1Now;
    }

    void reset() noexcept { w1 = ChannelPair {}; }

    /** Channel by channel. */
    void clearIfNotFinite() noexcept
    {
        for (auto& w : w1.value)
            w = std::isfinite (w) ? w : 0.0;
    }

    LanePair state() const noexcept { return w1.lanes(); }

private:
    ChannelPair w1;
};
} // namespace tessaline
