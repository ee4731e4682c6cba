#pragma once

#include "engine/ChainSignals.h"

namespace tessaline
{
/** Band limits and high-frequency emphasis per codec, then the second five-band split. */
struct CodecBandLimit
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
