#include "engine/stages/InputConditioning.h"

namespace tessaline
{
void InputConditioning::initialise() noexcept
{
    state = {};
}

void InputConditioning::step (ChainSignals& s, const StageContext& context) noexcept
{
    // Passes the signal through until the stage is built.
    s.conditionedInput = s.input;
}

void InputConditioning::endOfSample (const ChainSignals& s, const StageContext& context, RandomSource& inputNoise) noexcept
{
    inputNoise.draw();
}
} // namespace tessaline
