#pragma once

#include "engine/blocks/filters/BiquadSection.h"
#include "engine/blocks/lanes/ChannelPair.h"
#include "engine/blocks/filters/CrossoverCascade.h"
#include "engine/blocks/lanes/LanePair.h"
#include "engine/blocks/lanes/LaneQuad.h"

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <utility>

#if defined(__GNUC__)
    // The steps are inlined wherever they are used, so that the baseline form keeps the four lanes in
    // registers (two SSE2 halves) as the wide form does.
    #define TESSALINE_STEPS_INLINE __attribute__ ((always_inline)) inline
#else
    #define TESSALINE_STEPS_INLINE inline
#endif

namespace tessaline
{
/** The low-pass and high-pass cascades of one crossover point fed the same stereo input, run side by
    side in four lanes (low left, low right, high left, high right), in the form of the code it is
    compiled into. Each lane gets exactly its cascade's own arithmetic.

    The pair keeps its own states and a plan of which sections run and how. A section both cascades
    leave at identity passes a finite input unchanged while its states are zero, so it is left out;
    a first-order section (b2 = a2 = 0) keeps a z2 of zero, so its z2 terms are left out. Either way
    every value is the section rule's own (signed zeros aside). A redesign can leave states behind in
    sections that became identity or first order: those run in full until the owner plans again
    once they have settled, two samples later. */
class CrossoverCascadePair
{
public:
    struct Split
    {
        LanePair low, high;
    };

    /** Clears the states; nothing runs until the next plan. */
    void clear() noexcept { *this = CrossoverCascadePair {}; }

    /** Chooses the sections to run for these coefficients and the states as they stand, carrying
        every state over to its section. */
    void plan (const PreparedCascade& low, const PreparedCascade& high) noexcept
    {
        std::array<StereoSectionState, 4> lowStates {}, highStates {};
        for (std::uint8_t i = 0; i < numSteps; ++i)
        {
            lowStates[sectionOf[i]] = { halfOf (steps[i].z1, 0), halfOf (steps[i].z2, 0) };
            highStates[sectionOf[i]] = { halfOf (steps[i].z1, 1), halfOf (steps[i].z2, 1) };
        }

        numSteps = 0;
        unsigned firstOrderSteps = 0;
        for (std::uint8_t section = 0; section < 4; ++section)
        {
            const auto& l = low[section];
            const auto& h = high[section];
            const auto& lz = lowStates[section];
            const auto& hz = highStates[section];

            if (l.identity && h.identity && lz.isZero() && hz.isZero())
                continue;

            if (runsAsFirstOrder (l, lz) && runsAsFirstOrder (h, hz))
                firstOrderSteps |= 1u << numSteps;

            sectionOf[numSteps] = section;
            steps[numSteps++] = { { joined (l.b0, h.b0) }, { joined (l.b1, h.b1) }, { joined (l.b2, h.b2) }, { joined (l.a1, h.a1) },
                                  { joined (l.a2, h.a2) }, joined (lz.z1, hz.z1), joined (lz.z2, hz.z2) };
        }

        shape = static_cast<std::uint8_t> (shapeIndex (numSteps, firstOrderSteps));
        firstOrderStepBits = static_cast<std::uint8_t> (firstOrderSteps);
    }

    /** One stereo sample (left in lane 0) through both cascades, the planned steps one after another. */
    TESSALINE_STEPS_INLINE Split process (LanePair x) noexcept
    {
        auto v = LaneQuad::of (x, x);
        for (std::uint8_t i = 0; i < numSteps; ++i)
            v = quadStep (steps[i], ((firstOrderStepBits >> i) & 1u) != 0, v);
        return { v.first(), v.second() };
    }

    /** The shape the last plan chose: how many steps run and which of them are first order. */
    std::uint8_t plannedShape() const noexcept { return shape; }

    /** The shape a plan settles on for a design of this whole order (1 to 8) once no state is left
        over from an earlier design: the prototype's sections, a first-order one first where the
        prototype is odd, twice over for the even (Linkwitz-Riley) orders. */
    static constexpr std::uint8_t settledShape (int order) noexcept
    {
        const auto isEven = order % 2 == 0;
        const auto prototype = isEven ? order / 2 : order;
        const auto firstOrder = prototype % 2;
        const auto sections = (unsigned) (prototype + 1) / 2;
        const auto count = isEven ? 2 * sections : sections;
        const auto firstOrderSteps = (unsigned) firstOrder * (isEven ? 1u | (1u << sections) : 1u);
        return static_cast<std::uint8_t> (shapeIndex (count, firstOrderSteps));
    }

    /** process for a pair whose plannedShape() is Shape, with the steps written out where it is
        called: the same arithmetic, without the loop. */
    template <std::size_t Shape>
    TESSALINE_STEPS_INLINE Split processPlanned (LanePair x) noexcept
    {
        assert (shape == Shape);
        return runPlanned<Shape> (x, std::make_index_sequence<countOfShape (Shape)> {});
    }

private:
    /** A coefficient word that the step reads from memory where it multiplies by it, so the
        baseline form keeps its registers for the states and the wide form fuses the same multiplies
        whether a step's order is planned or only known as it runs. */
    struct Word
    {
        LaneQuadValues lanes;

        // Built lane by lane, as the states are (quadOf below says why).
        friend LaneQuad operator* (const Word& w, LaneQuad x) noexcept
        {
            const auto& v = w.lanes.lanes;
            return LaneQuad { LaneQuad::Vector { v[0], v[1], v[2], v[3] } } * x;
        }
    };

    struct Step
    {
        // Each word for the four lanes: the low cascade's pair, then the high's.
        Word b0, b1, b2, a1, a2;
        LaneQuadValues z1, z2;
    };

    static bool runsAsFirstOrder (const PreparedSection& c, const StereoSectionState& z) noexcept
    {
        return z.z2.value[0] == 0.0 && z.z2.value[1] == 0.0 && c.b2.value[0] == 0.0 && c.b2.value[1] == 0.0
            && c.a2.value[0] == 0.0 && c.a2.value[1] == 0.0;
    }

    // Every plan is one of 31 shapes: up to four steps, each first or second order.

    static constexpr std::size_t shapeIndex (unsigned count, unsigned firstOrderSteps) noexcept
    {
        return ((1u << count) - 1u) + firstOrderSteps;
    }

    static constexpr unsigned countOfShape (std::size_t shape) noexcept
    {
        return shape < 1 ? 0u : shape < 3 ? 1u : shape < 7 ? 2u : shape < 15 ? 3u : 4u;
    }

    static constexpr unsigned firstOrderStepsOfShape (std::size_t shape) noexcept
    {
        return (unsigned) shape - ((1u << countOfShape (shape)) - 1u);
    }

    // Built lane by lane, not loaded as one piece: read as one piece, the words of the loop's
    // steps are multiplied before the branch on the step's order, where the wide form no longer
    // fuses those products into their sums as it does in the steps written out in place, and the
    // two would part by a rounding.
    static LaneQuad quadOf (const LaneQuadValues& w) noexcept
    {
        return { LaneQuad::Vector { w.lanes[0], w.lanes[1], w.lanes[2], w.lanes[3] } };
    }
    static void store (LaneQuadValues& w, LaneQuad x) noexcept { x.store (w.lanes); }

    static ChannelPair halfOf (const LaneQuadValues& w, int half) noexcept { return { { w.lanes[2 * half], w.lanes[2 * half + 1] } }; }
    static LaneQuadValues joined (const ChannelPair& low, const ChannelPair& high) noexcept
    {
        return { { low.value[0], low.value[1], high.value[0], high.value[1] } };
    }

    TESSALINE_STEPS_INLINE static LaneQuad quadStep (Step& s, bool firstOrder, LaneQuad x) noexcept
    {
        auto z1 = quadOf (s.z1), z2 = quadOf (s.z2);
        if (firstOrder)
        {
            const auto y = TransposedForm<LaneQuad, Numerator::general, 1>::step (x, s, z1, z2);
            store (s.z1, z1);
            return y;
        }
        const auto y = TransposedForm<LaneQuad>::step (x, s, z1, z2);
        store (s.z1, z1);
        store (s.z2, z2);
        return y;
    }

    template <std::size_t Shape, std::size_t... Step>
    TESSALINE_STEPS_INLINE Split runPlanned (LanePair x, std::index_sequence<Step...>) noexcept
    {
        constexpr auto firstOrderSteps = firstOrderStepsOfShape (Shape);
        auto v = LaneQuad::of (x, x);
        ((v = quadStep (steps[Step], ((firstOrderSteps >> Step) & 1u) != 0, v)), ...);
        return { v.first(), v.second() };
    }

    std::array<Step, 4> steps {};
    std::array<std::uint8_t, 4> sectionOf {}; // the design's section each step runs
    std::uint8_t numSteps = 0;
    std::uint8_t shape = 0;
    std::uint8_t firstOrderStepBits = 0; // bit i: step i runs as first order
};
} // namespace tessaline
