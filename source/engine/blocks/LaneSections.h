#pragma once

// The chain's small filter sections with several signals per vector operation: a LanePair holds two
// (usually the left and right channel of one signal), a LaneQuad four (two such pairs, usually the
// two filters of a crossover point on one signal). Each lane gets exactly the operations of the plain
// section, in the same order, so a stage that moves its filters here keeps its results bit for bit.
//
// Each section takes its coefficients broadcast once into the lanes (its Coefficients::of the plain
// form's coefficients, or sideBySide for two different filters in a quad), so that the step reads
// them straight from memory.

#include "engine/blocks/BiquadSection.h"
#include "engine/blocks/DirectFormBandPass.h"
#include "engine/blocks/DirectFormSection.h"
#include "engine/blocks/LanePair.h"
#include "engine/blocks/LaneQuad.h"
#include "engine/blocks/OnePoleSection.h"

#include <array>
#include <cmath>
#include <cstddef>

namespace tessaline
{
/** The lane forms of the plain sections' clearIfNotFinite: lane by lane, where any of a section's
    states is not finite, all of that lane's states are cleared; the other lanes run on. */
template <typename Lanes, typename... States>
void clearNonFiniteLanes (States&... states) noexcept
{
    constexpr std::size_t numLanes = sizeof (Lanes) / sizeof (double);
    std::array<std::array<double, numLanes>, sizeof...(States)> values;
    std::size_t next = 0;
    ((states.store (values[next++].data())), ...);

    for (std::size_t lane = 0; lane < numLanes; ++lane)
    {
        auto finite = true;
        for (const auto& state : values)
            finite = finite && std::isfinite (state[lane]);
        if (! finite)
            for (auto& state : values)
                state[lane] = 0.0;
    }

    next = 0;
    ((states = Lanes::load (values[next++].data())), ...);
}

/** OnePoleSection in each lane: w = b x + p w1, then y = w + w1 (low-pass) or w - w1 (high-pass).
    In a quad each lane may have its own coefficients: two sections side by side on both channels,
    or four smoothers of one detector run together. */
template <typename Lanes>
class OnePoleSectionLanes
{
public:
    struct Coefficients
    {
        Lanes b, p;

        static Coefficients of (const OnePoleCoefficients& c) noexcept { return { Lanes::both (c.b), Lanes::both (c.p) }; }

        /** In a quad: the first pair of lanes runs `first`, the second `second`. */
        static Coefficients sideBySide (const OnePoleCoefficients& first, const OnePoleCoefficients& second) noexcept
        {
            return eachLane ({ first, first, second, second });
        }

        /** In a quad: lane k runs c[k]. */
        static Coefficients eachLane (const std::array<OnePoleCoefficients, 4>& c) noexcept
        {
            return { Lanes::of (LanePair::of (c[0].b, c[1].b), LanePair::of (c[2].b, c[3].b)),
                     Lanes::of (LanePair::of (c[0].p, c[1].p), LanePair::of (c[2].p, c[3].p)) };
        }

        /** In a pair: lane k runs c[k]. */
        static Coefficients eachLane (const std::array<OnePoleCoefficients, 2>& c) noexcept
        {
            return { Lanes::of (c[0].b, c[1].b), Lanes::of (c[0].p, c[1].p) };
        }
    };

    Lanes lowPass (Lanes x, const Coefficients& c) noexcept
    {
        const auto w = c.b * x + c.p * w1;
        const auto y = w + w1;
        w1 = w;
        return y;
    }

    Lanes highPass (Lanes x, const Coefficients& c) noexcept
    {
        const auto w = c.b * x + c.p * w1;
        const auto y = w - w1;
        w1 = w;
        return y;
    }

    void clearIfNotFinite() noexcept { clearNonFiniteLanes<Lanes> (w1); }

    Lanes state() const noexcept { return w1; }

private:
    Lanes w1 = Lanes::both (0.0);
};

using LaneOnePoleSection = OnePoleSectionLanes<LanePair>;
using QuadOnePoleSection = OnePoleSectionLanes<LaneQuad>;

/** DirectFormSection in each lane: w = g x - a1 w1 - a2 w2, y = w + b1 w1 + w2. */
template <typename Lanes>
class DirectFormSectionLanes
{
public:
    struct Coefficients
    {
        Lanes g, a1, a2, b1;

        static Coefficients of (const DirectFormCoefficients& c) noexcept
        {
            return { Lanes::both (c.g), Lanes::both (c.a1), Lanes::both (c.a2), Lanes::both (c.b1) };
        }

        /** Two sections side by side in a quad: the first pair of lanes runs `first`. */
        static Coefficients sideBySide (const DirectFormCoefficients& first, const DirectFormCoefficients& second) noexcept
        {
            const auto a = DirectFormSectionLanes<LanePair>::Coefficients::of (first);
            const auto b = DirectFormSectionLanes<LanePair>::Coefficients::of (second);
            return { Lanes::of (a.g, b.g), Lanes::of (a.a1, b.a1), Lanes::of (a.a2, b.a2), Lanes::of (a.b1, b.b1) };
        }
    };

    Lanes process (Lanes x, const Coefficients& c) noexcept
    {
        const auto w = c.g * x - c.a1 * w1 - c.a2 * w2;
        const auto y = w + c.b1 * w1 + w2;
        w2 = w1;
        w1 = w;
        return y;
    }

    void clearIfNotFinite() noexcept { clearNonFiniteLanes<Lanes> (w1, w2); }

private:
    Lanes w1 = Lanes::both (0.0);
    Lanes w2 = Lanes::both (0.0);
};

using LaneDirectFormSection = DirectFormSectionLanes<LanePair>;

/** A direct-form section with a full numerator in each lane: w = g x - a1 w1 - a2 w2,
    y = w + b1 w1 + b2 w2. Lanes whose b2 is 1 run DirectFormSectionLanes bit for bit (1 w2 is w2), so
    a section with an unlike numerator can run beside such a section in one quad. A section
    b0 + b1 z^-1 + b2 z^-2 over a runs with g = b0 and its numerator divided by b0 (its states carry
    the factor b0), which gives its values within rounding. */
template <typename Lanes>
class FullDirectFormSectionLanes
{
public:
    struct Coefficients
    {
        Lanes g, a1, a2, b1, b2;

        /** In a quad: the first pair of lanes runs the direct-form `first`, the second the section
            `second` (normalised as the section rule normalises it; its b0 must not be 0). */
        static Coefficients sideBySide (const DirectFormCoefficients& first, const SectionCoefficients& second) noexcept
        {
            const auto p = prepareSection (second.b, second.a);
            const auto b0 = p.b0.value[0];
            const auto pair = [] (double a, double b) { return Lanes::of (LanePair::both (a), LanePair::both (b)); };
            return { pair (first.g, b0), pair (first.a1, p.a1.value[0]), pair (first.a2, p.a2.value[0]),
                     pair (first.b1, p.b1.value[0] / b0), pair (1.0, p.b2.value[0] / b0) };
        }
    };

    Lanes process (Lanes x, const Coefficients& c) noexcept
    {
        const auto w = c.g * x - c.a1 * w1 - c.a2 * w2;
        const auto y = w + c.b1 * w1 + c.b2 * w2;
        w2 = w1;
        w1 = w;
        return y;
    }

    void clearIfNotFinite() noexcept { clearNonFiniteLanes<Lanes> (w1, w2); }

    /** In a quad: clears the states of the second pair of lanes only (its filter starts again while
        the first runs on). */
    void clearSecondPair() noexcept
    {
        w1 = Lanes::of (w1.first(), LanePair::both (0.0));
        w2 = Lanes::of (w2.first(), LanePair::both (0.0));
    }

private:
    Lanes w1 = Lanes::both (0.0);
    Lanes w2 = Lanes::both (0.0);
};

/** DirectFormCascade in each lane. */
template <std::size_t NumSections>
class LaneDirectFormCascade
{
public:
    using Coefficients = std::array<LaneDirectFormSection::Coefficients, NumSections>;

    static Coefficients of (const typename DirectFormCascade<NumSections>::Coefficients& c) noexcept
    {
        Coefficients lanes;
        for (std::size_t i = 0; i < NumSections; ++i)
            lanes[i] = LaneDirectFormSection::Coefficients::of (c[i]);
        return lanes;
    }

    LanePair process (LanePair x, const Coefficients& c) noexcept
    {
        for (std::size_t i = 0; i < NumSections; ++i)
            x = sections[i].process (x, c[i]);
        return x;
    }

    void clearIfNotFinite() noexcept
    {
        for (auto& section : sections)
            section.clearIfNotFinite();
    }

private:
    std::array<LaneDirectFormSection, NumSections> sections {};
};

/** DirectFormBandPass in each lane: w = g x - a1 w1 - a2 w2, y = w - w2. */
class LaneDirectFormBandPass
{
public:
    struct Coefficients
    {
        LanePair g, a1, a2;

        static Coefficients of (const DirectFormBandPass::Coefficients& c) noexcept
        {
            return { LanePair::both (c.g), LanePair::both (c.a1), LanePair::both (c.a2) };
        }
    };

    LanePair process (LanePair x, const Coefficients& c) noexcept
    {
        const auto w = c.g * x - c.a1 * w1 - c.a2 * w2;
        const auto y = w - w2;
        w2 = w1;
        w1 = w;
        return y;
    }

    void clearIfNotFinite() noexcept { clearNonFiniteLanes<LanePair> (w1, w2); }

private:
    LanePair w1 = LanePair::both (0.0);
    LanePair w2 = LanePair::both (0.0);
};

/** The transposed-direct-form-II step of BiquadSection in each lane:
    y = b0 x + z1, z1 := b1 x + z2 - a1 y, z2 := b2 x - a2 y. */
template <typename Lanes>
class TransposedSectionLanes
{
public:
    struct Coefficients
    {
        Lanes b0, b1, b2, a1, a2;

        static bool runs (const SectionCoefficients&) noexcept { return true; }

        /** The section as the section rule runs it (normalised where the rule normalises). */
        static Coefficients of (const SectionCoefficients& section) noexcept
        {
            const auto p = prepareSection (section.b, section.a);
            return { Lanes::both (p.b0.value[0]), Lanes::both (p.b1.value[0]), Lanes::both (p.b2.value[0]),
                     Lanes::both (p.a1.value[0]), Lanes::both (p.a2.value[0]) };
        }

        static Coefficients sideBySide (const SectionCoefficients& first, const SectionCoefficients& second) noexcept
        {
            const auto a = TransposedSectionLanes<LanePair>::Coefficients::of (first);
            const auto b = TransposedSectionLanes<LanePair>::Coefficients::of (second);
            return { Lanes::of (a.b0, b.b0), Lanes::of (a.b1, b.b1), Lanes::of (a.b2, b.b2), Lanes::of (a.a1, b.a1),
                     Lanes::of (a.a2, b.a2) };
        }
    };

    Lanes process (Lanes x, const Coefficients& c) noexcept
    {
        const auto y = c.b0 * x + z1;
        z1 = c.b1 * x + z2 - c.a1 * y;
        z2 = c.b2 * x - c.a2 * y;
        return y;
    }

private:
    Lanes z1 = Lanes::both (0.0);
    Lanes z2 = Lanes::both (0.0);
};

using LaneTransposedSection = TransposedSectionLanes<LanePair>;

/** The transposed step of a first-order section (b2 = a2 = 0) in each lane: y = b0 x + z1,
    z1 := b1 x - a1 y. Its second state only ever holds a zero, so the values are those of the full
    step (a zero may come out with the other sign). */
template <typename Lanes>
class FirstOrderSectionLanes
{
public:
    struct Coefficients
    {
        Lanes b0, b1, a1;

        static bool runs (const SectionCoefficients& section) noexcept { return section.b[2] == 0.0 && section.a[2] == 0.0; }

        static Coefficients of (const SectionCoefficients& section) noexcept
        {
            const auto c = TransposedSectionLanes<Lanes>::Coefficients::of (section);
            return { c.b0, c.b1, c.a1 };
        }

        static Coefficients sideBySide (const SectionCoefficients& first, const SectionCoefficients& second) noexcept
        {
            const auto c = TransposedSectionLanes<Lanes>::Coefficients::sideBySide (first, second);
            return { c.b0, c.b1, c.a1 };
        }
    };

    Lanes process (Lanes x, const Coefficients& c) noexcept
    {
        const auto y = c.b0 * x + z1;
        z1 = c.b1 * x - c.a1 * y;
        return y;
    }

private:
    Lanes z1 = Lanes::both (0.0);
};

using LaneFirstOrderSection = FirstOrderSectionLanes<LanePair>;
} // namespace tessaline
