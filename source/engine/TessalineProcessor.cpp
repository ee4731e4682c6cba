/*
 * Wraps the processing model for JUCE blocks. It runs the model sample by sample over stereo audio
 * in place and exposes what the model publishes as meter, gate and loudness values for polling.
 * prepare must run before process does any work.
 */
#include "engine/TessalineProcessor.h"

#include <cmath>

namespace tessaline
{
TessalineProcessor::TessalineProcessor() { model.initialise(); }
TessalineProcessor::~TessalineProcessor() { model.terminate(); }

void TessalineProcessor::prepare (const juce::dsp::ProcessSpec& spec)
{
    processSpec = spec;
    // Restarts the model on every prepare. Each meter gets a one-channel buffer of
    // maximumBlockSize samples filled with 1.0f, and the gate states are cleared.
    model.initialise();
    meterBlocks.clear();
    for (int m = 0; m < numMeters; ++m)
    {
        auto* b = meterBlocks.add (new juce::AudioBuffer<float> (1, (int) spec.maximumBlockSize));
        for (int i = 0; i < b->getNumSamples(); ++i)
            b->setSample (0, i, 1.0f);
    }
    for (auto& g : gateStates)
        g = 0;
    // Set only after every other member is ready, so process and getMeterLevel stay inert until
    // then.
    prepared = true;
}

void TessalineProcessor::process (const juce::dsp::AudioBlock<float>& block) noexcept
{
    if (! prepared || block.getNumChannels() != 2)
        return;
    auto* left = block.getChannelPointer (0);
    auto* right = block.getChannelPointer (1);
    for (size_t i = 0; i < block.getNumSamples(); ++i)
    {
        // Each sample goes in, is stepped and comes out as float in the same place, so the block
        // is changed in place.
        model.inputLeft = left[i];
        model.inputRight = right[i];
        model.step (parameters);
        left[i] = (float) model.outputLeft;
        right[i] = (float) model.outputRight;
    }
}

float TessalineProcessor::getMeterLevel (int index) const noexcept
{
    if (! prepared || index >= numMeters)
        return 0.0f;
    const auto p = meterPeaks[(size_t) index].load (std::memory_order_relaxed);
    // Turns the peak into dB with a floor of -41. For example, p = 0.01 gives -40, p = 0.001 gives
    // -60 and is raised to -41, and p ≤ 0 gives -41 directly.
    return p > 0.0f ? std::max (-41.0f, 20.0f * std::log10 (p)) : -41.0f;
}

// at() throws std::out_of_range for an index outside 0..4.
int TessalineProcessor::getGateState (int index) const { return gateStates.at ((size_t) index).load(); }
// Each loudness getter returns the first value of its display pair, or the integrated display
// value, as float.
float TessalineProcessor::getMomentaryLoudness() const noexcept { return (float) model.momentaryPair[0]; }
float TessalineProcessor::getShortTermLoudness() const noexcept { return (float) model.shortTermPair[0]; }
float TessalineProcessor::getIntegratedLoudness() const noexcept { return (float) model.integratedDisplay; }
} // namespace tessaline
