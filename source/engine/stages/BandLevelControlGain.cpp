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

    for (std::size_t band = 0; band < BandLevelControls::numBands; ++band)
    {
        const auto out = levelControls[band].gainStep (gainStepRate, context.inputs.gateToZero, s.gateValue[band],
                                                       s.densityControl);
        s.gainReduction[band] = { out.gainReduction[0], out.gainReduction[1] };
        s.levelControlActivity[band] = { out.activity[0], out.activity[1] };
    }
}

void BandLevelControlGain::endOfSample (const ChainSignals&, const StageContext&) noexcept
{
}
} // namespace tessaline
