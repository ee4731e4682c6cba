#pragma once

#include "engine/blocks/BiquadSection.h"
#include "engine/blocks/ChannelPair.h"
#include "engine/blocks/CrossoverCascade.h"
#include "engine/blocks/LanePair.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

// Processors with four-double vectors (AVX) run both cascades of a pair in one operation; the check
// is made at run time, so the program still runs on any x86-64 processor. Not on Windows: there the
// compiler cannot align the stack for spilled four-lane registers, so the lane-pair form runs.
#if defined(__GNUC__) && defined(__x86_64__) && defined(__SSE2__) && ! defined(_WIN32)
    #include <immintrin.h>
    #define TESSALINE_FOUR_LANES 1
#else
    #define TESSALINE_FOUR_LANES 0
#endif

namespace tessaline
{
/** Whether this processor runs four doubles per vector operation, with the system saving the wider
    registers. Asked once; the answer is kept. */
inline bool fourLanesAvailable() noexcept
{
#if TESSALINE_FOUR_LANES
    static const bool available = []
    {
        __builtin_cpu_init();
        return __builtin_cpu_supports ("avx") != 0;
    }();
    return available;
#else
    return false;
#endif
}

/** The low-pass and high-pass cascades of one crossover point fed the same stereo input, run side by
    side: where four lanes are available as one vector per operation (low left, low right, high left,
    high right), elsewhere as two lane pairs. Each lane gets exactly its cascade's own arithmetic.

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
    void clear() noexcept
    {
        const auto lanes = fourLanes;
        *this = CrossoverCascadePair {};
        fourLanes = lanes;
    }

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

        const auto shape = shapeIndex (numSteps, firstOrderSteps);
        lanePairSteps = lanePairForm (shape);
#if TESSALINE_FOUR_LANES
        fourLaneSteps = fourLaneForm (shape);
#endif
    }

    /** One stereo sample (left in lane 0) through both cascades. */
    Split process (LanePair x) noexcept
    {
#if TESSALINE_FOUR_LANES
        if (fourLanes)
            return processFourLanes (x);
#endif
        return processLanePairs (x);
    }

    /** Runs as two lane pairs even where four lanes are available (both forms give the same bits). */
    void useFourLanes (bool use) noexcept { fourLanes = use && fourLanesAvailable(); }

    /** The two forms, for owners that choose once for many pairs. */
    Split processLanePairs (LanePair x) noexcept { return lanePairSteps (steps.data(), x); }

#if TESSALINE_FOUR_LANES
    /** Only where fourLanesAvailable(). */
    Split processFourLanes (LanePair x) noexcept { return fourLaneSteps (steps.data(), x); }
#endif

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

    template <unsigned FirstOrderSteps, std::size_t... Step>
    static Split lanePairRun (CrossoverCascadePair::Step* s, LanePair x, std::index_sequence<Step...>) noexcept
    {
        Split out { x, x };
        ((out.low = halfStep<0> (s[Step], ((FirstOrderSteps >> Step) & 1u) != 0, out.low),
          out.high = halfStep<1> (s[Step], ((FirstOrderSteps >> Step) & 1u) != 0, out.high)),
         ...);
        return out;
    }

    template <std::size_t Shape>
    static Split lanePairShape (Step* s, LanePair x) noexcept
    {
        return lanePairRun<firstOrderStepsOfShape (Shape)> (s, x, std::make_index_sequence<countOfShape (Shape)> {});
    }

    template <std::size_t... Shape>
    static constexpr std::array<Steps, numShapes> lanePairShapes (std::index_sequence<Shape...>) noexcept
    {
        return { { &lanePairShape<Shape>... } };
    }

    static Steps lanePairForm (std::size_t shape) noexcept
    {
        static constexpr auto forms = lanePairShapes (std::make_index_sequence<numShapes> {});
        return forms[shape];
    }

#if TESSALINE_FOUR_LANES
    __attribute__ ((target ("avx"), always_inline)) static inline __m256d fourLaneStep (Step& s, bool firstOrder, __m256d v) noexcept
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

    template <unsigned FirstOrderSteps, std::size_t... Step>
    __attribute__ ((target ("avx"), always_inline)) static inline Split fourLaneRun (CrossoverCascadePair::Step* s, LanePair x,
                                                               std::index_sequence<Step...>) noexcept
    {
        auto v = _mm256_insertf128_pd (_mm256_castpd128_pd256 (x.v), x.v, 1);
        ((v = fourLaneStep (s[Step], ((FirstOrderSteps >> Step) & 1u) != 0, v)), ...);
        return { { _mm256_castpd256_pd128 (v) }, { _mm256_extractf128_pd (v, 1) } };
    }

    template <std::size_t Shape>
    __attribute__ ((target ("avx"))) static Split fourLaneShape (Step* s, LanePair x) noexcept
    {
        return fourLaneRun<firstOrderStepsOfShape (Shape)> (s, x, std::make_index_sequence<countOfShape (Shape)> {});
    }

    template <std::size_t... Shape>
    static constexpr std::array<Steps, numShapes> fourLaneShapes (std::index_sequence<Shape...>) noexcept
    {
        return { { &fourLaneShape<Shape>... } };
    }

    static Steps fourLaneForm (std::size_t shape) noexcept
    {
        static constexpr auto forms = fourLaneShapes (std::make_index_sequence<numShapes> {});
        return forms[shape];
    }
#endif

    std::array<Step, 4> steps {};
    std::array<std::uint8_t, 4> sectionOf {}; // the design's section each step runs
    std::uint8_t numSteps = 0;
    Steps lanePairSteps = &lanePairShape<0>;
#if TESSALINE_FOUR_LANES
    Steps fourLaneSteps = &fourLaneShape<0>;
#endif
    bool fourLanes = fourLanesAvailable();
};
} // namespace tessaline
