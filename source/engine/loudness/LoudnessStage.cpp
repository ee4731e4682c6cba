#include "engine/loudness/LoudnessStage.h"

#include <algorithm>
#include <cmath>

namespace tessaline
{
void LoudnessStage::initialise() noexcept
{
    inputFactor = 0.0;
    momentaryFifo.reset();
    shortTermFifo.reset();
    gateThreshold = 0.0;
    heldLevel = 0.0;
    gatedLevel = 0.0;
    lastTruePeakDb = 0.0;
    restartEnvelope = 0.0;
    integratedLevel = 0.0;
}

void LoudnessStage::step (const StereoPair& output, const EngineInputs& inputs) noexcept
{
    // Until the measurement is built there is no reading; the display queues carry zeros.
    constexpr double noReading = 0.0;

    momentaryFifo.push (noReading);
    shortTermFifo.push (noReading);
}

void LoudnessStage::takeDisplayPairs (DisplayPair& momentaryPair, DisplayPair& shortTermPair) noexcept
{
    momentaryPair = momentaryFifo.takePair();
    shortTermPair = shortTermFifo.takePair();
}

double LoudnessStage::integratedDisplayValue() const noexcept
{
    constexpr double smallestLevel = 0.0001; // -80 LUFS
    return std::round (20.0 * std::log10 (std::max (integratedLevel, smallestLevel)) * 10.0) * 0.1;
}

void LoudnessStage::terminate() noexcept
{
}
} // namespace tessaline
