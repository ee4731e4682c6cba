#include "engine/stages/MonoBass.h"

namespace tessaline
{
void MonoBass::initialise() noexcept
{
    state = {};
}

void MonoBass::step (ChainSignals& s, const StageContext& context) noexcept
{
    // Passes the signal through until the stage is built.
    s.l2r2 = s.conditionedInput;
}

void MonoBass::endOfSample (const ChainSignals& s, const StageContext& context) noexcept
{
}
} // namespace tessaline
