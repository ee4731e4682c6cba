#pragma once

#include "engine/ChainSignals.h"

namespace tessaline
{
/** The band pairs the per-band level controls measure, the Bass Tightness detector and
    weightedLevel; hands A, X3 and X4 to the next sample's band drive. */
struct LevelControlBands
{
    /** Everything initialise resets. */
    struct State
    {
    };

    void initialise() noexcept;
    void step (ChainSignals& s, const StageContext& context) noexcept;
    void endOfSample (const ChainSignals& s, const StageContext& context, ChainFeedback::FromLevelControlBands& handBack) noexcept;

    State state;

    // Runs on across initialise: nothing yet.
};
} // namespace tessaline
