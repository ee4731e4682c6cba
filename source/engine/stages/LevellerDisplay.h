#pragma once

#include "engine/ChainSignals.h"

namespace tessaline
{
/** The reduction followers behind the LU G/R meter. */
struct LevellerDisplay
{
    /** Everything initialise resets. */
    struct State
    {
    };

    void initialise() noexcept;
    void step (ChainSignals& s, const StageContext& context) noexcept;
    void endOfSample (const ChainSignals& s, const StageContext& context) noexcept;

    State state;

    // Runs on across initialise: nothing yet.
};
} // namespace tessaline
