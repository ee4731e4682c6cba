/*
 * Helpers shared by the processor tests: they set and read plugin parameters, make test signals,
 * feed a buffer through the processor block by block, and round-trip the processor's state as XML
 * text. ProcessorTestAccess reaches two processor internals that only tests use. setParameter and
 * rawValue go through the processor's parameter tree. stateText and restoreFromText carry the
 * state as plain XML through the framework's binary state format, so a test can read or edit the
 * state as text.
 */
#pragma once

// Small helpers shared by the processor tests.

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <vector>

#include "core/TessalineK7vAudioProcessor.h"
#include "engine/TunableParameters.h"

/** The processor's internals that only tests reach: the engine inputs it writes and its
    pending full-push flag. */
struct ProcessorTestAccess
{
    static tessaline::TunableParameters& engineInputs (TessalineK7vAudioProcessor& p);
    // Reads the atomic flag with load(), so a test can check it without racing the audio thread.
    static bool presetPushPending (const TessalineK7vAudioProcessor& p) { return p.presetChanged.load(); }
};

namespace tessaline::test
{
// Sample rate and maximum block size for tests that prepare the processor themselves.
constexpr double testSampleRate = 48000.0;
constexpr int testBlockSize = 512;

inline void setParameter (TessalineK7vAudioProcessor& processor, const juce::String& id, float value)
{
    auto* parameter = processor.apvts.getParameter (id);
    // convertTo0to1 maps the plain value into the parameter's normalised range, so callers pass
    // values in the parameter's own units; notifying the host also updates the tree's raw values
    // and its listeners.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

inline float rawValue (TessalineK7vAudioProcessor& processor, const juce::String& id)
{
    // Returns the plain, unnormalised value held by the tree's atomic.
    return processor.apvts.getRawParameterValue (id)->load();
}

/** Deterministic noise, different per channel, never exactly zero. */
inline juce::AudioBuffer<float> makeNoise (int numChannels, int numSamples, int seed = 1)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    // A fixed seed gives the same buffer on every run; the generator keeps running across
    // channels, so each channel gets different samples.
    juce::Random random (seed);

    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (c, i, 0.05f + 0.9f * random.nextFloat() * (random.nextBool() ? 1.0f : -1.0f));

    return buffer;
}

inline juce::AudioBuffer<float> makeSine (int numChannels, int numSamples, double frequency, double sampleRate,
                                          float amplitude = 1.0f)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);

    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (c, i, amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * frequency * i / sampleRate));

    return buffer;
}

// Chooses which of the processor's two processing entry points processInBlocks calls.
enum class Path
{
    normal,
    hostBypass
};

/** Runs `signal` through the processor in blocks of blockSize, in place. */
inline void processInBlocks (TessalineK7vAudioProcessor& processor, juce::AudioBuffer<float>& signal, int blockSize,
                             Path path = Path::normal)
{
    // One empty MIDI buffer is reused for every block.
    juce::MidiBuffer midi;

    for (int start = 0; start < signal.getNumSamples(); start += blockSize)
    {
        // The last block takes what is left: 1000 samples in blocks of 512 give 512 and then 488.
        const auto length = std::min (blockSize, signal.getNumSamples() - start);
        // This buffer refers to the signal's own channel data from start onwards and does not copy
        // it, so processing writes straight back into signal.
        juce::AudioBuffer<float> block (signal.getArrayOfWritePointers(), signal.getNumChannels(), start, length);

        if (path == Path::normal)
            processor.processBlock (block, midi);
        else
            processor.processBlockBypassed (block, midi);
    }
}

inline juce::MemoryBlock stateBlockFromText (const juce::String& xmlText)
{
    juce::MemoryBlock block;
    const auto xml = juce::parseXML (xmlText);
    // Wraps the XML in the binary form that setStateInformation expects.
    juce::AudioProcessor::copyXmlToBinary (*xml, block);
    return block;
}

/** The XML text inside the framework's state block. */
inline juce::String stateText (TessalineK7vAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    // The framework's block begins with a 4-byte marker followed by the 4-byte little-endian
    // length of the text; the XML text starts at byte 8.
    const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (block.getData(), 4));
    return juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, length);
}

inline void restoreFromText (TessalineK7vAudioProcessor& processor, const juce::String& xmlText)
{
    const auto block = stateBlockFromText (xmlText);
    // Goes through the same path as a host restoring a saved session.
    processor.setStateInformation (block.getData(), (int) block.getSize());
}
} // namespace tessaline::test
