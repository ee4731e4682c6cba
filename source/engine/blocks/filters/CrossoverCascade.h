#pragma once

#include "engine/blocks/filters/BiquadSection.h"
#include "engine/blocks/filters/CrossoverSections.h"

#include <array>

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
    for (size_t s = 0; s < numSections; ++s)
        stereoPreparedStep (sections[s], left, right, state[s]);
}

/** A mono sample through the four sections of one cascade; returns the output. */
inline double monoCascadeStep (const CascadeCoefficients& numerators, const CascadeCoefficients& denominators,
                               double x, MonoCascadeState& state) noexcept
{
    for (size_t s = 0; s < 4; ++s)
        biquadStep (numerators[s], denominators[s], x, state[s][0], state[s][1], x, state[s][0], state[s][1]);

    return x;
}
} // namespace tessaline
