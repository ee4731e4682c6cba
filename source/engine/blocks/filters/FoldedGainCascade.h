#pragma once

// DirectFormCascade in each lane with its sections' input gains multiplied together and applied once,
// at the cascade's input: the sections are linear, so the result is the same within rounding, at
// one multiply a section less. A gain that follows the cascade can be folded in as well. The same
// holds for transposed sections whose numerator ends are equal.

#include <array>
#include <cstddef>

#include "engine/blocks/filters/BiquadSection.h"
#include "engine/blocks/filters/DirectFormSection.h"
#include "engine/blocks/filters/LaneSections.h"

namespace tessaline
{
/** DirectFormSectionLanes without its input gain: w = x - a1 w1 - a2 w2, y = w + b1 w1 + w2. */
template <typename Lanes>
using UnscaledDirectFormSectionLanes = DirectForm<Lanes, Numerator::unitEnds>;

/** The transposed step of a section whose numerator is [1, b1, 1] once its gain is taken out:
    y = x + z1, z1 := b1 x + z2 - a1 y, z2 := x - a2 y; three multiplies where the general section
    takes five. Its coefficients are the section's with its numerator divided by b0, which the caller
    applies as a gain; the section must have b2 = b0 within rounding (the difference is dropped). */
template <typename Lanes>
using UnitEndsTransposedSectionLanes = TransposedForm<Lanes, Numerator::unitEnds>;

/** The transposed step of a section with its b0 taken out as a gain (Coefficients::gainOf), so its
    numerator is [1, b1 / b0, b2 / b0]: four multiplies where the general section takes five. */
template <typename Lanes>
using UnitLeadTransposedSectionLanes = TransposedForm<Lanes, Numerator::unitLead>;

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
