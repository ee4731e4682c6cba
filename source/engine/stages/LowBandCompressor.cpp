#include "engine/stages/LowBandCompressor.h"

#include "engine/blocks/InstructionSet.h"
#include "engine/blocks/NonFiniteStates.h"

namespace tessaline
{
void LowBandCompressor::initialise() noexcept
{
    state = {};
    clearNonFiniteStates (lowBandHighPass45Hz, levelSmoothers, slowLevelInputSmoother);
}

void LowBandCompressor::step (ChainSignals& s, const StageContext& context) noexcept
{
    runInBestForm (*this, s, context);
}
} // namespace tessaline
