#pragma once

#include "engine/blocks/BiquadSection.h"
#include "engine/blocks/ChannelPair.h"
#include "engine/blocks/CrossoverCascade.h"
#include "engine/blocks/InstructionSet.h"
#include "engine/blocks/LanePair.h"
#include "engine/blocks/LaneQuad.h"

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <utility>

// Where the stages have AVX forms (see InstructionSet.h), both cascades of a pair run as one
// four-lane vector; elsewhere as two lane pairs.
#if TESSALINE_AVX_FORMS && defined(__SSE2__)
    #include <immintrin.h>
    #define TESSALINE_FOUR_LANES 1
#else
    #define TESSALINE_FOUR_LANES 0
#endif

#if defined(__GNUC__)
    // The steps written out in place are inlined wherever they are used, so that the baseline's
    // code keeps the four lanes in registers (two SSE2 halves) as the AVX form does.
    #define TESSALINE_STEPS_INLINE __attribute__ ((always_inline)) inline
#else
    #define TESSALINE_STEPS_INLINE inline
#endif

namespace tessaline
{
/** Runs owner.split<true> (...) compiled for AVX where the AVX forms are enabled, owner.split<false> (...)
    otherwise: a whole split of crossover pairs chooses its form once. */
#if TESSALINE_FOUR_LANES
template <typename Owner, typename... Arguments>
TESSALINE_AVX_FORM void splitWithFourLanes (Owner& owner, Arguments&... arguments) noexcept
{
    owner.template split<true> (arguments...);
}
#endif

template <typename Owner, typename... Arguments>
void splitInBestForm (Owner& owner, Arguments&... arguments) noexcept
{
#if TESSALINE_FOUR_LANES
    if (avxFormsEnabled())
        return splitWithFourLanes (owner, arguments...);
#endif
    owner.template split<false> (arguments...);
}

/** The low-pass and high-pass cascades of one crossover point fed the same stereo input, run side by
    side: with AVX as one vector per operation (low left, low right, high left, high right), elsewhere
    as two lane pairs. Each lane gets exactly its cascade's own arithmetic, so both give the same bits.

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
            lowStates[sectionOf[i]] = { steps[i].z1.pair[0], steps[i].z2.pair[0] };
            highStates[sectionOf[i]] = { steps[i].z1.pair[1], steps[i].z2.pair[1] };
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
            steps[numSteps++] = { { { l.b0, h.b0 } }, { { l.b1, h.b1 } }, { { l.b2, h.b2 } }, { { l.a1, h.a1 } },
                                  { { l.a2, h.a2 } }, { { lz.z1, hz.z1 } }, { { lz.z2, hz.z2 } } };
        }

        shape = static_cast<std::uint8_t> (shapeIndex (numSteps, firstOrderSteps));
        lanePairSteps = runOf<LanePairForm> (shape);
#if TESSALINE_FOUR_LANES
        fourLaneSteps = runOf<FourLaneForm> (shape);
#endif
    }

    /** One stereo sample (left in lane 0) through both cascades, in four lanes where the AVX forms
        are enabled. */
    Split process (LanePair x) noexcept
    {
#if TESSALINE_FOUR_LANES
        if (avxFormsEnabled())
            return processFourLanes (x);
#endif
        return processLanePairs (x);
    }

    /** The form chosen where the caller is compiled: four lanes (only where avxAvailable()) or two
        lane pairs. */
    template <bool FourLanes>
    Split processInForm (LanePair x) noexcept
    {
#if TESSALINE_FOUR_LANES
        if constexpr (FourLanes)
            return processFourLanes (x);
#endif
        return processLanePairs (x);
    }

    /** The two forms, for owners that choose once for many pairs. */
    Split processLanePairs (LanePair x) noexcept { return lanePairSteps (steps.data(), x); }

#if TESSALINE_FOUR_LANES
    /** Only where avxAvailable(). */
    Split processFourLanes (LanePair x) noexcept { return fourLaneSteps (steps.data(), x); }
#endif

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
        called: the same arithmetic in every lane, four lanes per operation where the caller is
        compiled for AVX. */
    template <std::size_t Shape>
    TESSALINE_STEPS_INLINE Split processPlanned (LanePair x) noexcept
    {
        assert (shape == Shape);
        return runPlanned<Shape> (x, std::make_index_sequence<countOfShape (Shape)> {});
    }

private:
    // One coefficient or state word for the four lanes: the low cascade's pair, then the high's.
    struct alignas (32) FourLanes
    {
        ChannelPair pair[2];
    };

    struct Step
    {
        FourLanes b0, b1, b2, a1, a2, z1, z2;
    };

    static bool runsAsFirstOrder (const PreparedSection& c, const StereoSectionState& z) noexcept
    {
        return z.z2.value[0] == 0.0 && z.z2.value[1] == 0.0 && c.b2.value[0] == 0.0 && c.b2.value[1] == 0.0
            && c.a2.value[0] == 0.0 && c.a2.value[1] == 0.0;
    }

    // Every plan is one of 31 shapes: up to four steps, each first or second order. Each shape has
    // its own straight run of steps in each form, picked when the pair is planned.
    using Steps = Split (*) (Step*, LanePair) noexcept;
    static constexpr int numShapes = 31;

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

    static LaneQuad quadOf (const FourLanes& w) noexcept { return LaneQuad::load (w.pair[0].value); }
    static void store (FourLanes& w, LaneQuad x) noexcept { x.store (w.pair[0].value); }

    TESSALINE_STEPS_INLINE static LaneQuad quadStep (Step& s, bool firstOrder, LaneQuad x) noexcept
    {
        const auto y = quadOf (s.b0) * x + quadOf (s.z1);
        if (firstOrder)
        {
            store (s.z1, quadOf (s.b1) * x - quadOf (s.a1) * y);
        }
        else
        {
            store (s.z1, quadOf (s.b1) * x + quadOf (s.z2) - quadOf (s.a1) * y);
            store (s.z2, quadOf (s.b2) * x - quadOf (s.a2) * y);
        }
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

    template <int Half>
    static LanePair halfStep (Step& s, bool firstOrder, LanePair x) noexcept
    {
        const auto y = s.b0.pair[Half].lanes() * x + s.z1.pair[Half].lanes();
        if (firstOrder)
        {
            s.z1.pair[Half].set (s.b1.pair[Half].lanes() * x - s.a1.pair[Half].lanes() * y);
        }
        else
        {
            s.z1.pair[Half].set (s.b1.pair[Half].lanes() * x + s.z2.pair[Half].lanes() - s.a1.pair[Half].lanes() * y);
            s.z2.pair[Half].set (s.b2.pair[Half].lanes() * x - s.a2.pair[Half].lanes() * y);
        }
        return y;
    }

    // The two forms of a shape's run, each a straight sequence of its steps.
    struct LanePairForm
    {
        template <std::size_t Shape, std::size_t... Step>
        static Split run (CrossoverCascadePair::Step* s, LanePair x, std::index_sequence<Step...>) noexcept
        {
            constexpr auto firstOrderSteps = firstOrderStepsOfShape (Shape);
            Split out { x, x };
            ((out.low = halfStep<0> (s[Step], ((firstOrderSteps >> Step) & 1u) != 0, out.low),
              out.high = halfStep<1> (s[Step], ((firstOrderSteps >> Step) & 1u) != 0, out.high)),
             ...);
            return out;
        }

        template <std::size_t Shape>
        static Split shape (CrossoverCascadePair::Step* s, LanePair x) noexcept
        {
            return run<Shape> (s, x, std::make_index_sequence<countOfShape (Shape)> {});
        }
    };

#if TESSALINE_FOUR_LANES
    struct FourLaneForm
    {
        __attribute__ ((target ("avx"), always_inline)) static inline __m256d step (CrossoverCascadePair::Step& s, bool firstOrder,
                                                                                   __m256d v) noexcept
        {
            const auto y = _mm256_add_pd (_mm256_mul_pd (_mm256_load_pd (s.b0.pair[0].value), v), _mm256_load_pd (s.z1.pair[0].value));
            const auto b1x = _mm256_mul_pd (_mm256_load_pd (s.b1.pair[0].value), v);
            const auto a1y = _mm256_mul_pd (_mm256_load_pd (s.a1.pair[0].value), y);
            if (firstOrder)
            {
                _mm256_store_pd (s.z1.pair[0].value, _mm256_sub_pd (b1x, a1y));
            }
            else
            {
                _mm256_store_pd (s.z1.pair[0].value, _mm256_sub_pd (_mm256_add_pd (b1x, _mm256_load_pd (s.z2.pair[0].value)), a1y));
                _mm256_store_pd (s.z2.pair[0].value, _mm256_sub_pd (_mm256_mul_pd (_mm256_load_pd (s.b2.pair[0].value), v),
                                                                    _mm256_mul_pd (_mm256_load_pd (s.a2.pair[0].value), y)));
            }
            return y;
        }

        template <std::size_t Shape, std::size_t... Step>
        __attribute__ ((target ("avx"), always_inline)) static inline Split run (CrossoverCascadePair::Step* s, LanePair x,
                                                                                 std::index_sequence<Step...>) noexcept
        {
            constexpr auto firstOrderSteps = firstOrderStepsOfShape (Shape);
            auto v = _mm256_insertf128_pd (_mm256_castpd128_pd256 (x.v), x.v, 1);
            ((v = step (s[Step], ((firstOrderSteps >> Step) & 1u) != 0, v)), ...);
            return { { _mm256_castpd256_pd128 (v) }, { _mm256_extractf128_pd (v, 1) } };
        }

        template <std::size_t Shape>
        __attribute__ ((target ("avx"))) static Split shape (CrossoverCascadePair::Step* s, LanePair x) noexcept
        {
            return run<Shape> (s, x, std::make_index_sequence<countOfShape (Shape)> {});
        }
    };
#endif

    template <typename Form, std::size_t... Shape>
    static constexpr std::array<Steps, numShapes> shapesOf (std::index_sequence<Shape...>) noexcept
    {
        return { { &Form::template shape<Shape>... } };
    }

    /** The form's run for one shape. */
    template <typename Form>
    static Steps runOf (std::size_t shape) noexcept
    {
        static constexpr auto runs = shapesOf<Form> (std::make_index_sequence<numShapes> {});
        return runs[shape];
    }

    std::array<Step, 4> steps {};
    std::array<std::uint8_t, 4> sectionOf {}; // the design's section each step runs
    std::uint8_t numSteps = 0;
    std::uint8_t shape = 0;
    Steps lanePairSteps = &LanePairForm::shape<0>;
#if TESSALINE_FOUR_LANES
    Steps fourLaneSteps = &FourLaneForm::shape<0>;
#endif
};
} // namespace tessaline
