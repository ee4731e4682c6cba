#include "presets/PresetManager.h"

#include "state/ParameterTables.h"
#include "state/StateDocument.h"
#include "presets/PresetLibrary.h"
#include "presets/ProductDataFolder.h"

// GCC 12 and later take ListenerList's self-unregistering iterator for a dangling pointer.
#if defined (__GNUC__) && ! defined (__clang__) && __GNUC__ >= 12
 #pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif

namespace tessaline
{
namespace
{
/** A path taken from saved state or a host project is only followed when it plainly names a
    preset file: absolute (a relative one would resolve against whatever the working directory
    is), present as a file, and carrying our extension. */
juce::File presetFileAtPath (const juce::String& path)
{
    if (! juce::File::isAbsolutePath (path))
        return {};

    const juce::File file (path);

    if (! file.existsAsFile() || ! file.hasFileExtension (presetFileExtension))
        return {};

    return file;
}

bool writeDocument (const juce::XmlElement& document, const juce::File& target)
{
    // Written next to the target and moved over it, so a failed write never leaves half a preset.
    juce::TemporaryFile temporary (target);
    bool written = false;

    {
        juce::FileOutputStream stream (temporary.getFile(), 16384);

        if (! stream.openedOk())
            return false;

        document.writeTo (stream, juce::XmlElement::TextFormat());
        stream.flush();
        written = stream.getStatus().wasOk();
    }

    return written
        && temporary.getFile().existsAsFile()
        && temporary.overwriteTargetFileWithTemporary();
}
} // namespace

PresetManager::PresetManager (juce::AudioProcessorValueTreeState& state)
    : PresetManager (state, presetsFolder)
{
}

PresetManager::PresetManager (juce::AudioProcessorValueTreeState& state, const juce::File& userPresetsFolder)
    : valueTreeState (state),
      userFolder (userPresetsFolder)
{
    // The folder may have been deleted since the library loaded.
    createFolderIfMissing (userFolder);
    bindValuesToState();
    valueTreeState.state.addListener (this);
}

PresetManager::~PresetManager()
{
    valueTreeState.state.removeListener (this);
}

void PresetManager::bindValuesToState()
{
    auto& state = valueTreeState.state;
    currentPreset.referTo (state.getPropertyAsValue (stateIds::currentPreset, nullptr));
    currentPresetDirectory.referTo (state.getPropertyAsValue (stateIds::currentPresetDirectory, nullptr));
    isDefaultPreset.referTo (state.getPropertyAsValue (stateIds::isDefaultPreset, nullptr));
}

void PresetManager::valueTreeRedirected (juce::ValueTree&)
{
    // Preset loads and host restores both swap the tree object the values point into.
    bindValuesToState();
}

void PresetManager::addListener (Listener* listener)
{
    if (listener != nullptr)
        listeners.add (listener);
}

void PresetManager::removeListener (Listener* listener)
{
    listeners.remove (listener);
}

juce::String PresetManager::getCurrentPreset() const
{
    return currentPreset.toString();
}

bool PresetManager::isCurrentPresetDefault() const
{
    return static_cast<bool> (isDefaultPreset.getValue());
}

juce::StringArray PresetManager::getFactoryPresetNames() const
{
    juce::StringArray names;

    for (const auto& entry : factoryPresets)
        names.add (entry.first);

    names.sort (true);
    return names;
}

juce::StringArray PresetManager::getUserPresetNames() const
{
    juce::StringArray names;

    if (userFolder.getFullPathName().isEmpty())
        return names;

    for (const auto& file : userFolder.findChildFiles (juce::File::findFiles, false, "*" + presetFileExtension))
    {
        // A file called just ".tprst" has no name to show or to step to (the framework would
        // call it ".tprst", which no user preset name leads back to).
        if (! file.getFileName().equalsIgnoreCase (presetFileExtension))
            names.add (file.getFileNameWithoutExtension());
    }

    names.sort (true);
    return names;
}

void PresetManager::loadPresetState (juce::ValueTree newState, const juce::File& presetFile, bool isFactoryPreset)
{
    if (! newState.isValid() || newState.getType() != valueTreeState.state.getType())
        return;

    listeners.call ([] (Listener& l) { l.aboutToLoadPreset(); });

    // The view belongs to the running instance, not to the preset.
    const auto& current = valueTreeState.state;
    const auto sizeRatio = static_cast<float> (static_cast<double> (current.getProperty (stateIds::sizeRatio)));
    const auto selectedTab = static_cast<int> (current.getProperty (stateIds::selectedTab));
    const auto bypassToggle = static_cast<bool> (current.getProperty (stateIds::bypassToggle));
    const auto levelsToggleA = static_cast<bool> (current.getProperty (stateIds::levelsToggleA));
    const auto levelsToggleB = static_cast<bool> (current.getProperty (stateIds::levelsToggleB));

    newState.setProperty (stateIds::sizeRatio, static_cast<double> (sizeRatio), nullptr);
    newState.setProperty (stateIds::selectedTab, selectedTab, nullptr);
    newState.setProperty (stateIds::bypassToggle, bypassToggle, nullptr);
    newState.setProperty (stateIds::levelsToggleA, levelsToggleA, nullptr);
    newState.setProperty (stateIds::levelsToggleB, levelsToggleB, nullptr);

    // Parameters the document does not list keep their values instead of falling to defaults.
    addMissingParameters (newState, valueTreeState);
    valueTreeState.replaceState (newState);

    listeners.call ([] (Listener& l) { l.presetStateReplaced(); });

    isDefaultPreset = isFactoryPreset;

    if (isFactoryPreset)
    {
        // Factory texts name themselves; their directory property is carried but never used.
        currentPreset = newState.getProperty (stateIds::currentPreset).toString();
    }
    else
    {
        const auto fileName = presetFile.getFileName();

        // With no folder there is nowhere to keep a copy, and a same-named preset already in the
        // folder is not overwritten: either way the file itself is remembered.
        if (userFolder.getFullPathName().isEmpty() || userFolder.getChildFile (fileName).exists())
        {
            currentPreset = presetFile.getFileNameWithoutExtension();
            currentPresetDirectory = presetFile.getFullPathName();
        }
        else
        {
            // A preset opened from elsewhere joins the user's list.
            const auto copy = userFolder.getChildFile (fileName);
            presetFile.copyFileTo (copy);
            currentPreset = copy.getFileNameWithoutExtension();
            currentPresetDirectory = copy.getFullPathName();
        }
    }

    notifyCurrentPresetChanged();
}

void PresetManager::loadPresetFile (const juce::File& file)
{
    if (! file.existsAsFile())
        return;

    const auto document = juce::XmlDocument (file).getDocumentElement();

    if (document == nullptr)
        return;

    loadPresetState (juce::ValueTree::fromXml (*document), file, false);
}

juce::File PresetManager::getUserPresetFile (const juce::String& name) const
{
    if (name.isEmpty() || userFolder.getFullPathName().isEmpty())
        return {};

    // Only files directly inside the folder are user presets; a name must not lead elsewhere.
    const auto file = userFolder.getChildFile (name + presetFileExtension);

    if (file.getParentDirectory() != userFolder)
        return {};

    return presetFileAtPath (file.getFullPathName());
}

void PresetManager::loadUserPreset (const juce::String& name)
{
    const auto file = getUserPresetFile (name);

    if (file != juce::File())
        loadPresetFile (file);
}

void PresetManager::loadFactoryPreset (const juce::String& name)
{
    const auto entry = factoryPresets.find (name);

    if (entry == factoryPresets.end())
        return;

    if (const auto document = juce::parseXML (juce::String::fromUTF8 (entry->second)))
        loadPresetState (juce::ValueTree::fromXml (*document), {}, true);
}

void PresetManager::reloadCurrentPreset()
{
    if (isCurrentPresetDefault())
    {
        loadFactoryPreset (getCurrentPreset());
        return;
    }

    // The path comes from saved state, possibly a host project made elsewhere.
    const auto file = presetFileAtPath (currentPresetDirectory.toString());

    if (file != juce::File())
        loadPresetFile (file);
}

void PresetManager::loadPreviousPreset()
{
    loadAdjacentPreset (-1);
}

void PresetManager::loadNextPreset()
{
    loadAdjacentPreset (1);
}

void PresetManager::loadAdjacentPreset (int direction)
{
    const auto names = isCurrentPresetDefault() ? getFactoryPresetNames() : getUserPresetNames();

    if (names.isEmpty())
        return;

    const auto index = names.indexOf (getCurrentPreset(), false);
    const auto last = names.size() - 1;
    int target = 0;

    if (direction < 0)
        target = index <= 0 ? last : index - 1;
    else
        target = (index < 0 || index >= last) ? 0 : index + 1;

    if (isCurrentPresetDefault())
        loadFactoryPreset (names[target]);
    else
        loadUserPreset (names[target]);
}

bool PresetManager::savePreset (const juce::String& name, const juce::File& file)
{
    if (name.isEmpty() || file == juce::File())
        return false;

    // The document is the state as it will be once saved; the live state only follows when the
    // file is really on disk, so a failed save never names a preset that does not exist.
    auto document = valueTreeState.copyState();
    const auto path = file.getFullPathName();

    document.setProperty (stateIds::currentPreset, name, nullptr);
    document.setProperty (stateIds::currentPresetDirectory, path, nullptr);
    document.setProperty (stateIds::isDefaultPreset, false, nullptr);
    document.setProperty (stateIds::version, productVersion, nullptr);

    const auto xml = document.createXml();

    if (xml == nullptr || ! writeDocument (*xml, file))
        return false;

    currentPreset = name;
    currentPresetDirectory = path;
    isDefaultPreset = false;
    valueTreeState.state.setProperty (stateIds::version, productVersion, nullptr);

    notifyCurrentPresetChanged();
    return true;
}

void PresetManager::notifyCurrentPresetChanged()
{
    // Read afresh for each listener: an earlier one may have changed it.
    listeners.call ([this] (Listener& l) { l.currentPresetChanged (currentPreset.toString()); });
}
} // namespace tessaline
