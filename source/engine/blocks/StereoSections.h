#pragma once

#include <cmath>
#include <cstddef>

#include "engine/blocks/BiquadSection.h"
#include "engine/blocks/DirectFormSection.h"
#include "engine/blocks/LanePair.h"

namespace tessaline
{
/** A section's two state words per channel, a channel at a time: where either of a channel's words is
    not finite both are cleared; finite ones stay exactly as they were. */
inline void clearChannelsIfNotFinite (LanePair& first, LanePair& second) noexcept
{
    double a[2], b[2];
    first.store (a);
    second.store (b);
    for (std::size_t ch = 0; ch < 2; ++ch)
        if (! (std::isfinite (a[ch]) && std::isfinite (b[ch])))
            a[ch] = b[ch] = 0.0;
    first = LanePair::load (a);
    second = LanePair::load (b);
}

/** A prepared second-order section (transposed direct form II) with both channels in one lane pair:
    channel by channel the arithmetic of stereoPreparedStep, with the states kept as lane pairs so
    that a chain of sections needs no shuffling between them. */
struct StereoBiquad
{
    LanePair b0, b1, b2, a1, a2;

    /** The filter states of one section: z1 and z2, left in lane 0 and right in lane 1. */
    struct State
    {
        LanePair z1 {}, z2 {};

        void clearIfNotFinite() noexcept { clearChannelsIfNotFinite (z1, z2); }
    };

    static StereoBiquad of (const PreparedSection& p) noexcept
    {
        return { LanePair::load (p.b0.value), LanePair::load (p.b1.value), LanePair::load (p.b2.value),
                 LanePair::load (p.a1.value), LanePair::load (p.a2.value) };
    }

    static StereoBiquad of (const SectionCoefficients& c) noexcept { return of (prepareSection (c.b, c.a)); }

    LanePair process (LanePair x, State& z) const noexcept
    {
        const auto y = b0 * x + z.z1;
        z.z1 = b1 * x + z.z2 - a1 * y;
        z.z2 = b2 * x - a2 * y;
        return y;
    }
};

/** DirectFormSection with both channels in one lane pair: channel by channel the same arithmetic. */
struct StereoDirectForm
{
    LanePair g, a1, a2, b1;

    /** The filter states of one section: w1 and w2, left in lane 0 and right in lane 1. */
    struct State
    {
        LanePair w1 {}, w2 {};

        void clearIfNotFinite() noexcept { clearChannelsIfNotFinite (w1, w2); }
    };

    static StereoDirectForm of (const DirectFormCoefficients& c) noexcept
    {
        return { LanePair::both (c.g), LanePair::both (c.a1), LanePair::both (c.a2), LanePair::both (c.b1) };
    }

    LanePair process (LanePair x, State& s) const noexcept
    {
        const auto w = g * x - a1 * s.w1 - a2 * s.w2;
        const auto y = w + b1 * s.w1 + s.w2;
        s.w2 = s.w1;
        s.w1 = w;
        return y;
    }
};
} // namespace tessaline
