#pragma once

#include "engine/ChainSignals.h"

namespace tessaline
{
/** Control smoothers, the input noise, the 25 Hz input high-pass and the 1024-sample frame
    low-pass that plays the input back one frame late. Owns the input noise. */
struct InputConditioning
{
    /** Everything initialise resets. */
    struct State
    {
    };

    void initialise() noexcept;
    void step (ChainSignals& s, const StageContext& context) noexcept;
    void endOfSample (const ChainSignals& s, const StageContext& context, RandomSource& inputNoise) noexcept;

    State state;

    // Runs on across initialise: nothing yet.
};
} // namespace tessaline
