#pragma once

#include "engine/blocks/filters/BiquadSection.h"
#include "engine/blocks/design/CrossoverDesign.h"
#include "engine/blocks/lanes/LaneQuad.h"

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
        for (std::size_t pair = 0; pair < numPairs; ++pair)
        {
            const auto& point = design.prepared[pointOfPair[pair]];
            for (std::size_t step = 0; step < numSteps; ++step)
            {
                const auto& low = point.low[sectionOfStep[step]];
                const auto& high = point.high[sectionOfStep[step]];
                auto& c = steps[pair][step].coefficients;
                c.b0 = LaneQuad::of (low.b0.lanes(), high.b0.lanes());
                c.b1 = LaneQuad::of (low.b1.lanes(), high.b1.lanes());
                c.a1 = LaneQuad::of (low.a1.lanes(), high.a1.lanes());
            }
        }
        for (std::size_t k = 0; k < polarity.size(); ++k)
            polarity[k] = design.sections[k].polarity;
    }

    void clear() noexcept
    {
        for (auto& pair : steps)
            for (auto& step : pair)
                step.section.reset();
    }

    /** One stereo sample (left in lane 0) into the four bands, the lowest first. */
    Bands process (LanePair x) noexcept
    {
        const auto middle = split (0, x);
        const auto low = allPass (2, 1, lowerPair (middle));
        const auto lowSplit = split (2, low);
        const auto high = allPass (0, 3, upperPair (middle));
        const auto highSplit = split (4, high);
        return { lowerPair (lowSplit), scaled (polarity[0], upperPair (lowSplit)), scaled (polarity[1], lowerPair (highSplit)),
                 scaled (polarity[1] * polarity[2], upperPair (highSplit)) };
    }

private:
    static constexpr std::size_t numSteps = 2;
    static constexpr std::size_t numPairs = 5;
    static constexpr std::array<std::size_t, numSteps> sectionOfStep { 0, 2 };

    // The point each pair of cascades runs, in the order of the object's split.
    static constexpr std::array<std::size_t, numPairs> pointOfPair { 1, 2, 0, 0, 2 };

    static bool isFirstOrder (const PreparedSection& c) noexcept
    {
        return ! c.identity && c.b2.value[0] == 0.0 && c.b2.value[1] == 0.0 && c.a2.value[0] == 0.0 && c.a2.value[1] == 0.0;
    }

    static LanePair scaled (double factor, LanePair x) noexcept { return LanePair::both (factor) * x; }

    /** A pair's low and high cascade on x, each section the section rule's first-order step. Each
        pair keeps its own copy of its point's coefficients beside its states, so the step reads them
        straight from memory. */
    LaneQuad split (std::size_t pair, LanePair x) noexcept
    {
        auto v = quadOfPairs<LaneQuad> (x, x);
        for (auto& s : steps[pair])
            v = s.section.process (v, s.coefficients);
        return v;
    }

    /** Low plus polarity times high of point k, run by the given pair. */
    LanePair allPass (std::size_t k, std::size_t pair, LanePair x) noexcept
    {
        const auto s = split (pair, x);
        return lowerPair (s) + scaled (polarity[k], upperPair (s));
    }

    struct Step
    {
        using Section = TransposedForm<LaneQuad, Numerator::general, 1>;
        Section::Coefficients coefficients;
        Section section;
    };

    std::array<std::array<Step, numSteps>, numPairs> steps {};
    std::array<double, 3> polarity { 1.0, 1.0, 1.0 };
};
} // namespace tessaline
