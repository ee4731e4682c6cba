#pragma once

#include <array>
#include <cmath>

#include "engine/blocks/ChannelPair.h"
#include "engine/blocks/LanePair.h"

namespace tessaline
{
/** Coefficients of one second-order section: numerator b0..b2, denominator a0..a2. */
struct SectionCoefficients
{
    std::array<double, 3> b { 1.0, 0.0, 0.0 };
    std::array<double, 3> a { 1.0, 0.0, 0.0 };
};

namespace detail
{
    // The stored designs keep a0 = 1; a section that does not is normalised per call on a working
    // copy, and an a0 of 0, 1 or non-finite takes no part at all.
    inline void normaliseSection (std::array<double, 3>& b, std::array<double, 3>& a) noexcept
    {
        const auto a0 = a[0];
        if (std::isfinite (a0) && a0 != 0.0 && a0 != 1.0)
        {
            b[0] /= a0;
            b[1] /= a0;
            b[2] /= a0;
            a[1] /= a0;
            a[2] /= a0;
        }
    }
} // namespace detail

/** One sample through a transposed direct form II section. b and a are the caller's working copies;
    the new state goes to z1Out/z2Out (which may alias the current state). */
inline void biquadStep (std::array<double, 3> b, std::array<double, 3> a, double x, double z1, double z2,
                        double& y, double& z1Out, double& z2Out) noexcept
{
    detail::normaliseSection (b, a);
    y = b[0] * x + z1;
    z1Out = b[1] * x + z2 - a[1] * y;
    z2Out = b[2] * x - a[2] * y;
}

/** A left/right pair through one coefficient set; state order z1 left, z2 left, z1 right, z2 right. */
inline void stereoBiquadStep (std::array<double, 3> b, std::array<double, 3> a, double xLeft, double xRight,
                              const std::array<double, 4>& state, double& yLeft, double& yRight,
                              std::array<double, 4>& stateOut) noexcept
{
    detail::normaliseSection (b, a);
    const auto z = state; // stateOut may be the same array
    yLeft = b[0] * xLeft + z[0];
    stateOut[0] = b[1] * xLeft + z[1] - a[1] * yLeft;
    stateOut[1] = b[2] * xLeft - a[2] * yLeft;
    yRight = b[0] * xRight + z[2];
    stateOut[2] = b[1] * xRight + z[3] - a[1] * yRight;
    stateOut[3] = b[2] * xRight - a[2] * yRight;
}

/** A section prepared for running many samples: the coefficients as the section rule uses them
    (numerator and a1, a2 already divided by a0 where the rule divides), once per channel, and
    whether it is the identity section {1, 0, 0} / {1, 0, 0}. */
struct PreparedSection
{
    ChannelPair b0 { { 1.0, 1.0 } }, b1, b2, a1, a2;
    bool identity = true;
};

inline PreparedSection prepareSection (std::array<double, 3> b, std::array<double, 3> a) noexcept
{
    PreparedSection p;
    p.identity = b == std::array<double, 3> { 1.0, 0.0, 0.0 } && a == std::array<double, 3> { 1.0, 0.0, 0.0 };
    detail::normaliseSection (b, a);
    p.b0 = ChannelPair::both (b[0]);
    p.b1 = ChannelPair::both (b[1]);
    p.b2 = ChannelPair::both (b[2]);
    p.a1 = ChannelPair::both (a[1]);
    p.a2 = ChannelPair::both (a[2]);
    return p;
}

#if defined(__SSE2__)
namespace detail
{
    /** One prepared section on a left/right vector; z is the section's state (z1 left, z2 left,
        z1 right, z2 right). Returns the output vector. */
    inline __m128d preparedStepVector (const PreparedSection& c, __m128d x, double* z) noexcept
    {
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
        return y;
    }
} // namespace detail
#endif

/** stereoBiquadStep with a prepared section, in place, to the last bit (NaN payloads aside): both
    channels go through together, each with exactly the operations of the section rule. */
inline void stereoPreparedStep (const PreparedSection& c, double& left, double& right, std::array<double, 4>& state) noexcept
{
#if defined(__SSE2__)
    const auto y = detail::preparedStepVector (c, _mm_set_pd (right, left), state.data());
    left = _mm_cvtsd_f64 (y);
    right = _mm_cvtsd_f64 (_mm_unpackhi_pd (y, y));
#else
    auto& z = state;
    const auto yLeft = c.b0.value[0] * left + z[0];
    z[0] = c.b1.value[0] * left + z[1] - c.a1.value[0] * yLeft;
    z[1] = c.b2.value[0] * left - c.a2.value[0] * yLeft;
    const auto yRight = c.b0.value[1] * right + z[2];
    z[2] = c.b1.value[1] * right + z[3] - c.a1.value[1] * yRight;
    z[3] = c.b2.value[1] * right - c.a2.value[1] * yRight;
    left = yLeft;
    right = yRight;
#endif
}

/** The states of one section for a stereo pair as the lane steps keep them: both channels' z1
    side by side, then both z2. */
struct StereoSectionState
{
    ChannelPair z1, z2;

    bool isZero() const noexcept
    {
        return z1.value[0] == 0.0 && z1.value[1] == 0.0 && z2.value[0] == 0.0 && z2.value[1] == 0.0;
    }
};

/** stereoPreparedStep on a left/right lane pair (left in lane 0): the same operations, to the last
    bit (NaN payloads aside). Returns the output pair. */
inline LanePair stereoSectionStep (const PreparedSection& c, StereoSectionState& z, LanePair x) noexcept
{
    const auto y = c.b0.lanes() * x + z.z1.lanes();
    z.z1.set (c.b1.lanes() * x + z.z2.lanes() - c.a1.lanes() * y);
    z.z2.set (c.b2.lanes() * x - c.a2.lanes() * y);
    return y;
}

/** A left/right pair as lanes, and back. */
inline LanePair lanesOf (double left, double right) noexcept { return LanePair::of (left, right); }

inline void fromLanes (LanePair x, double& left, double& right) noexcept
{
    left = x.lane0();
    right = x.lane1();
}
} // namespace tessaline
