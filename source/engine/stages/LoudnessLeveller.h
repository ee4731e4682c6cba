#pragma once

#include "engine/ChainSignals.h"
#include "engine/EngineInputs.h"

namespace tessaline
{
/** Stage 12: the slow loudness leveller between LUFS Drive and LUFS Target, with its 60 second
    Window and ITU Compliance behaviour. */
struct LoudnessLeveller
{
    void initialise() noexcept;
    void step (ChainSignals& s, const EngineInputs& inputs, const ChainNoise& noise) noexcept;
};
} // namespace tessaline
