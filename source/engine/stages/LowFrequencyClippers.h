#pragma once

#include "engine/ChainSignals.h"
#include "engine/EngineInputs.h"

namespace tessaline
{
/** Stage 14: the second two-stage look-ahead low-frequency clipper, giving limiterInput. */
struct LowFrequencyClippers
{
    void initialise() noexcept;
    void step (ChainSignals& s, const EngineInputs& inputs, const ChainNoise& noise) noexcept;
};
} // namespace tessaline
