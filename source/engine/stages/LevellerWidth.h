#pragma once

#include "engine/ChainSignals.h"
#include "engine/blocks/ChannelPair.h"

namespace tessaline
{
/** The leveller's width trackers, whose follower weights the next sample's side signal. */
struct LevellerWidth
{
    /** Everything initialise resets. */
    struct State
    {
        ChannelPair midSideTrackers; // the mid (|L + R|) tracker, then the side (|L - R|) one
        double widthFollower = 0.0;
    };

    void initialise() noexcept;
    void step (ChainSignals& s, const StageContext& context) noexcept;

    void endOfSample (const ChainSignals&, const StageContext&, ChainFeedback::FromLevellerWidth& handBack) noexcept
    {
        handBack.widthFollower = state.widthFollower;
    }

    State state;

    // Runs on across initialise: nothing.
};
} // namespace tessaline
