#include "engine/stages/LowFrequencyClippers.h"

#include "engine/blocks/InstructionSet.h"
#include "engine/blocks/NonFiniteStates.h"

namespace tessaline
{
void LowFrequencyClippers::initialise() noexcept
{
    state = {};
    clearNonFiniteStates (slowLevelSmoother, lowPeakLowPass, lowPeakHighPasses,
                          clipLevelLowPass150Hz, clipLevelLowPass500Hz);
    clearNonFiniteStates (clipperFilters.stageOneLowPass, clipperFilters.stageTwoLowPass);
}

void LowFrequencyClippers::step (ChainSignals& s, const StageContext& context) noexcept
{
    runInBestForm (*this, s, context);
}
} // namespace tessaline
