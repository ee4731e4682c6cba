/*
 * Loads the built VST3 bundle through the framework's own VST3 hosting and drives one instance, as
 * a host application would. A PluginHost creates its instance from the bundle's cached description
 * at 48 kHz with 512-sample blocks. prepare sets the layout and sizes a reusable scratch buffer
 * and MIDI buffer, and run needs it to have been called first. run then cuts any input into blocks
 * and collects the outputs. The free state helpers nest three layers: the host state block is XML,
 * its IComponent child holds the component state in base64, and that component state wraps the
 * document text.
 */
#include "host/PluginHost.h"

namespace tessaline::host
{
namespace
{
    // The framework's marker at the start of an XML state block.
    constexpr juce::uint32 xmlStateMagic = 0x21324356;

    // A function-local static, built on first use, so the bundle scan and every instance creation
    // share one format object.
    juce::VST3PluginFormat& vst3Format()
    {
        static juce::VST3PluginFormat format;
        return format;
    }
} // namespace

juce::File bundleFile()
{
    return juce::File (TESSALINE_VST3_BUNDLE);
}

const juce::PluginDescription* bundleDescription()
{
    // The lambda runs once, on the first call, and its result is kept for the whole run; a failed
    // scan is cached too, so later calls also return nullptr.
    static const std::unique_ptr<juce::PluginDescription> description = [] () -> std::unique_ptr<juce::PluginDescription>
    {
        juce::OwnedArray<juce::PluginDescription> found;
        vst3Format().findAllTypesForFile (found, bundleFile().getFullPathName());

        if (found.isEmpty())
            return {};

        // Copies the first entry, because the OwnedArray deletes its elements when it goes out of
        // scope.
        return std::make_unique<juce::PluginDescription> (*found.getFirst());
    }();

    return description.get();
}

juce::AudioProcessor::BusesLayout makeLayout (const juce::AudioChannelSet& input, const juce::AudioChannelSet& output)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (input);
    layout.outputBuses.add (output);
    return layout;
}

juce::AudioProcessor::BusesLayout stereoLayout()
{
    return makeLayout (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo());
}

juce::AudioProcessor::BusesLayout monoLayout()
{
    return makeLayout (juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono());
}

//==============================================================================
PluginHost::PluginHost()
{
    const auto* description = bundleDescription();

    if (description == nullptr)
    {
        loadError = "no plug-in found in " + bundleFile().getFullPathName();
        return;
    }

    // On failure the instance stays null and loadError holds the reason, which isLoaded and
    // getLoadError report to the tests.
    instance = vst3Format().createInstanceFromDescription (*description, 48000.0, 512, loadError);
}

PluginHost::~PluginHost()
{
    if (instance != nullptr)
        instance->releaseResources();
}

bool PluginHost::prepare (double sampleRate, int maximumBlockSize, const juce::AudioProcessor::BusesLayout& layout)
{
    // Releases first, so the layout is changed on a processor that is not prepared; calling
    // prepare a second time therefore starts from the released state.
    instance->releaseResources();

    if (! instance->setBusesLayout (layout))
        return false;

    instance->setRateAndBufferSizeDetails (sampleRate, maximumBlockSize);
    instance->prepareToPlay (sampleRate, maximumBlockSize);

    // Caps the block lengths that run may hand to the plug-in.
    preparedBlockSize = maximumBlockSize;
    // Sized for the larger side, because one buffer carries both input and output; e.g. mono in
    // with stereo out needs 2 channels.
    const auto numChannels = juce::jmax (instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels());
    blockBuffer.setSize (numChannels, maximumBlockSize);
    // Reserves event space up front, so clearing and passing the buffer in run need not allocate.
    midi.ensureSize (256);
    return true;
}

void PluginHost::release()
{
    instance->releaseResources();
}

juce::AudioBuffer<float> PluginHost::run (const juce::AudioBuffer<float>& input,
                                          const std::vector<int>& blockSizes,
                                          bool hostBypass)
{
    // prepare must have been called, and at least one block size must be given.
    jassert (preparedBlockSize > 0 && ! blockSizes.empty());

    const auto numInputs = instance->getTotalNumInputChannels();
    const auto numOutputs = instance->getTotalNumOutputChannels();
    const auto numChannels = juce::jmax (numInputs, numOutputs);
    const auto numSamples = input.getNumSamples();

    juce::AudioBuffer<float> output (numOutputs, numSamples);
    output.clear();

    int position = 0;

    // Block lengths cycle through blockSizes; e.g. 512 samples with {100, 300} give blocks of 100,
    // 300, 100 and a final 12.
    for (size_t blockIndex = 0; position < numSamples; ++blockIndex)
    {
        // Clamping to 1 … preparedBlockSize keeps a zero or negative entry from stalling the loop
        // and a large one from overrunning blockBuffer.
        const auto wanted = juce::jlimit (1, preparedBlockSize, blockSizes[blockIndex % blockSizes.size()]);
        const auto length = juce::jmin (wanted, numSamples - position);

        // A view on the preallocated buffer: the host hands the plug-in exactly `length` samples.
        juce::AudioBuffer<float> block (blockBuffer.getArrayOfWritePointers(), numChannels, length);

        for (int channel = 0; channel < numChannels; ++channel)
        {
            // Channels the plug-in has no input for, or that the input buffer lacks, are zeroed so
            // they do not carry the previous block's samples.
            if (channel < numInputs && channel < input.getNumChannels())
                block.copyFrom (channel, 0, input, channel, position, length);
            else
                block.clear (channel, 0, length);
        }

        // Cleared every block, because the plug-in may leave events in it.
        midi.clear();

        if (hostBypass)
            instance->processBlockBypassed (block, midi);
        else
            instance->processBlock (block, midi);

        for (int channel = 0; channel < numOutputs; ++channel)
            output.copyFrom (channel, position, block, channel, 0, length);

        position += length;
    }

    return output;
}

juce::AudioProcessorParameter* PluginHost::findParameter (const juce::String& name) const
{
    for (auto* parameter : parameters())
        if (parameter->getName (1024) == name)
            return parameter;

    return nullptr;
}

void PluginHost::setParameter (const juce::String& name, float normalisedValue)
{
    auto* parameter = findParameter (name);
    jassert (parameter != nullptr);

    if (parameter != nullptr)
    {
        // The begin and end gesture calls bracket the change the way a host's automation write
        // does.
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (normalisedValue);
        parameter->endChangeGesture();
    }
}

juce::MemoryBlock PluginHost::saveState() const
{
    juce::MemoryBlock state;
    instance->getStateInformation (state);
    return state;
}

void PluginHost::restoreState (const juce::MemoryBlock& state)
{
    instance->setStateInformation (state.getData(), (int) state.getSize());
}

juce::String PluginHost::savedDocument() const
{
    // Empty whenever any layer cannot be unwrapped: no XML, no IComponent child, or no framework
    // wrapper.
    return documentTextOf (componentStateOf (saveState()));
}

void PluginHost::restoreDocument (const juce::String& documentText)
{
    // The host state built here holds only the document, with none of the wrapper's private data.
    restoreState (hostStateWith (componentStateWithDocument (documentText)));
}

//==============================================================================
juce::MemoryBlock componentStateOf (const juce::MemoryBlock& hostState)
{
    juce::MemoryBlock component;

    // A block that is not the framework's binary XML, or that has no IComponent child, leaves the
    // result empty.
    if (auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
        if (auto* child = xml->getChildByName ("IComponent"))
            component.fromBase64Encoding (child->getAllSubText());

    return component;
}

juce::MemoryBlock hostStateWith (const juce::MemoryBlock& componentState)
{
    juce::XmlElement state ("VST3PluginState");
    state.createNewChildElement ("IComponent")->addTextElement (componentState.toBase64Encoding());

    juce::MemoryBlock block;
    // Writes the framework's binary XML form, which getXmlFromBinary in componentStateOf reads
    // back.
    juce::AudioProcessor::copyXmlToBinary (state, block);
    return block;
}

juce::String documentTextOf (const juce::MemoryBlock& componentState)
{
    const auto size = componentState.getSize();

    // Under 8 bytes there is no room for the two 4-byte little-endian header fields: the marker
    // and the text length.
    if (size < 8 || juce::ByteOrder::littleEndianInt (componentState.getData()) != xmlStateMagic)
        return {};

    const auto length = (size_t) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (componentState.getData(), 4));

    // Rejects a length that runs past the block; size - 8 cannot underflow after the check above.
    // Bytes after the text, such as the terminating zero, are ignored.
    if (length > size - 8)
        return {};

    return juce::String::fromUTF8 (static_cast<const char*> (componentState.getData()) + 8, (int) length);
}

juce::MemoryBlock componentStateWithDocument (const juce::String& documentText)
{
    juce::MemoryBlock block;

    {
        // The inner scope ends the stream before the block is returned, so the block holds exactly
        // the bytes written.
        juce::MemoryOutputStream out (block, false);
        out.writeInt ((int) xmlStateMagic);
        // The length counts UTF-8 bytes, not characters: "é" counts as 2.
        out.writeInt ((int) documentText.getNumBytesAsUTF8());
        out.write (documentText.toRawUTF8(), documentText.getNumBytesAsUTF8());
        // The terminating zero is not included in the length, so documentTextOf never reads it.
        out.writeByte (0);
    }

    return block;
}

juce::AudioBuffer<float> makeNoise (int numChannels, int numSamples, float amplitude, juce::int64 seed)
{
    juce::Random random (seed);
    juce::AudioBuffer<float> noise (numChannels, numSamples);

    for (int channel = 0; channel < numChannels; ++channel)
        for (int i = 0; i < numSamples; ++i)
            noise.setSample (channel, i, amplitude * (2.0f * random.nextFloat() - 1.0f));

    return noise;
}
} // namespace tessaline::host
