#pragma once

#include <array>
#include <cstddef>

#include "engine/blocks/CrossoverSections.h"
#include "engine/blocks/LanePair.h"
#include "engine/blocks/StereoSections.h"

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
    struct Cascade
    {
        std::array<StereoBiquad, 4> sections {};
        std::array<StereoBiquad::State, 4> states {};
        std::size_t size = 0;

        void setUp (const CascadeCoefficients& numerators, const CascadeCoefficients& denominators) noexcept
        {
            size = 0;
            states = {};
            for (std::size_t k = 0; k < numerators.size(); ++k)
            {
                const auto p = prepareSection (numerators[k], denominators[k]);
                if (! p.identity)
                    sections[size++] = StereoBiquad::of (p);
            }
        }

        LanePair process (LanePair x) noexcept
        {
            for (std::size_t k = 0; k < size; ++k)
                x = sections[k].process (x, states[k]);
            return x;
        }
    };

    Cascade low, high;
    LanePair polarity = LanePair::both (1.0);
};
} // namespace tessaline
