#pragma once

#include "engine/ChainSignals.h"
#include "engine/EngineInputs.h"

namespace tessaline
{
/** Stage 15: the reduction followers behind the LU G/R meter. */
struct LevellerDisplay
{
    void initialise() noexcept;
    void step (ChainSignals& s, const EngineInputs& inputs) noexcept;
};
} // namespace tessaline
