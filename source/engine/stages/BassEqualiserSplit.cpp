#include "engine/stages/BassEqualiserSplit.h"

namespace tessaline
{
void BassEqualiserSplit::initialise() noexcept
{
    state = {};
}

void BassEqualiserSplit::step (ChainSignals& s, const StageContext& context) noexcept
{
    s.lowsRamped = s.startupRamp * context.inputs.lowsGain;

    // Passes the signal through until the stage is built.
    s.firstSplit = {};
    s.firstSplit[0] = s.codecOut;
}

void BassEqualiserSplit::endOfSample (const ChainSignals& s, const StageContext& context) noexcept
{
}
} // namespace tessaline
