#pragma once

#include "engine/blocks/CrossoverDesign.h"
#include "engine/blocks/LaneQuad.h"

#include <array>
#include <cstddef>

namespace tessaline
{
/** The four bands of a three-crossover filter object whose points are all of order 2, where each
    cascade is two equal first-order sections (the design's first and third; the other two are the
    identity). It runs from the object's design with states of its own: each point's low and high
    cascade side by side in one LaneQuad (low left, low right, high left, high right), the sections
    and the all-pass sums in the order of the object's own split, so for finite input it gives
    exactly the object's bands, without the object's checks for written values and plans. */
class OrderTwoFourBandSplit
{
public:
    using Bands = std::array<LanePair, 4>;

    /** Whether every point of the design is of that shape. */
    static bool runs (const CrossoverDesign<3>& design) noexcept
    {
        for (const auto& point : design.prepared)
            for (const auto* cascade : { &point.low, &point.high })
                if (! ((*cascade)[1].identity && (*cascade)[3].identity && isFirstOrder ((*cascade)[0]) && isFirstOrder ((*cascade)[2])))
                    return false;
        return true;
    }

    /** Takes the sections and polarities of a design that runs (a redesign: the states run on). */
    void takeDesign (const CrossoverDesign<3>& design) noexcept
    {
        for (std::size_t k = 0; k < points.size(); ++k)
        {
            const auto& point = design.prepared[k];
            for (std::size_t step = 0; step < numSteps; ++step)
            {
                const auto& low = point.low[sectionOfStep[step]];
                const auto& high = point.high[sectionOfStep[step]];
                points[k][step] = { LaneQuad::of (low.b0.lanes(), high.b0.lanes()), LaneQuad::of (low.b1.lanes(), high.b1.lanes()),
                                    LaneQuad::of (low.a1.lanes(), high.a1.lanes()) };
            }
            polarity[k] = design.sections[k].polarity;
        }
    }

    void clear() noexcept { states = {}; }

    /** One stereo sample (left in lane 0) into the four bands, the lowest first. */
    Bands process (LanePair x) noexcept
    {
        const auto middle = split (1, 0, x);
        const auto low = allPass (2, 1, middle.first());
        const auto lowSplit = split (0, 2, low);
        const auto high = allPass (0, 3, middle.second());
        const auto highSplit = split (2, 4, high);
        return { lowSplit.first(), scaled (polarity[0], lowSplit.second()), scaled (polarity[1], highSplit.first()),
                 scaled (polarity[1] * polarity[2], highSplit.second()) };
    }

private:
    static constexpr std::size_t numSteps = 2;
    static constexpr std::size_t numPairs = 5;
    static constexpr std::array<std::size_t, numSteps> sectionOfStep { 0, 2 };

    static bool isFirstOrder (const PreparedSection& c) noexcept
    {
        return ! c.identity && c.b2.value[0] == 0.0 && c.b2.value[1] == 0.0 && c.a2.value[0] == 0.0 && c.a2.value[1] == 0.0;
    }

    static LanePair scaled (double factor, LanePair x) noexcept { return LanePair::both (factor) * x; }

    /** Point k's low and high cascade on x, with the states of the given pair: the section rule's
        first-order step, y = b0 x + z1, z1 := b1 x - a1 y. */
    LaneQuad split (std::size_t k, std::size_t pair, LanePair x) noexcept
    {
        auto v = LaneQuad::of (x, x);
        for (std::size_t step = 0; step < numSteps; ++step)
        {
            const auto& c = points[k][step];
            auto& z1 = states[pair][step];
            const auto y = c.b0 * v + z1;
            z1 = c.b1 * v - c.a1 * y;
            v = y;
        }
        return v;
    }

    /** Low plus polarity times high of point k. */
    LanePair allPass (std::size_t k, std::size_t pair, LanePair x) noexcept
    {
        const auto s = split (k, pair, x);
        return s.first() + scaled (polarity[k], s.second());
    }

    struct Section
    {
        LaneQuad b0, b1, a1;
    };

    std::array<std::array<Section, numSteps>, 3> points {};
    std::array<std::array<LaneQuad, numSteps>, numPairs> states {};
    std::array<double, 3> polarity { 1.0, 1.0, 1.0 };
};
} // namespace tessaline
