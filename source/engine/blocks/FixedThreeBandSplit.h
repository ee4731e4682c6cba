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
        CascadeCoefficients numerators {};
        CascadeCoefficients denominators {};
        std::size_t used = 0; // sections up to the last one that is not the identity
    };

    struct Point
    {
        Cascade low, high;
        double polarity = 1.0;
    };

    static Cascade cascadeOf (const CascadeCoefficients& numerators, const CascadeCoefficients& denominators) noexcept
    {
        Cascade c { numerators, denominators, 0 };
        for (std::size_t s = 0; s < numerators.size(); ++s)
            if (numerators[s] != identitySection || denominators[s] != identitySection)
                c.used = s + 1;
        return c;
    }

    static Pair scaled (double factor, const Pair& x) noexcept { return { factor * x[0], factor * x[1] }; }

    static Pair run (const Cascade& c, std::array<std::array<double, 4>, 4>& state, Pair x) noexcept
    {
        for (std::size_t s = 0; s < c.used; ++s)
        {
            const auto& b = c.numerators[s];
            const auto& a = c.denominators[s];
            auto& z = state[s];
            const auto yLeft = b[0] * x[0] + z[0];
            z[0] = b[1] * x[0] + z[1] - a[1] * yLeft;
            z[1] = b[2] * x[0] - a[2] * yLeft;
            const auto yRight = b[0] * x[1] + z[2];
            z[2] = b[1] * x[1] + z[3] - a[1] * yRight;
            z[3] = b[2] * x[1] - a[2] * yRight;
            x = { yLeft, yRight };
        }
        return x;
    }

    std::array<Point, 2> points {};
    std::array<std::array<std::array<double, 4>, 4>, 6> states {};
};
} // namespace tessaline
