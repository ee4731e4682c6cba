#pragma once

// The chain's second-order direct-form-II sections (the first-order one is the one-pole of
// OnePoleSection.h), for one value (double) or several lanes (LanePair, LaneQuad). The coefficients come with each call, so one constant table serves every
// channel, and every form runs the same template, so each lane rounds exactly as the plain value does.

#include <array>
#include <cmath>
#include <cstddef>

#include "engine/blocks/filters/AllPassSections.h"
#include "engine/blocks/filters/BiquadSection.h"
#include "engine/blocks/lanes/ChannelPair.h"
#include "engine/blocks/lanes/LanePair.h"

namespace tessaline
{
/** Coefficients of a second-order direct-form-II section with an input gain: w = g x - a1 w1 - a2 w2,
    y = w + b1 w1 + b2 w2, the numerator g [1, b1, b2]. The chain's sections are mostly symmetric
    ([1, b1, 1]): a numerator of [1, -2, 1] makes a high-pass, [1, 2, 1] a low-pass, and the elliptic
    sections put their zeros on the unit circle with b1. */
template <typename Value>
struct DirectFormWords
{
    Value g = filled<Value> (1.0);
    Value a1 = filled<Value> (0.0);
    Value a2 = filled<Value> (0.0);
    Value b1 = filled<Value> (0.0);
    Value b2 = filled<Value> (1.0);

    static constexpr double highPassNumerator = -2.0;
    static constexpr double lowPassNumerator = 2.0;

    static constexpr DirectFormWords highPass (double g, double a1, double a2) noexcept { return { g, a1, a2, highPassNumerator }; }
    static constexpr DirectFormWords lowPass (double g, double a1, double a2) noexcept { return { g, a1, a2, lowPassNumerator }; }

    /** A plain section in every lane. */
    static DirectFormWords of (const DirectFormWords<double>& c) noexcept
    {
        return { filled<Value> (c.g), filled<Value> (c.a1), filled<Value> (c.a2), filled<Value> (c.b1), filled<Value> (c.b2) };
    }

    /** A section b0 + b1 z^-1 + b2 z^-2 over a, normalised as the section rule normalises it, with
        g = b0 and its numerator divided by b0 (not 0): its values within rounding. */
    static DirectFormWords of (const SectionCoefficients& section) noexcept
    {
        const auto p = prepareSection (section.b, section.a);
        const auto b0 = p.b0.value[0];
        return of (DirectFormWords<double> { b0, p.a1.value[0], p.a2.value[0], p.b1.value[0] / b0, p.b2.value[0] / b0 });
    }

    /** In a quad: the first pair of lanes runs `first`, the second `second` (either a plain section or
        a SectionCoefficients). */
    template <typename First, typename Second>
    static DirectFormWords sideBySide (const First& first, const Second& second) noexcept
    {
        const auto a = DirectFormWords<LanePair>::of (first);
        const auto b = DirectFormWords<LanePair>::of (second);
        return { Value::of (a.g, b.g), Value::of (a.a1, b.a1), Value::of (a.a2, b.a2), Value::of (a.b1, b.b1), Value::of (a.b2, b.b2) };
    }
};

using DirectFormCoefficients = DirectFormWords<double>;

/** The second-order section in the direct form, with the numerator's shape: evenEnds is the symmetric
    [1, b1, 1] (y = w + b1 w1 + w2), oppositeEnds the band-pass [1, 0, -1] (y = w - w2), unitEnds the
    symmetric one without its gain (w = x - a1 w1 - a2 w2, the gain applied elsewhere), unitLead the
    general one without its gain. Adding b1 w1 with b1 = -2 gives exactly w - 2 w1, so the high-pass and
    low-pass are the same arithmetic as their own written-out equations. */
template <typename Value, Numerator Shape>
class DirectForm
{
    static constexpr bool unitLead = Shape == Numerator::unitLead || Shape == Numerator::unitEnds;

public:
    using Coefficients = DirectFormWords<Value>;

    TESSALINE_LANES_INLINE Value process (Value x, const Coefficients& c) noexcept
    {
        const auto w = input (x, c) - c.a1 * w1 - c.a2 * w2;
        const auto y = output (w, c);
        w2 = w1;
        w1 = w;
        return y;
    }

    void reset() noexcept { w1 = w2 = Value {}; }
    void clearIfNotFinite() noexcept { clearNonFiniteLanes<Value> (w1, w2); }

    /** In a quad: clears the states of the second pair of lanes only (its filter starts again while
        the first runs on). */
    void clearSecondPair() noexcept
    {
        w1 = Value::of (w1.first(), LanePair::both (0.0));
        w2 = Value::of (w2.first(), LanePair::both (0.0));
    }

private:
    TESSALINE_LANES_INLINE Value input (Value x, const Coefficients& c) const noexcept
    {
        if constexpr (unitLead)
            return x;
        else
            return c.g * x;
    }

    TESSALINE_LANES_INLINE Value output (Value w, const Coefficients& c) const noexcept
    {
        if constexpr (Shape == Numerator::oppositeEnds)
            return w - w2;
        else if constexpr (Shape == Numerator::evenEnds || Shape == Numerator::unitEnds)
            return w + c.b1 * w1 + w2;
        else
            return w + c.b1 * w1 + c.b2 * w2;
    }

    Value w1 {};
    Value w2 {};
};

/** Sections applied in order, each with its own state. */
template <std::size_t NumSections, typename Value = double>
class DirectFormCascade
{
public:
    using Section = DirectForm<Value, Numerator::evenEnds>;
    using Coefficients = std::array<typename Section::Coefficients, NumSections>;

    /** A plain cascade in every lane. */
    static Coefficients of (const std::array<DirectFormCoefficients, NumSections>& c) noexcept
    {
        Coefficients lanes;
        for (std::size_t i = 0; i < NumSections; ++i)
            lanes[i] = Section::Coefficients::of (c[i]);
        return lanes;
    }

    TESSALINE_LANES_INLINE Value process (Value x, const Coefficients& c) noexcept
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
    std::array<Section, NumSections> sections {};
};

// The plain sections.
using DirectFormSection = DirectForm<double, Numerator::evenEnds>;
using DirectFormBandPass = DirectForm<double, Numerator::oppositeEnds>;
using FirstOrderAllPass = FirstOrderAllPassSection<double>;
} // namespace tessaline
