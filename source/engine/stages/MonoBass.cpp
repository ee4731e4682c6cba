#include "engine/stages/MonoBass.h"

namespace tessaline
{
void MonoBass::initialise() noexcept
{
}

void MonoBass::step (ChainSignals& s, const EngineInputs& inputs) noexcept
{
    // Passes the signal through until the stage is built.
    s.l2r2 = s.conditionedInput;
}
} // namespace tessaline
