#pragma once

// Crossover splits of fixed Linkwitz-Riley points with both channels of a pair in the lanes of one
// vector. They run the trees of CrossoverFilter<2> and CrossoverFilter<4> over the same designs, but
// only the sections that do something: a point of order 2 or 4 is one Butterworth section run twice
// (its cascade slots 0 and 2, slots 1 and 3 the identity), first-order for order 2, second-order for
// order 4. For finite input the bands are those of the filter object (a zero may come out with the
// other sign), at a fraction of the cost.

#include "engine/blocks/CrossoverSections.h"
#include "engine/blocks/LaneSections.h"

#include <array>
#include <cstddef>

namespace tessaline
{
/** One Linkwitz-Riley point whose section runs as Section, broadcast for the lane splits. */
template <typename Section>
struct LaneCrossoverPoint
{
    typename Section::Coefficients low, high;
    LanePair polarity;

    static LaneCrossoverPoint of (const CrossoverSections& point) noexcept
    {
        return { Section::Coefficients::of ({ point.lowNumerators[0], point.lowDenominators[0] }),
                 Section::Coefficients::of ({ point.highNumerators[0], point.highDenominators[0] }),
                 LanePair::both (point.polarity) };
    }

    /** Whether a designed point has the one shape the lane splits run: in each cascade the same
        section, one that Section runs, in slots 0 and 2, and the identity in slots 1 and 3. */
    static bool fits (const CrossoverSections& point) noexcept
    {
        const auto fitsCascade = [] (const CascadeCoefficients& numerators, const CascadeCoefficients& denominators)
        {
            return numerators[0] == numerators[2] && denominators[0] == denominators[2]
                && Section::Coefficients::runs ({ numerators[0], denominators[0] })
                && numerators[1] == identitySection && denominators[1] == identitySection
                && numerators[3] == identitySection && denominators[3] == identitySection;
        };
        return fitsCascade (point.lowNumerators, point.lowDenominators)
            && fitsCascade (point.highNumerators, point.highDenominators);
    }
};

/** The states of one cascade of a lane point: its section twice. */
template <typename Section>
class LaneCrossoverCascade
{
public:
    LanePair process (LanePair x, const typename Section::Coefficients& c) noexcept
    {
        return second.process (first.process (x, c), c);
    }

private:
    Section first, second;
};

/** Both cascades of a point on one signal: the low band, the high band, and their all-pass sum
    (the high band times the polarity added to the low). */
template <typename Section>
struct LaneCrossoverStates
{
    LaneCrossoverCascade<Section> low, high;

    LanePair allPass (const LaneCrossoverPoint<Section>& point, LanePair x) noexcept
    {
        return low.process (x, point.low) + point.polarity * high.process (x, point.high);
    }
};

/** The three bands of CrossoverFilter<2> (lowest first) from a design's two points, both of order 2. */
class LaneThreeBandSplit
{
public:
    using Section = LaneFirstOrderSection;
    using Point = LaneCrossoverPoint<Section>;
    using Bands = std::array<LanePair, 3>;

    /** Takes the two points of a design (lower first) and clears the states. */
    void setUp (const std::array<CrossoverSections, 2>& design) noexcept
    {
        for (std::size_t k = 0; k < 2; ++k)
            points[k] = Point::of (design[k]);
        states = {};
    }

    Bands process (LanePair x) noexcept
    {
        // The filter object's tree: the upper point first, the lower one on both of its outputs.
        auto& s = states;
        const auto below = s.upperLow.process (x, points[1].low);
        const auto above = s.upperHigh.process (x, points[1].high);
        return { s.lowerOfBelow.low.process (below, points[0].low),
                 points[0].polarity * s.lowerOfBelow.high.process (below, points[0].high),
                 points[1].polarity * s.lowerOfAbove.allPass (points[0], above) };
    }

private:
    struct States
    {
        LaneCrossoverCascade<Section> upperLow, upperHigh;
        LaneCrossoverStates<Section> lowerOfBelow, lowerOfAbove;
    };

    std::array<Point, 2> points {};
    States states;
};

/** The five bands of CrossoverFilter<4> (lowest first), all four points of order 4. The design comes
    with each sample, so an owner can keep several and switch between them while the filters run on. */
class LaneFiveBandSplit
{
public:
    using Section = LaneTransposedSection;
    using Point = LaneCrossoverPoint<Section>;
    using Bands = std::array<LanePair, 5>;

    struct Design
    {
        std::array<Point, 4> points {};
        LanePair topPolarity; // of the highest band: the third point's polarity times the fourth's

        /** From a design's four points, lowest first. */
        static Design of (const std::array<CrossoverSections, 4>& design) noexcept
        {
            Design d;
            for (std::size_t k = 0; k < 4; ++k)
                d.points[k] = Point::of (design[k]);
            d.topPolarity = LanePair::both (design[2].polarity * design[3].polarity);
            return d;
        }
    };

    Bands process (LanePair x, const Design& design) noexcept
    {
        // The filter object's tree: split at the third point, then the lower half at the second and
        // first, the upper half at the fourth, each side passed through the all-passes of the points
        // it does not split at.
        const auto& p = design.points;
        auto& s = states;
        const auto low = s.lowAllPass.allPass (p[3], s.inputLow.process (x, p[2].low));
        const auto middle = s.middleLow.process (low, p[1].low);
        const auto high = s.highAllPass1.allPass (p[1], s.highAllPass0.allPass (p[0], s.inputHigh.process (x, p[2].high)));

        return { s.band0.process (middle, p[0].low),
                 p[0].polarity * s.band1.process (middle, p[0].high),
                 p[1].polarity * s.band2AllPass.allPass (p[0], s.lowHigh.process (low, p[1].high)),
                 p[2].polarity * s.band3.process (high, p[3].low),
                 design.topPolarity * s.band4.process (high, p[3].high) };
    }

private:
    struct States
    {
        LaneCrossoverCascade<Section> inputLow, inputHigh, middleLow, lowHigh, band0, band1, band3, band4;
        LaneCrossoverStates<Section> lowAllPass, band2AllPass, highAllPass0, highAllPass1;
    };

    States states;
};
} // namespace tessaline
