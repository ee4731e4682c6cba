#include "engine/stages/MeterValues.h"

namespace tessaline
{
void MeterValues::initialise() noexcept
{
    for (auto& fifo : meterFifos)
        fifo.reset();

    meterNormaliser = 0.0;
    bandCountMemory = 0.0;
}

void MeterValues::step (ChainSignals& s, const EngineInputs& inputs, const FrameClock& clock, ChainNoise& noise,
                        double& bandActivity, GateFlags& gateFlags) noexcept
{
    // Until the band stages are built nothing changes any gain, which every meter shows as 0.0 dB.
    constexpr double noGainChangeDb = 0.0;

    for (auto& fifo : meterFifos)
        fifo.push (noGainChangeDb);

    // The next input noise is drawn just before the first band's detector update.
    noise.inputNoise.draw();

    // End of sample: after every read of this sample, the band clipper's two noise values.
    noise.bandClipperDither.draw();
    noise.overloadDither.draw();
}

void MeterValues::takeMeterPairs (std::array<DisplayPair, numMeters>& meterPairs) noexcept
{
    for (std::size_t m = 0; m < meterPairs.size(); ++m)
        meterPairs[m] = meterFifos[m].takePair();
}
} // namespace tessaline
