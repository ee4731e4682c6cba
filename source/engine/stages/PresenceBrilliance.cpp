#include "engine/stages/PresenceBrilliance.h"

namespace tessaline
{
void PresenceBrilliance::initialise() noexcept
{
    state = {};
}

void PresenceBrilliance::step (ChainSignals& s, const StageContext& context) noexcept
{
    // Passes the signal through until the stage is built.
    s.enhanceReturn = {};
    for (std::size_t band = 1; band < s.secondSplit.size(); ++band)
        s.enhanceReturn = s.enhanceReturn + s.secondSplit[band];
}

void PresenceBrilliance::endOfSample (const ChainSignals& s, const StageContext& context, ChainFeedback::FromPresenceBrilliance& handBack) noexcept
{
    // enhanceReturnDelay and its oldest pair come with the stage.
}
} // namespace tessaline
