#pragma once

#include <array>

#include "engine/blocks/filters/BiquadSection.h"
#include "engine/blocks/lanes/LanePair.h"

namespace tessaline
{
/** Coefficients of a bilinear one-pole section at 48 kHz with unity DC gain: w = b x + p w1. The
    stages keep them as named constants, transcribed as printed. */
template <typename Value>
struct OnePoleWords
{
    Value b = filled<Value> (0.0);
    Value p = filled<Value> (0.0);

    /** The same section from its denominator coefficient a1 (p = -a1), as a low-pass: b = (1 + a1) / 2. */
    static constexpr OnePoleWords lowPassFromA1 (double a1) noexcept { return { (1.0 + a1) / 2.0, -a1 }; }

    /** As a high-pass: b = (1 - a1) / 2. */
    static constexpr OnePoleWords highPassFromA1 (double a1) noexcept { return { (1.0 - a1) / 2.0, -a1 }; }

    /** A plain section in every lane. */
    static OnePoleWords of (const OnePoleWords<double>& c) noexcept { return { filled<Value> (c.b), filled<Value> (c.p) }; }

    /** In a quad: the first pair of lanes runs `first`, the second `second`. */
    static OnePoleWords sideBySide (const OnePoleWords<double>& first, const OnePoleWords<double>& second) noexcept
    {
        return eachLane ({ first, first, second, second });
    }

    /** In a quad: lane k runs c[k]. */
    static OnePoleWords eachLane (const std::array<OnePoleWords<double>, 4>& c) noexcept
    {
        return { Value::of (LanePair::of (c[0].b, c[1].b), LanePair::of (c[2].b, c[3].b)),
                 Value::of (LanePair::of (c[0].p, c[1].p), LanePair::of (c[2].p, c[3].p)) };
    }

    /** In a pair: lane k runs c[k]. */
    static OnePoleWords eachLane (const std::array<OnePoleWords<double>, 2>& c) noexcept
    {
        return { Value::of (c[0].b, c[1].b), Value::of (c[0].p, c[1].p) };
    }
};

using OnePoleCoefficients = OnePoleWords<double>;

/** The first-order section in the direct form, the chain's one-pole: w = b x + p w1, then y = w + w1
    (the numerator b [1, 1]: a low-pass, also every smoother) or y = w - w1 (b [1, -1]: a high-pass).
    Only the state lives here; the coefficients, and so the numerator, come with each call. */
template <typename Value>
class OnePoleForm
{
public:
    using Coefficients = OnePoleWords<Value>;

    TESSALINE_LANES_INLINE Value lowPass (Value x, const Coefficients& c) noexcept { return lowPassStep (x, c, w1); }
    TESSALINE_LANES_INLINE Value highPass (Value x, const Coefficients& c) noexcept { return highPassStep (x, c, w1); }

    /** One sample on a state kept elsewhere, with any coefficients of this layout. */
    template <typename Words>
    TESSALINE_LANES_INLINE static Value lowPassStep (Value x, const Words& c, Value& w1) noexcept
    {
        const auto w = c.b * x + c.p * w1;
        const auto y = w + w1;
        w1 = w;
        return y;
    }

    template <typename Words>
    TESSALINE_LANES_INLINE static Value highPassStep (Value x, const Words& c, Value& w1) noexcept
    {
        const auto w = c.b * x + c.p * w1;
        const auto y = w - w1;
        w1 = w;
        return y;
    }

    void reset() noexcept { w1 = Value {}; }
    void clearIfNotFinite() noexcept { clearNonFiniteLanes<Value> (w1); }

    Value state() const noexcept { return w1; }

private:
    Value w1 {};
};

using OnePoleSection = OnePoleForm<double>;
} // namespace tessaline
