#pragma once

#include "engine/ChainSignals.h"
#include "engine/EngineInputs.h"

namespace tessaline
{
/** Stage 13: the 100 Hz low-band divisor under Tessaline Bass. */
struct LowBandCompressor
{
    void initialise() noexcept;
    void step (ChainSignals& s, const EngineInputs& inputs, const ChainNoise& noise) noexcept;
};
} // namespace tessaline
