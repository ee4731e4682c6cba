#include "engine/stages/InputConditioning.h"

#include "engine/blocks/InstructionSet.h"
#include "engine/blocks/NonFiniteStates.h"

namespace tessaline
{
void InputConditioning::initialise() noexcept
{
    state = {};
    clearNonFiniteStates (controlSmoothers, highPass, lowPass12, lowPass34, lowPass5, pipeline);
}

void InputConditioning::step (ChainSignals& s, const StageContext& context) noexcept
{
    runInBestForm (*this, s, context);
}

} // namespace tessaline
