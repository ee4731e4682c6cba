#include "engine/stages/PeakLimiter.h"

namespace tessaline
{
void PeakLimiter::initialise() noexcept
{
    state = {};
}

void PeakLimiter::step (ChainSignals& s, const StageContext& context) noexcept
{
    // Passes the signal through until the stage is built.
    s.output = s.limiterInput;
}

void PeakLimiter::endOfSample (const ChainSignals& s, const StageContext& context) noexcept
{
}
} // namespace tessaline
