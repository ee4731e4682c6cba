#pragma once

#include "engine/blocks/BiquadSection.h"
#include "engine/blocks/CrossoverSections.h"

#include "engine/blocks/ChannelPair.h"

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

/** One section of a cascade prepared for running: the coefficients as the section rule uses them
    (numerator and a1, a2 already divided by a0 where the rule divides), once per channel, and
    whether it is the identity section {1, 0, 0} / {1, 0, 0}. */
struct PreparedSection
{
    ChannelPair b0 { { 1.0, 1.0 } }, b1, b2, a1, a2;
    bool identity = true;
};

/** The four sections of one cascade, prepared once per design instead of per sample. */
using PreparedCascade = std::array<PreparedSection, 4>;

inline PreparedCascade prepareCascade (const CascadeCoefficients& numerators, const CascadeCoefficients& denominators) noexcept
{
    PreparedCascade prepared {};
    for (size_t s = 0; s < 4; ++s)
    {
        auto b = numerators[s];
        auto a = denominators[s];
        auto& p = prepared[s];
        p.identity = b == identitySection && a == identitySection;
        detail::normaliseSection (b, a);
        p.b0 = { { b[0], b[0] } };
        p.b1 = { { b[1], b[1] } };
        p.b2 = { { b[2], b[2] } };
        p.a1 = { { a[1], a[1] } };
        p.a2 = { { a[2], a[2] } };
    }
    return prepared;
}

/** The same as stereoCascadeStep over the cascade the sections were prepared from, to the last bit
    (NaN payloads aside): both channels go through each section together, each channel with exactly
    the operations of the section rule. numSections runs only the first sections. */
inline void stereoPreparedCascadeStep (const PreparedCascade& sections, double& left, double& right,
                                       StereoCascadeState& state, size_t numSections = 4) noexcept
{
#if defined(__SSE2__)
    auto x = _mm_set_pd (right, left);
    for (size_t s = 0; s < numSections; ++s)
    {
        const auto& c = sections[s];
        auto* z = state[s].data();
        const auto zLeft = _mm_loadu_pd (z);      // z1 left, z2 left
        const auto zRight = _mm_loadu_pd (z + 2); // z1 right, z2 right
        const auto z1 = _mm_unpacklo_pd (zLeft, zRight);
        const auto z2 = _mm_unpackhi_pd (zLeft, zRight);

        const auto y = _mm_add_pd (_mm_mul_pd (_mm_load_pd (c.b0.value), x), z1);
        const auto next1 = _mm_sub_pd (_mm_add_pd (_mm_mul_pd (_mm_load_pd (c.b1.value), x), z2),
                                       _mm_mul_pd (_mm_load_pd (c.a1.value), y));
        const auto next2 = _mm_sub_pd (_mm_mul_pd (_mm_load_pd (c.b2.value), x), _mm_mul_pd (_mm_load_pd (c.a2.value), y));

        _mm_storeu_pd (z, _mm_unpacklo_pd (next1, next2));
        _mm_storeu_pd (z + 2, _mm_unpackhi_pd (next1, next2));
        x = y;
    }
    left = _mm_cvtsd_f64 (x);
    right = _mm_cvtsd_f64 (_mm_unpackhi_pd (x, x));
#else
    for (size_t s = 0; s < numSections; ++s)
    {
        const auto& c = sections[s];
        auto& z = state[s];
        const auto yLeft = c.b0.value[0] * left + z[0];
        z[0] = c.b1.value[0] * left + z[1] - c.a1.value[0] * yLeft;
        z[1] = c.b2.value[0] * left - c.a2.value[0] * yLeft;
        const auto yRight = c.b0.value[1] * right + z[2];
        z[2] = c.b1.value[1] * right + z[3] - c.a1.value[1] * yRight;
        z[3] = c.b2.value[1] * right - c.a2.value[1] * yRight;
        left = yLeft;
        right = yRight;
    }
#endif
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
