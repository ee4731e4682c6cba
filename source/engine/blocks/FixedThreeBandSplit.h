#pragma once

#include "engine/blocks/CrossoverFilter.h"

#include <array>
#include <cstddef>

namespace tessaline
{
/** The three bands of a two-crossover filter whose frequencies and orders stay as they were set up,
    run from the filter object's design with states of its own. It runs only the sections the design
    fills and leaves out the per-section normalisation (the design keeps a0 = 1), so for finite input
    it gives exactly the bands of CrossoverFilter<2>::processSample at a fraction of the cost. */
class FixedThreeBandSplit
{
public:
    using Pair = CrossoverFilter<2>::Pair;
    using Bands = CrossoverFilter<2>::Bands;

    /** Takes the sections of a set-up filter object and clears the states. */
    void setUp (const CrossoverDesign<2>& design) noexcept
    {
        for (std::size_t k = 0; k < 2; ++k)
        {
            const auto& s = design.sections[k];
            points[k] = { cascadeOf (s.lowNumerators, s.lowDenominators), cascadeOf (s.highNumerators, s.highDenominators),
                          s.polarity };
        }
        states = {};
    }

    void processSample (const Pair& input, Bands& bands) noexcept
    {
        // The same sections, in the same order, as the filter object's own split.
        const auto below = run (points[1].low, states[0], input);
        const auto above = run (points[1].high, states[1], input);
        bands[0] = run (points[0].low, states[2], below);
        bands[1] = scaled (points[0].polarity, run (points[0].high, states[3], below));

        const auto low = run (points[0].low, states[4], above);
        const auto high = scaled (points[0].polarity, run (points[0].high, states[5], above));
        bands[2] = scaled (points[1].polarity, { low[0] + high[0], low[1] + high[1] });
    }

private:
    struct Cascade
    {
        PreparedCascade sections {};
        std::size_t used = 0; // sections up to the last one that is not the identity
    };

    struct Point
    {
        Cascade low, high;
        double polarity = 1.0;
    };

    static Cascade cascadeOf (const CascadeCoefficients& numerators, const CascadeCoefficients& denominators) noexcept
    {
        Cascade c { prepareCascade (numerators, denominators), 0 };
        for (std::size_t s = 0; s < numerators.size(); ++s)
            if (numerators[s] != identitySection || denominators[s] != identitySection)
                c.used = s + 1;
        return c;
    }

    static Pair scaled (double factor, const Pair& x) noexcept { return { factor * x[0], factor * x[1] }; }

    // Both channels at once, each with the section rule's own arithmetic.
    static Pair run (const Cascade& c, StereoCascadeState& state, Pair x) noexcept
    {
        stereoPreparedCascadeStep (c.sections, x[0], x[1], state, c.used);
        return x;
    }

    std::array<Point, 2> points {};
    std::array<std::array<std::array<double, 4>, 4>, 6> states {};
};
} // namespace tessaline
