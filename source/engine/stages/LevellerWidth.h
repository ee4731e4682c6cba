#pragma once

#include <algorithm>

#include "engine/ChainSignals.h"
#include "engine/blocks/lanes/ChannelPair.h"
#include "engine/blocks/utilities/CheckedMath.h"
#include "engine/blocks/lanes/LanePair.h"

namespace tessaline
{
/** The leveller's width trackers, whose follower weights the next sample's side signal. The step is
    small and runs every sample, so it is defined here, where the model's step can take it in without
    a call. */
struct LevellerWidth
{
    static constexpr bool runsInQuads = false;

    /** Everything initialise resets. */
    struct State
    {
        ChannelPair midSideTrackers; // the mid (|L + R|) tracker, then the side (|L - R|) one
        double widthFollower = 0.0;
    };

    void initialise() noexcept;
    void run (ChainSignals& s, const StageContext& context) noexcept;

    void endOfSample (const ChainSignals&, const StageContext&, ChainFeedback::FromLevellerWidth& handBack) noexcept
    {
        handBack.widthFollower = state.widthFollower;
    }

    State state;

    // Runs on across initialise: nothing.

    static constexpr double trackerRise = 0.1;
    static constexpr double trackerRate = 0.0009; // per sample: a time constant of about 23 ms
    static constexpr double midFloor = 1.05e-07;
    static constexpr double sideFloor = 1e-07;
    static constexpr double ratioFloor = 3.16e-07;
    static constexpr double ratioLow = 1.0;
    static constexpr double ratioHigh = 2.5;

    /** Moves towards x only when x exceeds the tracker by the rise, otherwise towards 0. */
    static double track (double tracker, double x) noexcept
    {
        const auto target = x - tracker > trackerRise ? x : 0.0;
        return tracker + trackerRate * (target - tracker);
    }

    /** track, lane by lane. */
    static LanePair track (LanePair tracker, LanePair x) noexcept
    {
        const auto target = whereLess (LanePair::both (trackerRise), x - tracker, x);
        return tracker + LanePair::both (trackerRate) * (target - tracker);
    }
};

inline void LevellerWidth::run (ChainSignals& s, const StageContext&) noexcept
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
