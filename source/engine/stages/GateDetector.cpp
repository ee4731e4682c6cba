#include "engine/stages/GateDetector.h"

namespace tessaline
{
void GateDetector::initialise() noexcept
{
}

void GateDetector::step (ChainSignals& s, const EngineInputs& inputs) noexcept
{
    // Nothing reaches the signal path from here yet.
}
} // namespace tessaline
