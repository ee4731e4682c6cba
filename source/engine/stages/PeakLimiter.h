#pragma once

#include "engine/ChainSignals.h"

namespace tessaline
{
/** The look-ahead inter-sample peak limiter, True Peak, start-up ramp and Master Out; writes
    the output pair. */
struct PeakLimiter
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
