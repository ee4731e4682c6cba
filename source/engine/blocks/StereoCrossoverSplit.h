#pragma once

#include <array>
#include <cstddef>

#include "engine/blocks/BiquadSection.h"
#include "engine/blocks/CrossoverSections.h"
#include "engine/blocks/LanePair.h"

namespace tessaline
{
/** One crossover point of a fixed design on a stereo pair: the low band, and the high band times the
    point's polarity, so that the two add up to an all-pass of the input.

    Only the sections the design fills run, each with both channels in one lane pair: channel by
    channel the arithmetic of the crossover objects' cascades (transposed direct form II, a0 = 1).
    Those also run the identity sections the design leaves over, which pass a finite signal unchanged
    (a negative zero comes out positive there), so the bands are the same values. */
class StereoCrossoverSplit
{
public:
    using Pair = std::array<double, 2>; // left, right

    /** Takes the design's sections and clears the filter states. */
    void setUp (const CrossoverSections& design) noexcept
    {
        low.setUp (design.lowNumerators, design.lowDenominators);
        high.setUp (design.highNumerators, design.highDenominators);
        polarity = LanePair::both (design.polarity);
    }

    /** One stereo sample: the low and the (polarity-scaled) high band. */
    void process (double left, double right, Pair& lowBand, Pair& highBand) noexcept
    {
        const auto x = LanePair::of (left, right);
        low.process (x).store (lowBand.data());
        (high.process (x) * polarity).store (highBand.data());
    }

private:
    struct Section
    {
        LanePair b0, b1, b2, a1, a2;
    };

    struct SectionState
    {
        LanePair z1, z2;
    };

    struct Cascade
    {
        std::array<Section, 4> sections {};
        std::array<SectionState, 4> states {};
        std::size_t size = 0;

        void setUp (const CascadeCoefficients& numerators, const CascadeCoefficients& denominators) noexcept
        {
            size = 0;
            states = {};
            for (std::size_t k = 0; k < numerators.size(); ++k)
            {
                const auto p = prepareSection (numerators[k], denominators[k]);
                if (! p.identity)
                    sections[size++] = { LanePair::load (p.b0.value), LanePair::load (p.b1.value), LanePair::load (p.b2.value),
                                         LanePair::load (p.a1.value), LanePair::load (p.a2.value) };
            }
        }

        LanePair process (LanePair x) noexcept
        {
            for (std::size_t k = 0; k < size; ++k)
            {
                const auto& c = sections[k];
                auto& z = states[k];
                const auto y = c.b0 * x + z.z1;
                z.z1 = c.b1 * x + z.z2 - c.a1 * y;
                z.z2 = c.b2 * x - c.a2 * y;
                x = y;
            }
            return x;
        }
    };

    Cascade low, high;
    LanePair polarity = LanePair::both (1.0);
};
} // namespace tessaline
