#pragma once

// DirectFormCascade in each lane with its sections' input gains multiplied together and applied once,
// at the cascade's input: the sections are linear, so the result is the same within rounding, at
// one multiply a section less. A gain that follows the cascade can be folded in as well. The same
// holds for transposed sections whose numerator ends are equal.

#include <array>
#include <cstddef>

#include "engine/blocks/BiquadSection.h"
#include "engine/blocks/DirectFormSection.h"
#include "engine/blocks/LaneSections.h"

namespace tessaline
{
/** DirectFormSectionLanes without its input gain: w = x - a1 w1 - a2 w2, y = w + b1 w1 + w2. */
template <typename Lanes>
class UnscaledDirectFormSectionLanes
{
public:
    struct Coefficients
    {
        Lanes a1, a2, b1;

        /** The section's own; its gain is left to the caller. */
        static Coefficients of (const DirectFormCoefficients& c) noexcept
        {
            const auto lanes = DirectFormSectionLanes<Lanes>::Coefficients::of (c);
            return { lanes.a1, lanes.a2, lanes.b1 };
        }

        /** Two sections side by side in a quad: the first pair of lanes runs `first`. */
        static Coefficients sideBySide (const DirectFormCoefficients& first, const DirectFormCoefficients& second) noexcept
        {
            const auto lanes = DirectFormSectionLanes<Lanes>::Coefficients::sideBySide (first, second);
            return { lanes.a1, lanes.a2, lanes.b1 };
        }
    };

    Lanes process (Lanes x, const Coefficients& c) noexcept
    {
        const auto w = x - c.a1 * w1 - c.a2 * w2;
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

/** The transposed-direct-form-II step of a section whose numerator is [1, b1, 1] once its gain is
    taken out: y = x + z1, z1 := b1 x + z2 - a1 y, z2 := x - a2 y; three multiplies where the general
    section takes five. */
template <typename Lanes>
class UnitEndsTransposedSectionLanes
{
public:
    struct Coefficients
    {
        Lanes b1, a1, a2;

        /** The section with its numerator divided by b0, which the caller applies as a gain; the
            section must have b2 = b0 within rounding (the difference is dropped) and a0 = 1. */
        static Coefficients of (const SectionCoefficients& section) noexcept
        {
            return { Lanes::both (section.b[1] / section.b[0]), Lanes::both (section.a[1]), Lanes::both (section.a[2]) };
        }
    };

    Lanes process (Lanes x, const Coefficients& c) noexcept
    {
        const auto y = x + z1;
        z1 = c.b1 * x + z2 - c.a1 * y;
        z2 = x - c.a2 * y;
        return y;
    }

private:
    Lanes z1 = Lanes::both (0.0);
    Lanes z2 = Lanes::both (0.0);
};

/** The transposed-direct-form-II step of a section with its b0 taken out as a gain, so its numerator
    is [1, b1 / b0, b2 / b0]: y = x + z1, z1 := b1 x + z2 - a1 y, z2 := b2 x - a2 y; four multiplies
    where the general section takes five. */
template <typename Lanes>
class UnitLeadTransposedSectionLanes
{
public:
    struct Coefficients
    {
        Lanes b1, b2, a1, a2;

        /** The section's gain, its b0 once normalised, for the caller to apply. */
        static double gainOf (const SectionCoefficients& section) noexcept
        {
            return prepareSection (section.b, section.a).b0.value[0];
        }

        /** The general section's coefficients with its numerator divided by its gain (not 0). */
        static Coefficients of (const SectionCoefficients& section) noexcept
        {
            const auto c = TransposedSectionLanes<Lanes>::Coefficients::of (section);
            return { c.b1 / c.b0, c.b2 / c.b0, c.a1, c.a2 };
        }
    };

    Lanes process (Lanes x, const Coefficients& c) noexcept
    {
        const auto y = x + z1;
        z1 = c.b1 * x + z2 - c.a1 * y;
        z2 = c.b2 * x - c.a2 * y;
        return y;
    }

private:
    Lanes z1 = Lanes::both (0.0);
    Lanes z2 = Lanes::both (0.0);
};

/** The product of a cascade's section gains, times a gain that follows it. */
template <std::size_t NumSections>
constexpr double foldedGainOf (const typename DirectFormCascade<NumSections>::Coefficients& c, double gainAfter = 1.0) noexcept
{
    auto gain = 1.0;
    for (const auto& section : c)
        gain *= section.g;
    return gain * gainAfter;
}

/** NumSections sections in the lanes, the folded gain first. */
template <typename Lanes, std::size_t NumSections>
class FoldedGainCascade
{
public:
    using Section = UnscaledDirectFormSectionLanes<Lanes>;
    using Cascade = typename DirectFormCascade<NumSections>::Coefficients;

    struct Coefficients
    {
        Lanes gain;
        std::array<typename Section::Coefficients, NumSections> sections;

        /** A cascade in every lane, with a gain that follows it. */
        static Coefficients of (const Cascade& c, double gainAfter = 1.0) noexcept
        {
            Coefficients lanes { Lanes::both (foldedGainOf<NumSections> (c, gainAfter)), {} };
            for (std::size_t i = 0; i < NumSections; ++i)
                lanes.sections[i] = Section::Coefficients::of (c[i]);
            return lanes;
        }

        /** Two cascades side by side in a quad, the first in the first pair of lanes, each with its
            own folded gain. */
        static Coefficients sideBySide (const Cascade& first, double firstGain, const Cascade& second, double secondGain) noexcept
        {
            Coefficients lanes { Lanes::of (LanePair::both (firstGain), LanePair::both (secondGain)), {} };
            for (std::size_t i = 0; i < NumSections; ++i)
                lanes.sections[i] = Section::Coefficients::sideBySide (first[i], second[i]);
            return lanes;
        }
    };

    Lanes process (Lanes x, const Coefficients& c) noexcept
    {
        x = c.gain * x;
        for (std::size_t i = 0; i < NumSections; ++i)
            x = sections[i].process (x, c.sections[i]);
        return x;
    }

    void clearIfNotFinite() noexcept
    {
        for (auto& section : sections)
            section.clearIfNotFinite();
    }

private:
    std::array<Section, NumSections> sections {};
};
} // namespace tessaline
