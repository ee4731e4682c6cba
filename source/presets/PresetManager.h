#pragma once

#include <vector>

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

    // Each load returns whether a preset was loaded; when not, nothing changed and no listener
    // was called.

    /** Only a regular file of at most 1 MiB is read; a pipe or device is never opened for
        reading. */
    bool loadPresetFile (const juce::File& file);
    /** name is one of getUserPresetNames(); the file is the one the list was made from. */
    bool loadUserPreset (const juce::String& name);
    bool loadFactoryPreset (const juce::String& name);
    void reloadCurrentPreset();
    /** Step through the current kind's list, wrapping, past entries that fail to load; when a
        whole round loads nothing, nothing changes. */
    void loadPreviousPreset();
    void loadNextPreset();

    /** Writes the state as a preset file named name. Returns false, and changes nothing, when
        the name is empty or the file could not be written. */
    bool savePreset (const juce::String& name, const juce::File& file);

private:
    void valueTreeRedirected (juce::ValueTree&) override;

    struct UserPresetFile
    {
        juce::String name;
        juce::File file;
    };

    /** The user preset files in the folder, one per name, sorted by name ignoring case. */
    std::vector<UserPresetFile> listUserPresetFiles() const;
    /** The file a user preset name stands for, or an empty file when the list has no such name. */
    juce::File getUserPresetFile (const juce::String& name) const;
    /** loadPresetState for a tree read from presetFile, whose bytes are copied into the folder
        when it lies elsewhere. */
    bool applyPresetState (juce::ValueTree newState, const juce::File& presetFile, bool isFactoryPreset,
                           const juce::MemoryBlock* presetFileBytes);
    void loadAdjacentPreset (int direction);
    void notifyCurrentPresetChanged();

    juce::AudioProcessorValueTreeState& valueTreeState;
    const juce::File userFolder;
    juce::Value currentPreset, currentPresetDirectory, isDefaultPreset;
    juce::ListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetManager)
};
} // namespace tessaline
