#pragma once

#include "engine/ChainSignals.h"
#include "engine/EngineInputs.h"

namespace tessaline
{
/** Stage 4, a side chain: K-weighted programme level against the Freeze Gate Threshold, giving
    levelPresent, signalPresent and gateHold. */
struct GateDetector
{
    void initialise() noexcept;
    void step (ChainSignals& s, const EngineInputs& inputs) noexcept;
};
} // namespace tessaline
