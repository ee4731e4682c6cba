#pragma once

#include "engine/ChainSignals.h"
#include "engine/EngineInputs.h"

namespace tessaline
{
/** Stage 8: the gain step of the four per-band level controls, turning gate values and detector
    state into the gain reductions GR. */
struct BandLevelControlGain
{
    void initialise() noexcept;
    void step (ChainSignals& s, const EngineInputs& inputs) noexcept;
};
} // namespace tessaline
