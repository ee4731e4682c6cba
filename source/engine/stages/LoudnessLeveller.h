#pragma once

#include "engine/ChainSignals.h"

namespace tessaline
{
/** The slow loudness leveller between LUFS Drive and LUFS Target, with its 60 second Window
    and ITU Compliance behaviour. Owns the leveller dither. */
struct LoudnessLeveller
{
    /** Everything initialise resets. */
    struct State
    {
    };

    void initialise() noexcept;
    void step (ChainSignals& s, const StageContext& context) noexcept;
    void endOfSample (const ChainSignals& s, const StageContext& context, RandomSource& levellerDither) noexcept;

    State state;

    // Runs on across initialise: nothing yet.
};
} // namespace tessaline
