#pragma once

#include "engine/blocks/BiquadSection.h"
#include "engine/blocks/CrossoverSections.h"
#include "engine/blocks/LanePair.h"

#include <array>
#include <cstdint>

namespace tessaline
{
/** States of one stereo cascade: per section z1 left, z2 left, z1 right, z2 right. */
using StereoCascadeState = std::array<std::array<double, 4>, 4>;

/** States of one mono cascade: per section z1, z2. */
using MonoCascadeState = std::array<std::array<double, 2>, 4>;

/** A stereo sample through the four sections of one cascade, in place. */
inline void stereoCascadeStep (const CascadeCoefficients& numerators, const CascadeCoefficients& denominators,
                               double& left, double& right, StereoCascadeState& state) noexcept
{
    for (size_t s = 0; s < 4; ++s)
        stereoBiquadStep (numerators[s], denominators[s], left, right, state[s], left, right, state[s]);
}

/** The four sections of one cascade, prepared once per design instead of per sample. */
using PreparedCascade = std::array<PreparedSection, 4>;

inline PreparedCascade prepareCascade (const CascadeCoefficients& numerators, const CascadeCoefficients& denominators) noexcept
{
    PreparedCascade prepared {};
    for (size_t s = 0; s < 4; ++s)
        prepared[s] = prepareSection (numerators[s], denominators[s]);
    return prepared;
}

/** The same as stereoCascadeStep over the cascade the sections were prepared from, to the last bit
    (NaN payloads aside). numSections runs only the first sections. */
inline void stereoPreparedCascadeStep (const PreparedCascade& sections, double& left, double& right,
                                       StereoCascadeState& state, size_t numSections = 4) noexcept
{
#if defined(__SSE2__)
    auto x = _mm_set_pd (right, left);
    for (size_t s = 0; s < numSections; ++s)
        x = detail::preparedStepVector (sections[s], x, state[s].data());
    left = _mm_cvtsd_f64 (x);
    right = _mm_cvtsd_f64 (_mm_unpackhi_pd (x, x));
#else
    for (size_t s = 0; s < numSections; ++s)
        stereoPreparedStep (sections[s], left, right, state[s]);
#endif
}

/** One stereo cascade as a crossover runs it sample by sample: its own states, with both channels'
    z1 side by side and both z2 side by side, and a plan of which sections run and how, with their
    coefficients and states packed in running order.

    A section the design leaves at identity passes a finite input unchanged while its states are
    zero, so it is left out; a first-order section (b2 = a2 = 0) keeps a z2 of zero, so its z2 terms
    are left out. Either way every value is the section rule's own (signed zeros aside). A redesign
    can leave states behind in sections that became identity or first order: those run in full
    until the owner plans again once they have settled, two samples later. */
class StereoCascade
{
public:
    /** Clears the states and runs nothing until the next plan. */
    void clear() noexcept { *this = StereoCascade {}; }

    /** Chooses the sections to run for these coefficients and the states as they stand, carrying
        every state over to its section. */
    void plan (const PreparedCascade& sections) noexcept
    {
        std::array<StereoSectionState, 4> bySection {};
        for (std::uint8_t i = 0; i < numSteps; ++i)
            bySection[sectionOf[i]] = steps[i].state;

        numSteps = 0;
        firstOrderSteps = 0;
        for (std::uint8_t section = 0; section < 4; ++section)
        {
            const auto& c = sections[section];
            const auto& z = bySection[section];

            if (c.identity && z.isZero())
                continue;

            const auto z2Zero = z.z2.value[0] == 0.0 && z.z2.value[1] == 0.0;
            if (z2Zero && c.b2.value[0] == 0.0 && c.b2.value[1] == 0.0 && c.a2.value[0] == 0.0 && c.a2.value[1] == 0.0)
                firstOrderSteps |= static_cast<std::uint8_t> (1u << numSteps);

            sectionOf[numSteps] = section;
            steps[numSteps++] = { c, z };
        }
    }

    /** One stereo sample (left in lane 0) through the planned sections. */
    LanePair process (LanePair x) noexcept
    {
        if (numSteps > 0)
            x = step (0, x);
        if (numSteps > 1)
            x = step (1, x);
        if (numSteps > 2)
            x = step (2, x);
        if (numSteps > 3)
            x = step (3, x);
        return x;
    }

private:
    struct Step
    {
        PreparedSection coefficients;
        StereoSectionState state;
    };

    LanePair step (std::uint8_t i, LanePair x) noexcept
    {
        auto& s = steps[i];
        return (firstOrderSteps & (1u << i)) != 0 ? firstOrderSectionStep (s.coefficients, s.state, x)
                                                  : stereoSectionStep (s.coefficients, s.state, x);
    }

    std::array<Step, 4> steps {};
    std::array<std::uint8_t, 4> sectionOf {}; // the design's section each step runs
    std::uint8_t numSteps = 0;
    std::uint8_t firstOrderSteps = 0; // one bit per step
};

/** A mono sample through the four sections of one cascade; returns the output. */
inline double monoCascadeStep (const CascadeCoefficients& numerators, const CascadeCoefficients& denominators,
                               double x, MonoCascadeState& state) noexcept
{
    for (size_t s = 0; s < 4; ++s)
        biquadStep (numerators[s], denominators[s], x, state[s][0], state[s][1], x, state[s][0], state[s][1]);

    return x;
}
} // namespace tessaline
