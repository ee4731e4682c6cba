/*
 * Resets the frame line and pipeline fill, clearing only non-finite values from the filters that
 * run on.
 */
#include "engine/stages/InputConditioning.h"

#include "engine/blocks/utilities/NonFiniteStates.h"

namespace tessaline
{
void InputConditioning::initialise() noexcept
{
    state = {};
    clearNonFiniteStates (controlSmoothers, highPass, lowPass12, lowPass34, lowPass5, pipeline);
}

} // namespace tessaline
