/*
 * Initialise defaults the side all-pass pair; the three high-pass sections go to
 * clearNonFiniteStates.
 */
#include "engine/stages/MonoBass.h"

#include "engine/blocks/utilities/NonFiniteStates.h"

namespace tessaline
{
void MonoBass::initialise() noexcept
{
    state = {};
    clearNonFiniteStates (highPass, firstOrder, sideHighPass);
}

} // namespace tessaline
