#pragma once

#include "engine/ChainSignals.h"

namespace tessaline
{
/** The reduction followers behind the LU G/R meter: the leveller's reduction weighted by the
    stereo spread, shown with a 3.5 s rise and a slow fall. */
struct LevellerDisplay
{
    /** Everything initialise resets. */
    struct State
    {
        double reductionFollower = 0.0;
        double reductionPeak = 0.0;
    };

    void initialise() noexcept;
    void step (ChainSignals& s, const StageContext& context) noexcept;
    void endOfSample (const ChainSignals&, const StageContext&) noexcept {}

    State state;

    // Runs on across initialise: nothing.
};
} // namespace tessaline
