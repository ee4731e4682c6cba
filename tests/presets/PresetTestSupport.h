/*
 * Builds the test rig for the preset manager. PresetHostProcessor owns a parameter tree made from
 * the product's layout and seeds its state with nine properties, ScratchFolder gives each fixture
 * its own temporary folder, and RecordingListener logs callbacks as text. PresetFixture ties these
 * together so that the manager works on the processor's tree and on a Presets folder inside the
 * scratch folder, with the recording listener attached for the fixture's whole life. Members are
 * built in declaration order, and the fixture depends on that order.
 */
#pragma once

#include <vector>

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "core/ParameterLayout.h"
#include "state/ParameterTables.h"
#include "presets/PresetManager.h"

namespace tessaline::test
{
/** The smallest processor that owns a parameter tree shaped like the product's, with the nine
    state properties in their usual order. */
class PresetHostProcessor : public juce::AudioProcessor
{
public:
    PresetHostProcessor()
        : apvts (*this, nullptr, stateIds::presetType, createParameterLayout())
    {
        auto& state = apvts.state;
        // A fresh save writes these nine as root attributes, in this same order and with these
        // values.
        state.setProperty (stateIds::version, productVersion, nullptr);
        state.setProperty (stateIds::currentPreset, "default_-16LUFS", nullptr);
        state.setProperty (stateIds::currentPresetDirectory, "", nullptr);
        state.setProperty (stateIds::isDefaultPreset, true, nullptr);
        state.setProperty (stateIds::sizeRatio, 1.0, nullptr);
        state.setProperty (stateIds::selectedTab, 0, nullptr);
        state.setProperty (stateIds::bypassToggle, false, nullptr);
        state.setProperty (stateIds::levelsToggleA, false, nullptr);
        state.setProperty (stateIds::levelsToggleB, true, nullptr);
    }

    const juce::String getName() const override { return "PresetHost"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    // State save and restore do nothing here; the tests reach the state through apvts directly.
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    juce::AudioProcessorValueTreeState apvts;
};

/** A fresh folder under the temporary directory, removed again afterwards. */
struct ScratchFolder
{
    ScratchFolder()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getNonexistentChildFile ("tessaline-presets-test", {}, false))
    {
        folder.createDirectory();
    }

    // Removes the folder and everything written into it, including the Presets folder a fixture
    // uses.
    ~ScratchFolder() { folder.deleteRecursively(); }

    juce::File folder;
};

/** Writes down every callback, in order. */
struct RecordingListener : PresetManager::Listener
{
    void aboutToLoadPreset() override { calls.push_back ("about"); }
    void presetStateReplaced() override { calls.push_back ("replaced"); }
    // Each callback becomes one string, so tests can compare whole sequences such as about,
    // replaced, changed:Name.
    void currentPresetChanged (const juce::String& name) override { calls.push_back ("changed:" + name.toStdString()); }

    std::vector<std::string> calls;
};

/** A processor and a manager whose user presets live in their own scratch folder. */
struct PresetFixture
{
    // presets and manager are built from scratch and processor, which are declared before them and
    // so already exist.
    PresetFixture()
        : presets (scratch.folder.getChildFile ("Presets")),
          manager (processor.apvts, presets)
    {
        manager.addListener (&listener);
    }

    // Detaches the listener before the members are destroyed; the listener is declared last, so it
    // is destroyed first.
    ~PresetFixture() { manager.removeListener (&listener); }

    // Reads the plain value of the parameter, not its normalised 0 to 1 value.
    float value (const juce::String& id) const { return processor.apvts.getRawParameterValue (id)->load(); }

    void set (const juce::String& id, float newValue)
    {
        auto* parameter = processor.apvts.getParameter (id);
        // Converts a plain value to the normalised form that setValueNotifyingHost expects, so set
        // ("Drive", 3.0f) makes value ("Drive") read 3 when 3 lies on the range.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (newValue));
    }

    juce::var property (const juce::Identifier& id) const { return processor.apvts.state.getProperty (id); }

    // The whole tree as XML, used to show that a refused action changed nothing at all.
    juce::String stateText() { return processor.apvts.copyState().toXmlString(); }

    ScratchFolder scratch;
    PresetHostProcessor processor;
    juce::File presets;
    PresetManager manager;
    RecordingListener listener;
};
} // namespace tessaline::test
