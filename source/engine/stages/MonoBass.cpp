#include "engine/stages/MonoBass.h"

#include "engine/blocks/InstructionSet.h"
#include "engine/blocks/NonFiniteStates.h"

namespace tessaline
{
void MonoBass::initialise() noexcept
{
    state = {};
    clearNonFiniteStates (highPass, firstOrder, sideHighPass);
}

void MonoBass::step (ChainSignals& s, const StageContext& context) noexcept
{
    runInBestForm (*this, s, context);
}

} // namespace tessaline
