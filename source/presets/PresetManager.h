#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace tessaline
{
/** The current preset is nothing but three properties of the processor's state tree
    ("currentPreset", "currentPresetDirectory", "isDefaultPreset"); this class binds them, lists
    the factory and user presets and moves documents in and out of the parameter tree.
    Message thread only. */
class PresetManager : private juce::ValueTree::Listener
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;

        /** A document was accepted; the state is about to be replaced. */
        virtual void aboutToLoadPreset() {}
        /** The state was replaced; the preset properties are not yet updated. */
        virtual void presetStateReplaced() {}
        /** After every accepted load and every save that reached the disk. */
        virtual void currentPresetChanged (const juce::String& presetName) { juce::ignoreUnused (presetName); }
    };

    /** userPresetsFolder is the process-wide presets folder except in tests; it is created
        when missing. */
    explicit PresetManager (juce::AudioProcessorValueTreeState& state);
    PresetManager (juce::AudioProcessorValueTreeState& state, const juce::File& userPresetsFolder);
    ~PresetManager() override;

    void bindValuesToState();

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    juce::String getCurrentPreset() const;
    bool isCurrentPresetDefault() const;

    juce::StringArray getFactoryPresetNames() const;
    juce::StringArray getUserPresetNames() const;

    void loadPresetState (juce::ValueTree newState, const juce::File& presetFile, bool isFactoryPreset);
    void loadPresetFile (const juce::File& file);
    void loadUserPreset (const juce::String& name);
    void loadFactoryPreset (const juce::String& name);
    void reloadCurrentPreset();
    void loadPreviousPreset();
    void loadNextPreset();

    /** Writes the state as a preset file named name. Returns false, and changes nothing, when
        the name is empty or the file could not be written. */
    bool savePreset (const juce::String& name, const juce::File& file);

private:
    void valueTreeRedirected (juce::ValueTree&) override;

    /** The file a user preset name stands for, or an empty file when the name cannot be one. */
    juce::File getUserPresetFile (const juce::String& name) const;
    void loadAdjacentPreset (int direction);
    void notifyCurrentPresetChanged();

    juce::AudioProcessorValueTreeState& valueTreeState;
    const juce::File userFolder;
    juce::Value currentPreset, currentPresetDirectory, isDefaultPreset;
    juce::ListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetManager)
};
} // namespace tessaline
