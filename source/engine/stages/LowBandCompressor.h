#pragma once

#include "engine/ChainSignals.h"

namespace tessaline
{
/** The 100 Hz low-band divisor under Tessaline Bass. Owns the bass dither. */
struct LowBandCompressor
{
    /** Everything initialise resets. */
    struct State
    {
    };

    void initialise() noexcept;
    void step (ChainSignals& s, const StageContext& context) noexcept;
    void endOfSample (const ChainSignals& s, const StageContext& context, RandomSource& bassDither) noexcept;

    State state;

    // Runs on across initialise: nothing yet.
};
} // namespace tessaline
