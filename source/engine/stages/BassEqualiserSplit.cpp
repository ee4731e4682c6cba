#include "engine/stages/BassEqualiserSplit.h"

namespace tessaline
{
void BassEqualiserSplit::initialise() noexcept
{
}

void BassEqualiserSplit::step (ChainSignals& s, const EngineInputs& inputs) noexcept
{
    // Passes the signal through until the stage is built.
    s.firstSplit = {};
    s.firstSplit[0] = s.codecOut;
}
} // namespace tessaline
