#pragma once

#include "engine/ChainSignals.h"

namespace tessaline
{
/** The second two-stage look-ahead low-frequency clipper, giving limiterInput. Owns the
    clipper dither. */
struct LowFrequencyClippers
{
    /** Everything initialise resets. */
    struct State
    {
    };

    void initialise() noexcept;
    void step (ChainSignals& s, const StageContext& context) noexcept;
    void endOfSample (const ChainSignals& s, const StageContext& context, RandomSource& clipperDither) noexcept;

    State state;

    // Runs on across initialise: nothing yet.
};
} // namespace tessaline
