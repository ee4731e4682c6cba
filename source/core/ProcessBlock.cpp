// The audio side: preparation, the processed and host-bypassed block paths, the level meters'
// readers and the engine's.

#include <algorithm>
#include <cmath>

#include "core/TessalineK7vAudioProcessor.h"
#include "core/TessalineProcessor.h"
#include "engine/blocks/utilities/CheckedMath.h"

namespace
{
// +30 dBFS.
constexpr double inputSampleLimit = 31.6;
} // namespace

void TessalineK7vAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    preparedBlockSize = std::max (1, maximumExpectedSamplesPerBlock);
    preparedChannels = getTotalNumOutputChannels();

    const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) preparedBlockSize, (juce::uint32) preparedChannels };

    dryWetMixer.prepare (spec);
    dryWetMixer.setMixingRule (juce::dsp::DryWetMixingRule::linear);
    dryWetMixer.reset();

    engine->prepare (spec);

    peakMeter.prepare (sampleRate, preparedChannels, preparedBlockSize);
    rmsMeter.prepare (sampleRate, preparedChannels, preparedBlockSize);

    pushAllParameters();
    isPrepared = true;
}

int TessalineK7vAudioProcessor::clearExtraOutputsAndSanitise (juce::AudioBuffer<float>& buffer) noexcept
{
    const auto numSamples = buffer.getNumSamples();

    for (auto channel = getTotalNumInputChannels(); channel < getTotalNumOutputChannels(); ++channel)
        buffer.clear (channel, 0, numSamples);

    // A NaN or infinity from the host would poison every filter state and the dry delay for
    // good; it enters as silence instead. A huge finite sample would latch the band level
    // controls' reduction for seconds to minutes, and in the dry delay's interpolation it
    // overflows into a NaN that stays: every sample is limited to +30 dBFS, where no programme
    // goes.
    if (! buffer.hasBeenCleared())
    {
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        {
            auto* samples = buffer.getWritePointer (channel);

            for (int i = 0; i < numSamples; ++i)
                samples[i] = std::isfinite (samples[i])
                               ? (float) tessaline::limitTo (samples[i], -inputSampleLimit, inputSampleLimit)
                               : 0.0f;
        }
    }

    return std::min (buffer.getNumChannels(), preparedChannels);
}

void TessalineK7vAudioProcessor::feedLevelMeters (const juce::AudioBuffer<float>& buffer,
                                                  int startSample,
                                                  int numSamples) noexcept
{
    peakMeter.pushBlock (buffer, startSample, numSamples);
    rmsMeter.pushBlock (buffer, startSample, numSamples);
}

void TessalineK7vAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const auto numChannels = clearExtraOutputsAndSanitise (buffer);

    if (! isPrepared.load() || numChannels <= 0)
        return;

    auto expected = true;

    if (presetChanged.compare_exchange_strong (expected, false))
        pushAllParameters();
    else
        pushChangedParameters();

    const auto numSamples = buffer.getNumSamples();
    auto whole = juce::dsp::AudioBlock<float> (buffer).getSubsetChannelBlock (0, (size_t) numChannels);

    // A host that sends more than it announced gets its block in pieces the mixer, the engine
    // and the meters were sized for.
    for (int start = 0; start < numSamples; start += preparedBlockSize)
    {
        const auto length = std::min (preparedBlockSize, numSamples - start);

        if (! levelsToggle.load())
            feedLevelMeters (buffer, start, length);

        auto block = whole.getSubBlock ((size_t) start, (size_t) length);
        dryWetMixer.pushDrySamples (block);
        engine->process (block);
        dryWetMixer.mixWetSamples (block);

        if (levelsToggle.load())
            feedLevelMeters (buffer, start, length);
    }
}

void TessalineK7vAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const auto numChannels = clearExtraOutputsAndSanitise (buffer);

    if (! isPrepared.load() || numChannels <= 0)
        return;

    dryWetMixer.setWetMixProportion (0.0f);

    const auto numSamples = buffer.getNumSamples();
    auto whole = juce::dsp::AudioBlock<float> (buffer).getSubsetChannelBlock (0, (size_t) numChannels);

    for (int start = 0; start < numSamples; start += preparedBlockSize)
    {
        auto block = whole.getSubBlock ((size_t) start, (size_t) std::min (preparedBlockSize, numSamples - start));
        dryWetMixer.pushDrySamples (block);
        dryWetMixer.mixWetSamples (block);
    }
}

float TessalineK7vAudioProcessor::getLevel (tessaline::LevelMeter& meter, int channel)
{
    if (! isPrepared.load() || getTotalNumOutputChannels() < 2)
        return tessaline::LevelMeter::notMeasuring;

    return meter.getLevel (channel);
}

float TessalineK7vAudioProcessor::getPeakLevel (int channel) { return getLevel (peakMeter, channel); }
float TessalineK7vAudioProcessor::getRmsLevel (int channel) { return getLevel (rmsMeter, channel); }

// The engine's published values, read here where the wrapper's type is complete.
float TessalineK7vAudioProcessor::getMeterLevel (int index) const noexcept { return engine->getMeterLevel (index); }
int TessalineK7vAudioProcessor::getGateState (int index) const { return engine->getGateState (index); }
float TessalineK7vAudioProcessor::getMomentaryLoudness() const noexcept { return engine->getMomentaryLoudness(); }
float TessalineK7vAudioProcessor::getShortTermLoudness() const noexcept { return engine->getShortTermLoudness(); }
float TessalineK7vAudioProcessor::getIntegratedLoudness() const noexcept { return engine->getIntegratedLoudness(); }
