#pragma once

#include <algorithm>

#include "engine/blocks/utilities/CheckedMath.h"
#include "engine/blocks/lanes/LanePair.h"
#include "engine/blocks/lanes/LaneQuad.h"
#include "engine/blocks/filters/OnePoleSection.h"

namespace tessaline
{
/** The followers of the band analysis and band gates: each is one double, updated once per sample
    from its input, with rates as fractions per sample. */

/** How far a level must stand above a margin follower before the follower moves up to it. */
inline constexpr double levelFollowerMargin = 0.1;

/** Fraction per sample of the mean follower (a time constant of about 210 ms). */
inline constexpr double meanFollowerRate = 0.0001;

/** How far a clipped level may stand above its mean follower. */
inline constexpr double clippedLevelRange = 1.0125;

/** The 0.07 Hz smoother that turns a level difference into a crossover or split control. */
inline constexpr OnePoleCoefficients splitControlSmoother { 4.58146829656925e-06, 0.999990837063407 };

/** The scale from the smoothed difference to the control value. */
inline constexpr double splitControlScale = 200.0;

/** Mean follower: y moves towards x by meanFollowerRate. Returns the new y. */
constexpr double meanFollower (double y, double x) noexcept
{
    return y + meanFollowerRate * (x - y);
}

/** Margin-gated follower: moves towards x while x exceeds y by more than the margin, otherwise
    towards 0. For a steady x it settles just below x - 0.1. */
constexpr double marginFollower (double y, double x, double rate) noexcept
{
    const auto target = x - y > levelFollowerMargin ? x : 0.0;
    return y + rate * (target - y);
}

/** Difference follower: follows d = max(floor, v - y) while d exceeds y by more than the margin,
    otherwise falls towards 0. For a steady v it settles near (v - 0.1) / 2. */
constexpr double differenceFollower (double y, double v, double rate, double floor) noexcept
{
    const auto d = std::max (floor, v - y);
    const auto target = d - y > levelFollowerMargin ? d : 0.0;
    return y + rate * (target - y);
}

/** A level p held to within clippedLevelRange of its (already updated) mean follower y. */
constexpr double clippedLevel (double p, double y) noexcept
{
    return limitTo (p, -clippedLevelRange * y, clippedLevelRange * y);
}

/** The same followers on two levels side by side (lane 0 and lane 1), each lane exactly its scalar
    form, rates and floors lane by lane. */
inline LanePair meanFollower (LanePair y, LanePair x) noexcept
{
    return y + LanePair::both (meanFollowerRate) * (x - y);
}

inline LanePair marginFollower (LanePair y, LanePair x, LanePair rate) noexcept
{
    const auto target = selectLess (LanePair::both (levelFollowerMargin), x - y, x, LanePair::both (0.0));
    return y + rate * (target - y);
}

inline LanePair differenceFollower (LanePair y, LanePair v, LanePair rate, LanePair floor) noexcept
{
    const auto d = max (floor, v - y);
    const auto target = selectLess (LanePair::both (levelFollowerMargin), d - y, d, LanePair::both (0.0));
    return y + rate * (target - y);
}

inline LanePair clippedLevel (LanePair p, LanePair y) noexcept
{
    return limitTo (p, LanePair::both (-clippedLevelRange) * y, LanePair::both (clippedLevelRange) * y);
}
namespace detail
{
    /** The followers' constants in four lanes, read straight from memory (a broadcast would cost an
        instruction each). */
    struct FollowerQuadConstants
    {
        LaneQuad zero = LaneQuad::both (0.0);
        LaneQuad meanRate = LaneQuad::both (meanFollowerRate);
        LaneQuad margin = LaneQuad::both (levelFollowerMargin);
        LaneQuad clippedRange = LaneQuad::both (clippedLevelRange);
        LaneQuad belowClippedRange = LaneQuad::both (-clippedLevelRange);
    };

    inline const FollowerQuadConstants followerQuadConstants;
} // namespace detail

/** The mean and difference followers and the clipped level between them in four lanes (LaneQuad or
    SplitLaneQuad), each lane exactly its scalar form: the followers of two pairs side by side. */
template <typename Quad>
Quad meanFollower (Quad y, Quad x) noexcept
{
    return y + fromLaneQuad<Quad> (detail::followerQuadConstants.meanRate) * (x - y);
}

template <typename Quad>
Quad marginFollower (Quad y, Quad x, Quad rate) noexcept
{
    const auto& k = detail::followerQuadConstants;
    const auto target = selectLess (fromLaneQuad<Quad> (k.margin), x - y, x, fromLaneQuad<Quad> (k.zero));
    return y + rate * (target - y);
}

template <typename Quad>
Quad differenceFollower (Quad y, Quad v, Quad rate, Quad floor) noexcept
{
    const auto& k = detail::followerQuadConstants;
    const auto d = max (floor, v - y);
    const auto target = selectLess (fromLaneQuad<Quad> (k.margin), d - y, d, fromLaneQuad<Quad> (k.zero));
    return y + rate * (target - y);
}

template <typename Quad>
Quad clippedLevel (Quad p, Quad y) noexcept
{
    const auto& k = detail::followerQuadConstants;
    const auto hi = fromLaneQuad<Quad> (k.clippedRange) * y;
    return selectLess (hi, p, hi, max (fromLaneQuad<Quad> (k.belowClippedRange) * y, p));
}
} // namespace tessaline
