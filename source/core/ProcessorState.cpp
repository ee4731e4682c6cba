// Host state: save, restore and the defaults of the preset and view properties.

#include "state/StateDocument.h"
#include "core/TessalineK7vAudioProcessor.h"

void TessalineK7vAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // Any thread, any time: the document comes from the snapshot, which carries the parameters'
    // current values, so a host that saves right after a change gets the new value.
    if (const auto xml = stateSnapshot.makeDocument().createXml())
        copyXmlToBinary (*xml, destData);
}

void TessalineK7vAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // Hosts may hand back a root tag whose letter case differs; the reader gives the tree our own
    // type, so that everything written later carries the exact root tag again. Whatever the host
    // hands over is checked before the framework parses it.
    auto incoming = tessaline::readHostStateBlock (data, sizeInBytes, apvts.state.getType());

    if (incoming.isValid())
    {
        tessaline::addMissingParameters (incoming, apvts);
        apvts.replaceState (incoming);
    }

    ensureStateProperties();
    applyStateToEngine();
}

void TessalineK7vAudioProcessor::ensureStateProperties()
{
    namespace ids = tessaline::stateIds;

    const std::pair<const juce::Identifier&, juce::var> defaults[] {
        { ids::version, tessaline::productVersion },
        { ids::currentPreset, juce::String ("default_-16LUFS") },
        { ids::currentPresetDirectory, juce::String() },
        { ids::isDefaultPreset, true },
        { ids::sizeRatio, 1.0 },
        { ids::selectedTab, 0 },
        { ids::bypassToggle, false },
        { ids::levelsToggleA, false },
        { ids::levelsToggleB, true },
    };

    auto& state = apvts.state;

    for (const auto& [id, value] : defaults)
        if (! state.hasProperty (id))
            state.setProperty (id, value, nullptr);

    bypassed = (bool) state.getProperty (ids::bypassToggle);
}
