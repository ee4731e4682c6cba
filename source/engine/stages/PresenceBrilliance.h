#pragma once

#include "engine/ChainSignals.h"

namespace tessaline
{
/** The mid, presence, high and brilliance look-ahead compressors on the upper bands of the
    second split, and their mix with Presence and Brilliance into enhanceReturn, which returns to
    the main path through enhanceReturnDelay. */
struct PresenceBrilliance
{
    /** Everything initialise resets. */
    struct State
    {
    };

    void initialise() noexcept;
    void step (ChainSignals& s, const StageContext& context) noexcept;
    void endOfSample (const ChainSignals& s, const StageContext& context, ChainFeedback::FromPresenceBrilliance& handBack) noexcept;

    State state;

    // Runs on across initialise: nothing yet.
};
} // namespace tessaline
