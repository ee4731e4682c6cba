#pragma once

#include "engine/blocks/CrossoverFilter.h"

#include <array>

namespace tessaline
{
/** The three bands of a two-crossover filter whose frequencies and orders stay as they were set up,
    run from the filter object's design with states of its own and without the object's checks for
    written values, so for finite input it gives exactly the bands of CrossoverFilter<2>::processSample
    at a fraction of the cost. */
class FixedThreeBandSplit
{
public:
    using Pair = CrossoverFilter<2>::Pair;
    using Bands = CrossoverFilter<2>::Bands;

    /** Takes the sections of a set-up filter object and clears the states. */
    void setUp (const CrossoverDesign<2>& design) noexcept
    {
        const auto& upper = design.prepared[1];
        const auto& lower = design.prepared[0];
        for (auto* pair : { &outer, &inner, &upperAllPass })
            pair->clear();

        outer.plan (upper.low, upper.high);
        inner.plan (lower.low, lower.high);
        upperAllPass.plan (lower.low, lower.high);
        polarity = { design.sections[0].polarity, design.sections[1].polarity };
    }

    void processSample (const Pair& input, Bands& bands) noexcept
    {
        split (input, bands);
    }

    /** processSample's split: the same sections, in the same order, as the filter object's own split. */
    void split (const Pair& input, Bands& bands) noexcept
    {
        const auto halves = outer.process (LanePair::of (input[0], input[1]));
        const auto below = inner.process (halves.low);
        below.low.store (bands[0].data());
        (LanePair::both (polarity[0]) * below.high).store (bands[1].data());

        const auto above = upperAllPass.process (halves.high);
        (LanePair::both (polarity[1]) * (above.low + LanePair::both (polarity[0]) * above.high)).store (bands[2].data());
    }

private:
    CrossoverCascadePair outer, inner, upperAllPass;
    std::array<double, 2> polarity { 1.0, 1.0 };
};
} // namespace tessaline
