#pragma once

// Crossover splits of fixed Linkwitz-Riley points with both channels of a pair in the lanes of one
// vector. They run the trees of CrossoverFilter<2> and CrossoverFilter<4> over the same designs, but
// only the sections that do something: a point of order 2 or 4 is one Butterworth section run twice
// (its cascade slots 0 and 2, slots 1 and 3 the identity), first-order for order 2, second-order for
// order 4; where a point's low and high bands are only summed into its all-pass, that all-pass runs
// as one section. For finite input the bands are those of the filter object within rounding, at a
// fraction of the cost.

#include "engine/blocks/filters/AllPassSections.h"
#include "engine/blocks/filters/CrossoverSections.h"
#include "engine/blocks/filters/LaneSections.h"

#include <array>
#include <cstddef>

namespace tessaline
{
/** TransposedSectionLanes for a section whose numerator ends are equal (b2 = b0), as in every
    second-order Butterworth section of a crossover point: b2 x is b0 x, so it is formed once, and the
    values are the full step's bit for bit. */
template <typename Lanes>
using EvenNumeratorSectionLanes = TransposedForm<Lanes, Numerator::evenEnds>;

/** One Linkwitz-Riley point whose section runs as Section, its low and high sections side by side
    for LaneCrossoverPair. */
template <template <typename> class Section>
struct LaneCrossoverPoint
{
    using Coefficients = typename Section<LaneQuad>::Coefficients;

    Coefficients sections; // the low-pass in the first pair of lanes, the high-pass in the second
    LanePair polarity;

    static LaneCrossoverPoint of (const CrossoverSections& point) noexcept
    {
        return { Coefficients::sideBySide ({ point.lowNumerators[0], point.lowDenominators[0] },
                                           { point.highNumerators[0], point.highDenominators[0] }),
                 LanePair::both (point.polarity) };
    }

    /** Whether a designed point has the one shape the lane splits run: in each cascade the same
        section, one that Section runs, in slots 0 and 2, and the identity in slots 1 and 3. */
    static bool fits (const CrossoverSections& point) noexcept
    {
        const auto fitsCascade = [] (const CascadeCoefficients& numerators, const CascadeCoefficients& denominators)
        {
            return numerators[0] == numerators[2] && denominators[0] == denominators[2]
                && Coefficients::runs ({ numerators[0], denominators[0] })
                && numerators[1] == identitySection && denominators[1] == identitySection
                && numerators[3] == identitySection && denominators[3] == identitySection;
        };
        return fitsCascade (point.lowNumerators, point.lowDenominators)
            && fitsCascade (point.highNumerators, point.highDenominators);
    }
};

/** Both cascades of a point on one signal, side by side: the low band in the first pair of lanes,
    the high band in the second, each cascade its section twice. */
template <template <typename> class Section>
class LaneCrossoverPair
{
public:
    using Point = LaneCrossoverPoint<Section>;

    LaneQuad process (LanePair x, const Point& point) noexcept
    {
        return second.process (first.process (LaneQuad::of (x, x), point.sections), point.sections);
    }

    /** The point's all-pass for a point of order 4, whose polarity is +1: the low band plus the high. */
    LanePair allPassOfOrderFour (LanePair x, const Point& point) noexcept
    {
        const auto bands = process (x, point);
        return bands.first() + bands.second();
    }

private:
    Section<LaneQuad> first, second;
};

/** The three bands of CrossoverFilter<2> (lowest first) from a design's two points, both of order 2.
    The lower point runs as its low-pass beside its all-pass, the low band minus the high being the
    first-order all-pass of its section's denominator for a Linkwitz-Riley pair of order 2: the middle
    band is the all-pass less the low band, and the all-pass also serves the upper band. So the bands
    are the filter object's within rounding. */
class LaneThreeBandSplit
{
public:
    using Point = LaneCrossoverPoint<FirstOrderSectionLanes>;
    using Bands = std::array<LanePair, 3>;

    /** Takes the two points of a design (lower first) and clears the states. */
    void setUp (const std::array<CrossoverSections, 2>& design) noexcept
    {
        upperPoint = Point::of (design[1]);
        const auto& lower = design[0];
        const auto a = lower.lowDenominators[0][1];
        lowerSections = Sections::sideBySide ({ lower.lowNumerators[0], lower.lowDenominators[0] },
                                              { { a, 1.0, 0.0 }, { 1.0, a, 0.0 } });
        states = {};
    }

    Bands process (LanePair x) noexcept
    {
        // The filter object's tree: the upper point first; the lower one's low-pass twice on the
        // upper point's low band, and its all-pass on both of the upper point's bands.
        auto& s = states;
        const auto upper = s.upper.process (x, upperPoint);
        const auto once = s.lowerOnce.process (LaneQuad::of (upper.first(), upper.first()), lowerSections);
        const auto twice = s.lowerTwice.process (LaneQuad::of (once.first(), upper.second()), lowerSections);
        const auto low = twice.first();
        return { low, once.second() - low, upperPoint.polarity * twice.second() };
    }

private:
    using Sections = FirstOrderSectionLanes<LaneQuad>::Coefficients;

    struct States
    {
        LaneCrossoverPair<FirstOrderSectionLanes> upper;
        FirstOrderSectionLanes<LaneQuad> lowerOnce, lowerTwice;
    };

    Point upperPoint {};
    Sections lowerSections {}; // the lower point's low-pass in the first pair of lanes, its all-pass in the second
    States states;
};

/** The five bands of CrossoverFilter<4> (lowest first), all four points of order 4. The design comes
    with each sample, so an owner can keep several and switch between them while the filters run on.
    Where the tree passes a side through the first or second point's all-pass, that point's
    low-plus-high sum runs as one all-pass section (the sum of a Linkwitz-Riley pair of order 4 is
    the all-pass of its Butterworth section's denominator), so those bands are the filter object's
    within rounding. The fourth point's all-pass runs as the object's sections: an owner switches
    that point's design, and the sections' states answer a switch with the object's transient. */
class LaneFiveBandSplit
{
public:
    using Point = LaneCrossoverPoint<EvenNumeratorSectionLanes>;
    using Bands = std::array<LanePair, 5>;

    struct Design
    {
        std::array<Point, 4> points {};
        SecondOrderAllPassSection<LanePair>::Coefficients firstAllPass;
        SecondOrderAllPassSection<LaneQuad>::Coefficients secondAndFirstAllPasses; // side by side

        /** From a design's four points, lowest first. */
        static Design of (const std::array<CrossoverSections, 4>& design) noexcept
        {
            Design d;
            for (std::size_t k = 0; k < 4; ++k)
                d.points[k] = Point::of (design[k]);
            // (a2 + a1 z^-1 + z^-2) / (1 + a1 z^-1 + a2 z^-2) of each point's section.
            const auto coefficient = [&] (std::size_t point, std::size_t i) { return LanePair::both (design[point].lowDenominators[0][i]); };
            d.firstAllPass = { coefficient (0, 1), coefficient (0, 2) };
            d.secondAndFirstAllPasses = { LaneQuad::of (coefficient (1, 1), coefficient (0, 1)),
                                          LaneQuad::of (coefficient (1, 2), coefficient (0, 2)) };
            return d;
        }
    };

    Bands process (LanePair x, const Design& design) noexcept
    {
        // The filter object's tree: split at the third point, then the lower half at the second and
        // first, the upper half at the fourth, each side passed through the all-passes of the points
        // it does not split at. The upper half's second all-pass and the middle band's run side by side.
        const auto& p = design.points;
        auto& s = states;
        const auto third = s.third.process (x, p[2]);
        const auto second = s.second.process (s.lowAllPass.allPassOfOrderFour (third.first(), p[3]), p[1]);
        const auto high = s.highAllPass0.process (third.second(), design.firstAllPass);
        const auto passed = s.highAllPass1AndMiddle.process (LaneQuad::of (high, second.second()), design.secondAndFirstAllPasses);
        const auto first = s.first.process (second.first(), p[0]);
        const auto fourth = s.fourth.process (passed.first(), p[3]);

        // Every point of order 4 has polarity +1: no band is turned over.
        return { first.first(), first.second(), passed.second(), fourth.first(), fourth.second() };
    }

private:
    struct States
    {
        // Named for the point they split at, or the point whose all-pass they are.
        LaneCrossoverPair<EvenNumeratorSectionLanes> third, lowAllPass, second, first, fourth;
        SecondOrderAllPassSection<LanePair> highAllPass0;
        SecondOrderAllPassSection<LaneQuad> highAllPass1AndMiddle;
    };

    States states;
};
} // namespace tessaline
