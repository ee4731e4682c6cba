#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <utility>

#include "engine/blocks/DirectFormSection.h"
#include "engine/blocks/GatedFollower.h"
#include "engine/blocks/LanePair.h"
#include "engine/blocks/OnePoleSection.h"

namespace tessaline
{
// Two copies of the chain's small filter sections and followers run side by side, one per lane of a
// LanePair: both channels of a stereo path, or two bands. Each lane gets exactly the arithmetic of the
// scalar block it stands for, operation for operation, so moving a path into lanes keeps its results
// bit for bit (and L = R in stays L = R out).
//
// Unlike the scalar sections these keep their coefficients, stored once per lane: a lane operation
// then takes each one straight from the object, where a coefficient the compiler can see as a
// constant would be rebuilt from a single double at every use.

/** Two DirectFormSections, one per lane, with the same coefficients. */
class DirectFormSectionPair
{
public:
    explicit DirectFormSectionPair (const DirectFormCoefficients& c) noexcept
        : g (LanePair::both (c.g)), a1 (LanePair::both (c.a1)), a2 (LanePair::both (c.a2)), b1 (LanePair::both (c.b1))
    {
    }

    LanePair process (LanePair x) noexcept
    {
        const auto w = g * x - a1 * w1 - a2 * w2;
        const auto y = w + b1 * w1 + w2;
        w2 = w1;
        w1 = w;
        return y;
    }

    void reset() noexcept { w1 = w2 = LanePair::both (0.0); }

    /** Clears a lane whose state is not finite, as DirectFormSection::clearIfNotFinite clears its
        channel's section; the other lane runs on. */
    void clearIfNotFinite() noexcept
    {
        double first[2], second[2];
        w1.store (first);
        w2.store (second);
        for (std::size_t lane = 0; lane < 2; ++lane)
            if (! (std::isfinite (first[lane]) && std::isfinite (second[lane])))
                first[lane] = second[lane] = 0.0;
        w1 = LanePair::load (first);
        w2 = LanePair::load (second);
    }

private:
    LanePair g, a1, a2, b1;
    LanePair w1 = LanePair::both (0.0);
    LanePair w2 = LanePair::both (0.0);
};

/** DirectFormSectionPairs applied in order. */
template <std::size_t NumSections>
class DirectFormCascadePair
{
public:
    using Coefficients = std::array<DirectFormCoefficients, NumSections>;

    explicit DirectFormCascadePair (const Coefficients& c) noexcept
        : sections (pairsOf (c, std::make_index_sequence<NumSections>()))
    {
    }

    LanePair process (LanePair x) noexcept
    {
        for (auto& section : sections)
            x = section.process (x);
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
    template <std::size_t... I>
    static std::array<DirectFormSectionPair, NumSections> pairsOf (const Coefficients& c, std::index_sequence<I...>) noexcept
    {
        return { DirectFormSectionPair (c[I])... };
    }

    std::array<DirectFormSectionPair, NumSections> sections;
};

/** Two OnePoleSections, one per lane, each lane with its own coefficients (by default the same). */
class OnePoleSectionPair
{
public:
    explicit OnePoleSectionPair (const OnePoleCoefficients& c) noexcept : OnePoleSectionPair (c, c) {}

    OnePoleSectionPair (const OnePoleCoefficients& lane0, const OnePoleCoefficients& lane1) noexcept
        : b (LanePair::of (lane0.b, lane1.b)), p (LanePair::of (lane0.p, lane1.p))
    {
    }

    LanePair lowPass (LanePair x) noexcept
    {
        const auto w = b * x + p * w1;
        const auto y = w + w1;
        w1 = w;
        return y;
    }

    LanePair highPass (LanePair x) noexcept
    {
        const auto w = b * x + p * w1;
        const auto y = w - w1;
        w1 = w;
        return y;
    }

    void reset() noexcept { w1 = LanePair::both (0.0); }

    /** Clears a lane whose state is not finite; the other lane runs on. */
    void clearIfNotFinite() noexcept
    {
        double lanes[2];
        w1.store (lanes);
        for (auto& lane : lanes)
            lane = std::isfinite (lane) ? lane : 0.0;
        w1 = LanePair::load (lanes);
    }

    LanePair state() const noexcept { return w1; }

private:
    LanePair b, p;
    LanePair w1 = LanePair::both (0.0);
};

/** gatedFollower in both lanes: each moves towards its x only while x exceeds it by more than
    gatedFollowerRise, otherwise towards the floor. */
inline LanePair gatedFollowerPair (LanePair state, LanePair x, LanePair rate) noexcept
{
    const auto target = selectLess (LanePair::both (gatedFollowerRise), x - state, x, LanePair::both (0.0));
    const auto raised = max (LanePair::both (gatedFollowerFloor), target);
    return state + rate * (raised - state);
}
} // namespace tessaline
