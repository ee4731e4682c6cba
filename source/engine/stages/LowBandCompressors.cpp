#include "engine/stages/LowBandCompressors.h"

namespace tessaline
{
void LowBandCompressors::initialise() noexcept
{
    state = {};
}

void LowBandCompressors::step (ChainSignals& s, const StageContext& context) noexcept
{
    // Passes the signal through until the stage is built.
    s.recombinedPair = s.secondSplit[0];
    s.levellerInput = s.recombinedPair;
}

void LowBandCompressors::endOfSample (const ChainSignals& s, const StageContext& context, ChainFeedback::FromLowBandCompressors& handBack) noexcept
{
    // The scaled recombined pair for the next sample comes with the stage.
}
} // namespace tessaline
