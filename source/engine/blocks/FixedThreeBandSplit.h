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
#if TESSALINE_FOUR_LANES
        if (fourLanes)
        {
            splitWithFourLanes (input, bands);
            return;
        }
#endif
        split<false> (input, bands);
    }

    /** Runs as two lane pairs even where four lanes are available (both forms give the same bits). */
    void useFourLanes (bool use) noexcept { fourLanes = use && fourLanesAvailable(); }

private:
    template <bool FourLanes>
    static CrossoverCascadePair::Split run (CrossoverCascadePair& pair, LanePair x) noexcept
    {
#if TESSALINE_FOUR_LANES
        if constexpr (FourLanes)
            return pair.processFourLanes (x);
#endif
        return pair.processLanePairs (x);
    }

    // The same sections, in the same order, as the filter object's own split.
    template <bool FourLanes>
    void split (const Pair& input, Bands& bands) noexcept
    {
        const auto halves = run<FourLanes> (outer, LanePair::of (input[0], input[1]));
        const auto below = run<FourLanes> (inner, halves.low);
        below.low.store (bands[0].data());
        (LanePair::both (polarity[0]) * below.high).store (bands[1].data());

        const auto above = run<FourLanes> (upperAllPass, halves.high);
        (LanePair::both (polarity[1]) * (above.low + LanePair::both (polarity[0]) * above.high)).store (bands[2].data());
    }

#if TESSALINE_FOUR_LANES
    __attribute__ ((target ("avx"), flatten)) void splitWithFourLanes (const Pair& input, Bands& bands) noexcept
    {
        split<true> (input, bands);
    }
#endif

    CrossoverCascadePair outer, inner, upperAllPass;
    std::array<double, 2> polarity { 1.0, 1.0 };
    bool fourLanes = fourLanesAvailable();
};
} // namespace tessaline
