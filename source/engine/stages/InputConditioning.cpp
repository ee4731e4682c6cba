#include "engine/stages/InputConditioning.h"

namespace tessaline
{
void InputConditioning::initialise() noexcept
{
}

void InputConditioning::step (ChainSignals& s, const EngineInputs& inputs, const FrameClock& clock, const ChainNoise& noise) noexcept
{
    // Passes the signal through until the stage is built.
    s.conditionedInput = s.input;
}
} // namespace tessaline
