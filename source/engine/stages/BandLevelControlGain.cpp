#include "engine/stages/BandLevelControlGain.h"

namespace tessaline
{
void BandLevelControlGain::initialise() noexcept
{
    state = {};
}

void BandLevelControlGain::step (ChainSignals& s, const StageContext& context, BandLevelControls& levelControls) noexcept
{
    constexpr double gainStepRate = 0.5;

    LevelControlBank::GainStepOutput out;
    levelControls.bank.gainStep (gainStepRate, context.inputs.gateToZero, s.gateValue, s.densityControl, out);

    for (std::size_t band = 0; band < BandLevelControls::numBands; ++band)
    {
        s.gainReduction[band] = { out.gainReduction[0][band], out.gainReduction[1][band] };
        s.levelControlActivity[band] = { out.activity[0][band], out.activity[1][band] };
    }
}

} // namespace tessaline
