#include "engine/stages/GateDetector.h"

namespace tessaline
{
void GateDetector::initialise() noexcept
{
    state = {};
}

void GateDetector::step (ChainSignals& s, const StageContext& context) noexcept
{
    // Nothing reaches the signal path from here yet.
}

void GateDetector::endOfSample (const ChainSignals& s, const StageContext& context) noexcept
{
}
} // namespace tessaline
