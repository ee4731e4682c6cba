#include "engine/stages/PresenceBrilliance.h"

namespace tessaline
{
void PresenceBrilliance::initialise() noexcept
{
}

void PresenceBrilliance::step (ChainSignals& s, const EngineInputs& inputs) noexcept
{
    // Passes the signal through until the stage is built.
    s.enhanceReturn = {};
    for (std::size_t band = 1; band < s.secondSplit.size(); ++band)
        s.enhanceReturn = s.enhanceReturn + s.secondSplit[band];
}
} // namespace tessaline
