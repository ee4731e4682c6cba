#pragma once

// A small host for the black-box tests: loads the built VST3 bundle through the framework's own
// VST3 hosting, exactly as a host application would, and drives one instance of it.

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

namespace tessaline::host
{
/** Where the build put the bundle. */
juce::File bundleFile();

/** The bundle's factory entry as a host's plug-in scan lists it (scanned once per run), or
    nullptr when the bundle holds no loadable plug-in. */
const juce::PluginDescription* bundleDescription();

juce::AudioProcessor::BusesLayout makeLayout (const juce::AudioChannelSet& input, const juce::AudioChannelSet& output);
juce::AudioProcessor::BusesLayout stereoLayout();
juce::AudioProcessor::BusesLayout monoLayout();

/** One loaded instance of the plug-in, used from the message thread like a host does. */
class PluginHost
{
public:
    PluginHost();
    ~PluginHost();

    bool isLoaded() const noexcept { return instance != nullptr; }
    const juce::String& getLoadError() const noexcept { return loadError; }
    juce::AudioPluginInstance& plugin() const { return *instance; }

    /** Applies the layout and prepares for playback; false when the plug-in refuses the layout. */
    bool prepare (double sampleRate, int maximumBlockSize, const juce::AudioProcessor::BusesLayout& layout = stereoLayout());
    void release();

    /** Runs the whole input through the plug-in, cutting it into blocks whose lengths cycle
        through blockSizes (each at most the prepared maximum), and returns the output channels.
        With hostBypass the blocks go through processBlockBypassed, as a host's bypass does. */
    juce::AudioBuffer<float> run (const juce::AudioBuffer<float>& input,
                                  const std::vector<int>& blockSizes,
                                  bool hostBypass = false);

    /** The parameters in the host's order (the controller's parameter list). */
    const juce::Array<juce::AudioProcessorParameter*>& parameters() const { return instance->getParameters(); }
    juce::AudioProcessorParameter* findParameter (const juce::String& name) const;

    /** Sets a parameter as a host's automation does (normalised value); the processor takes it
        with the next processed block. */
    void setParameter (const juce::String& name, float normalisedValue);

    juce::MemoryBlock saveState() const;
    void restoreState (const juce::MemoryBlock& state);

    /** The state document inside the host's saved state. */
    juce::String savedDocument() const;

    /** Restores a host state that carries the given state document. */
    void restoreDocument (const juce::String& documentText);

private:
    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::String loadError;
    int preparedBlockSize = 0;
    juce::AudioBuffer<float> blockBuffer;
    juce::MidiBuffer midi;
};

// The framework's host keeps a VST3 plug-in's state as an XML block ("VST3PluginState") whose
// "IComponent" child holds the component state in base64; the component state of this product
// is the processor's own state block (the framework's XML wrapper around the state document),
// possibly followed by the framework wrapper's private data.

/** The component state inside a host state block; empty when there is none. */
juce::MemoryBlock componentStateOf (const juce::MemoryBlock& hostState);

/** A host state block that carries the given component state and nothing else. */
juce::MemoryBlock hostStateWith (const juce::MemoryBlock& componentState);

/** The state document text inside a component state (the framework's XML wrapper: magic number,
    text length, UTF-8 text); empty when the block is not such a wrapper. */
juce::String documentTextOf (const juce::MemoryBlock& componentState);

/** A component state holding the given document text in the framework's XML wrapper. */
juce::MemoryBlock componentStateWithDocument (const juce::String& documentText);

/** Stereo white noise, deterministic for a seed. */
juce::AudioBuffer<float> makeNoise (int numChannels, int numSamples, float amplitude, juce::int64 seed);
} // namespace tessaline::host
