#include "engine/stages/LevellerWidth.h"

#include <algorithm>
#include <cmath>

#include "engine/blocks/CheckedMath.h"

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
} // namespace

void LevellerWidth::initialise() noexcept
{
    state = {};
}

void LevellerWidth::step (ChainSignals& s, const StageContext&) noexcept
{
    const auto& n = s.levellerNormalisedPair;
    state.midTracker = track (state.midTracker, std::max (0.0, std::abs (n.left + n.right) - state.midTracker));
    state.sideTracker = track (state.sideTracker, std::max (0.0, std::abs (n.left - n.right) - state.sideTracker));

    const auto ratio = std::max (state.midTracker, midFloor) / std::max (state.sideTracker, sideFloor);
    state.widthFollower = track (state.widthFollower, limitTo (std::max (ratio, ratioFloor), ratioLow, ratioHigh));
}

void LevellerWidth::endOfSample (const ChainSignals&, const StageContext&, ChainFeedback::FromLevellerWidth& handBack) noexcept
{
    handBack.widthFollower = state.widthFollower;
}
} // namespace tessaline
