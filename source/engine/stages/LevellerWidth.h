#pragma once

#include "engine/ChainSignals.h"

namespace tessaline
{
/** The leveller's width trackers, whose follower weights the next sample's side signal. */
struct LevellerWidth
{
    /** Everything initialise resets. */
    struct State
    {
        double midTracker = 0.0;
        double sideTracker = 0.0;
        double widthFollower = 0.0;
    };

    void initialise() noexcept;
    void step (ChainSignals& s, const StageContext& context) noexcept;
    void endOfSample (const ChainSignals& s, const StageContext& context, ChainFeedback::FromLevellerWidth& handBack) noexcept;

    State state;

    // Runs on across initialise: nothing.
};
} // namespace tessaline
