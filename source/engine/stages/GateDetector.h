#pragma once

#include "engine/ChainSignals.h"

namespace tessaline
{
/** A side chain: K-weighted programme level against the Freeze Gate Threshold, giving
    levelPresent, signalPresent and gateHold. */
struct GateDetector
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
