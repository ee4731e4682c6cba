// Host state: save, restore and the defaults of the preset and view properties.

#include "state/StateDocument.h"
#include "core/TessalineK7vAudioProcessor.h"

namespace
{
const juce::Identifier idProperty { "id" };
const juce::Identifier valueProperty { "value" };

/** The preset and view properties a state must have, with the defaults of those it lacks. */
void addDefaultStateProperties (juce::ValueTree& state)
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

    for (const auto& [id, value] : defaults)
        if (! state.hasProperty (id))
            state.setProperty (id, value, nullptr);
}

/** True where the live state tree may be replaced: the editor and the preset manager listen to
    it and use it on the message thread. A thread holding the message manager's lock counts, and
    so does any thread of a program that has no message thread at all. */
bool mayReplaceTheLiveTree()
{
    return juce::MessageManager::getInstanceWithoutCreating() == nullptr
        || juce::MessageManager::existsAndIsLockedByCurrentThread();
}
} // namespace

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
    // hands over is checked before the framework parses it. The type is the constant the tree was
    // made with: the live tree itself is not read here, as this may run on any thread.
    auto incoming = tessaline::readHostStateBlock (data, sizeInBytes, tessaline::stateIds::presetType);

    const juce::ScopedLock lock (stateSnapshot.getRestoreLock());

    if (mayReplaceTheLiveTree())
    {
        // Whatever another thread restored before is superseded.
        stateSnapshot.takeRestoredDocument();

        if (incoming.isValid())
        {
            tessaline::addMissingParameters (incoming, apvts);
            apvts.replaceState (incoming);
        }

        ensureStateProperties();
        applyStateToEngine();
        return;
    }

    // Another thread: the host renders right after the restore and may save, so the parameters,
    // the bypass switch and what a save gives are the restored ones when this returns; the live
    // tree, and with it the editor and the preset manager's bindings, follow on the message thread.
    if (incoming.isValid())
    {
        tessaline::addMissingParameters (incoming, apvts, stateSnapshot.makeDocument());
        addDefaultStateProperties (incoming);
        takeParameterValues (incoming);
        bypassed = (bool) incoming.getProperty (tessaline::stateIds::bypassToggle);

        stateSnapshot.holdRestoredDocument (std::move (incoming));
        heldRestoreCall.request();
    }

    applyStateToEngine();
}

void TessalineK7vAudioProcessor::takeParameterValues (const juce::ValueTree& document)
{
    // As the parameter tree applies a new state, child by child (the last naming a parameter
    // counts), but through the parameter objects, which take values from any thread as host
    // automation does.
    for (const auto& child : document)
    {
        auto* parameter = apvts.getParameter (child.getProperty (idProperty).toString());

        if (parameter == nullptr || ! child.hasProperty (valueProperty))
            continue;

        const auto value = (float) child.getProperty (valueProperty);

        if (value != apvts.getRawParameterValue (parameter->paramID)->load())
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }
}

void TessalineK7vAudioProcessor::applyHeldRestore()
{
    const juce::ScopedLock lock (stateSnapshot.getRestoreLock());

    // Nothing is held when a restore on this thread has superseded it since.
    auto document = stateSnapshot.takeRestoredDocument();

    if (! document.isValid())
        return;

    // The parameters already hold these values: replacing the state rebinds the parameter tree,
    // the preset manager and the editor without moving any of them.
    apvts.replaceState (document);
    ensureStateProperties();
}

void TessalineK7vAudioProcessor::ensureStateProperties()
{
    addDefaultStateProperties (apvts.state);
    bypassed = (bool) apvts.state.getProperty (tessaline::stateIds::bypassToggle);
}
