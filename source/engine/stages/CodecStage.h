#pragma once

#include "engine/ChainSignals.h"

namespace tessaline
{
/** The tilt signal and, with a codec chosen, the 750-sample look-ahead dynamic low-pass
    steered by its high-frequency detector. Reads the input noise through the context. */
struct CodecStage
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
