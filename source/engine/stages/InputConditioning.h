#pragma once

#include "engine/ChainSignals.h"
#include "engine/EngineInputs.h"

namespace tessaline
{
/** Stage 1 of the chain: control smoothers, the input noise, the 25 Hz input high-pass and the
    1024-sample frame low-pass that plays the input back one frame late. */
struct InputConditioning
{
    void initialise() noexcept;
    void step (ChainSignals& s, const EngineInputs& inputs, const FrameClock& clock, const ChainNoise& noise) noexcept;
};
} // namespace tessaline
