#pragma once

#include "engine/ChainSignals.h"

namespace tessaline
{
/** The 25 Hz high-pass, Mono Bass (side high-passed at 100 Hz) and the Tessaline Bass side
    all-pass pair. */
struct MonoBass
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
