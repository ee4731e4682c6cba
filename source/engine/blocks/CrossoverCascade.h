#pragma once

#include "engine/blocks/BiquadSection.h"
#include "engine/blocks/CrossoverSections.h"

#include <array>
#include <cstdint>
#include <cstring>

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
    (numerator and a1, a2 already divided by a0 where the rule divides), and whether it is the identity
    section {1, 0, 0} / {1, 0, 0}. */
struct PreparedSection
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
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
        p = { b[0], b[1], b[2], a[1], a[2], p.identity };
    }
    return prepared;
}

namespace detail
{
    inline std::uint64_t bitsOf (double x) noexcept
    {
        std::uint64_t bits;
        std::memcpy (&bits, &x, sizeof bits);
        return bits;
    }

    /** True when an identity section with both states at +0 gives x back unchanged and keeps its
        states at +0: x finite and not -0 (x + 0 turns -0 into +0 and leaves a -0 state behind; a
        non-finite x turns the states into NaN). */
    inline bool identityIsQuiet (double xLeft, double xRight, const std::array<double, 4>& z) noexcept
    {
        constexpr std::uint64_t exponentMask = 0x7ff0000000000000ull;
        constexpr std::uint64_t negativeZero = 0x8000000000000000ull;
        const auto l = bitsOf (xLeft), r = bitsOf (xRight);
        return (bitsOf (z[0]) | bitsOf (z[1]) | bitsOf (z[2]) | bitsOf (z[3])) == 0
               && (l & exponentMask) != exponentMask && (r & exponentMask) != exponentMask
               && l != negativeZero && r != negativeZero;
    }
} // namespace detail

/** The same as stereoCascadeStep over the cascade the sections were prepared from, to the last bit:
    an identity section whose states rest at +0 is skipped whenever that gives the same output and
    states, and runs the section rule otherwise. */
inline void stereoPreparedCascadeStep (const PreparedCascade& sections, double& left, double& right,
                                       StereoCascadeState& state) noexcept
{
    for (size_t s = 0; s < 4; ++s)
    {
        const auto& c = sections[s];
        auto& z = state[s];

        if (c.identity && detail::identityIsQuiet (left, right, z))
            continue;

        const auto yLeft = c.b0 * left + z[0];
        z[0] = c.b1 * left + z[1] - c.a1 * yLeft;
        z[1] = c.b2 * left - c.a2 * yLeft;
        const auto yRight = c.b0 * right + z[2];
        z[2] = c.b1 * right + z[3] - c.a1 * yRight;
        z[3] = c.b2 * right - c.a2 * yRight;
        left = yLeft;
        right = yRight;
    }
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
