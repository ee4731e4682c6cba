#pragma once

#include "engine/ChainSignals.h"
#include "engine/EngineInputs.h"

namespace tessaline
{
/** Stage 16: the look-ahead inter-sample peak limiter, True Peak, start-up ramp and Master Out;
    writes the output pair. */
struct PeakLimiter
{
    void initialise() noexcept;
    void step (ChainSignals& s, const EngineInputs& inputs) noexcept;
};
} // namespace tessaline
