#pragma once

#include "engine/ChainSignals.h"
#include "engine/EngineInputs.h"

namespace tessaline
{
/** Stage 3: the tilt signal and, with a codec chosen, the 750-sample look-ahead dynamic low-pass
    steered by its high-frequency detector. */
struct CodecStage
{
    void initialise() noexcept;
    void step (ChainSignals& s, const EngineInputs& inputs, const ChainNoise& noise) noexcept;
};
} // namespace tessaline
