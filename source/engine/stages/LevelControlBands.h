#pragma once

#include "engine/ChainSignals.h"
#include "engine/EngineInputs.h"

namespace tessaline
{
/** Stage 19: the band pairs the per-band level controls measure, the Bass Tightness detector and
    weightedLevel. */
struct LevelControlBands
{
    void initialise() noexcept;
    void step (ChainSignals& s, const EngineInputs& inputs) noexcept;
};
} // namespace tessaline
