#include "engine/stages/LevellerWidth.h"

#include <algorithm>
#include <cmath>

#include "engine/blocks/CheckedMath.h"
#include "engine/blocks/LanePair.h"

namespace tessaline
{
namespace
{
    constexpr double trackerRise = 0.1;
    constexpr double trackerRate = 0.0009;
    constexpr double midFloor = 1.05e-07;
    constexpr double sideFloor = 1e-07;
    constexpr double ratioFloor = 3.16e-07;
    constexpr double ratioLow = 1.0;
    constexpr double ratioHigh = 2.5;

    /** Moves towards x only when x exceeds the tracker by the rise, otherwise towards 0. */
    double track (double tracker, double x) noexcept
    {
        const auto target = x - tracker > trackerRise ? x : 0.0;
        return tracker + trackerRate * (target - tracker);
    }

    /** track, lane by lane. */
    LanePair track (LanePair tracker, LanePair x) noexcept
    {
        const auto target = whereLess (LanePair::both (trackerRise), x - tracker, x);
        return tracker + LanePair::both (trackerRate) * (target - tracker);
    }
} // namespace

void LevellerWidth::initialise() noexcept
{
    state = {};
}

void LevellerWidth::step (ChainSignals& s, const StageContext&) noexcept
{
    // The mid and side trackers side by side.
    const auto& n = s.levellerNormalisedPair;
    const auto midSide = LanePair::of (n.left + n.right, n.left - n.right);

    const auto trackers = state.midSideTrackers.lanes();
    const auto tracked = track (trackers, max (LanePair::both (0.0), abs (midSide) - trackers));
    state.midSideTrackers.set (tracked);

    const auto floored = max (tracked, LanePair::of (midFloor, sideFloor));
    const auto ratio = floored.lane0() / floored.lane1();
    state.widthFollower = track (state.widthFollower, limitTo (std::max (ratio, ratioFloor), ratioLow, ratioHigh));
}
} // namespace tessaline
