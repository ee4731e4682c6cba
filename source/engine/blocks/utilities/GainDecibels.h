#pragma once

#include <array>

#include "engine/blocks/lanes/LaneQuad.h"

namespace tessaline
{
using FourValues = std::array<double, 4>;

/** 20 log10 of four gains, each limited to [lowest, highest] first (limitTo); a gain at highest or
    above gives exactly 0 dB. The logarithm is log10Fast's form worked out in the lanes of Quad
    (the four-lane type of the form it is compiled into), within a rounding of log10Fast's. */
template <typename Quad>
TESSALINE_LANES_INLINE FourValues gainDecibelsIn (const FourValues& gains, double lowest, double highest) noexcept
{
    constexpr double decibelsPerDecade = 20.0;
    const auto gain = Quad::load (gains.data());
    const auto top = Quad::all (highest);
    const auto limited = select (gain > top, top, max (Quad::all (lowest), gain));
    const auto decibels = Quad::all (decibelsPerDecade) * log10Of (limited);

    FourValues db;
    select (! (limited != top), Quad::all (0.0), decibels).store (db.data());
    return db;
}
} // namespace tessaline
