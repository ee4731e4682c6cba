#include "engine/stages/BandGates.h"

namespace tessaline
{
void BandGates::initialise() noexcept
{
    state = {};
}

void BandGates::step (ChainSignals& s, const StageContext& context) noexcept
{
    // Nothing reaches the signal path from here yet.
}

void BandGates::endOfSample (const ChainSignals& s, const StageContext& context, ChainFeedback::FromBandGates& handBack) noexcept
{
    // The split controls for the next sample come with the stage.
}
} // namespace tessaline
