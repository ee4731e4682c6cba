#include "engine/stages/PeakLimiter.h"

namespace tessaline
{
void PeakLimiter::initialise() noexcept
{
}

void PeakLimiter::step (ChainSignals& s, const EngineInputs& inputs) noexcept
{
    // Passes the signal through until the stage is built.
    s.output = s.limiterInput;
}
} // namespace tessaline
