#pragma once

#include "engine/ChainSignals.h"
#include "engine/EngineInputs.h"

namespace tessaline
{
/** Stage 17: the leveller's width trackers for the next sample, then the three dither draws the
    next sample's leveller, low-band compressor and clippers use. */
struct LevellerWidth
{
    void initialise() noexcept;
    void step (ChainSignals& s, const EngineInputs& inputs, ChainNoise& noise) noexcept;
};
} // namespace tessaline
