#include "engine/stages/MeterValues.h"

namespace tessaline
{
void MeterValues::initialise() noexcept
{
    state = {};

    for (auto& fifo : state.meterFifos)
        fifo.reset();
}

void MeterValues::step (ChainSignals& s, const StageContext& context, BandLevelControls& levelControls) noexcept
{
    // Until the band stages are built nothing changes any gain, which every meter shows as 0.0 dB.
    constexpr double noGainChangeDb = 0.0;

    for (auto& fifo : state.meterFifos)
        fifo.push (noGainChangeDb);
}

void MeterValues::endOfSample (const ChainSignals& s, const StageContext& context) noexcept
{
    // The held-band count for the next sample comes with the stage.
}

void MeterValues::takeMeterPairs (std::array<DisplayPair, numMeters>& meterPairs) noexcept
{
    for (std::size_t m = 0; m < meterPairs.size(); ++m)
        meterPairs[m] = state.meterFifos[m].takePair();
}
} // namespace tessaline
