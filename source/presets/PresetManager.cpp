#include "presets/PresetManager.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "state/ParameterTables.h"
#include "state/StateDocument.h"
#include "presets/PresetFiles.h"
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
    is), a file we would read, and carrying our extension. */
juce::File presetFileAtPath (const juce::String& path)
{
    if (! juce::File::isAbsolutePath (path))
        return {};

    const juce::File file (path);

    if (! file.hasFileExtension (presetFileExtension) || ! isPresetFileCandidate (file))
        return {};

    return file;
}

/** Writes a file through a temporary beside it, moved over the target once complete, so a
    failed write never leaves half a file. The temporary's name is short, so every name the file
    system takes for the target can be written. */
bool replaceFile (const juce::File& target, const std::function<bool (juce::OutputStream&)>& write)
{
    const auto folder = target.getParentDirectory();
    juce::File temporaryFile;

    for (int attempt = 0; attempt < 8 && temporaryFile == juce::File(); ++attempt)
    {
        const auto candidate = folder.getChildFile (".save-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()) + ".tmp");

        if (! candidate.exists())
            temporaryFile = candidate;
    }

    if (temporaryFile == juce::File())
        return false;

    juce::TemporaryFile temporary (target, temporaryFile);
    bool written = false;

    {
        juce::FileOutputStream stream (temporary.getFile(), 16384);

        if (! stream.openedOk())
            return false;

        written = write (stream);
        stream.flush();
        written = written && stream.getStatus().wasOk();
    }

    return written
        && temporary.getFile().existsAsFile()
        && temporary.overwriteTargetFileWithTemporary();
}

bool writeDocument (const juce::XmlElement& document, const juce::File& target)
{
    return replaceFile (target, [&document] (juce::OutputStream& stream)
    {
        document.writeTo (stream, juce::XmlElement::TextFormat());
        return true;
    });
}

/** True when the file name ends in the preset extension (in any letter case, as the list has
    always matched it) and has a name in front of it. */
bool hasPresetFileName (const juce::File& file)
{
    const auto fileName = file.getFileName();
    return fileName.length() > presetFileExtension.length() && fileName.endsWithIgnoreCase (presetFileExtension);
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

std::vector<PresetManager::UserPresetFile> PresetManager::listUserPresetFiles() const
{
    std::vector<UserPresetFile> entries;

    if (userFolder.getFullPathName().isEmpty())
        return entries;

    // A file called just ".tprst" has no name to show or to step to; pipes, devices and
    // oversized files are not presets. What is listed here is exactly what loads by name.
    for (const auto& file : userFolder.findChildFiles (juce::File::findFiles, false, "*"))
        if (hasPresetFileName (file) && isPresetFileCandidate (file))
            entries.push_back ({ file.getFileNameWithoutExtension(), file });

    // Where two files give one name ("Loud.tprst" and "Loud.TPRST"), the name stands for the
    // one with the extension as we write it, else for the first in code-point order.
    std::sort (entries.begin(), entries.end(), [] (const UserPresetFile& a, const UserPresetFile& b)
    {
        if (const auto order = a.name.compareIgnoreCase (b.name); order != 0)
            return order < 0;

        if (a.name != b.name)
            return a.name < b.name;

        const auto aExact = a.file.getFileExtension() == presetFileExtension;
        const auto bExact = b.file.getFileExtension() == presetFileExtension;

        if (aExact != bExact)
            return aExact;

        return a.file.getFileName() < b.file.getFileName();
    });

    entries.erase (std::unique (entries.begin(), entries.end(),
                                [] (const UserPresetFile& a, const UserPresetFile& b) { return a.name == b.name; }),
                   entries.end());
    return entries;
}

juce::StringArray PresetManager::getUserPresetNames() const
{
    juce::StringArray names;

    for (const auto& entry : listUserPresetFiles())
        names.add (entry.name);

    return names;
}

void PresetManager::loadPresetState (juce::ValueTree newState, const juce::File& presetFile, bool isFactoryPreset)
{
    applyPresetState (newState, presetFile, isFactoryPreset, nullptr);
}

bool PresetManager::applyPresetState (juce::ValueTree newState, const juce::File& presetFile, bool isFactoryPreset,
                                      const juce::MemoryBlock* presetFileBytes)
{
    const auto& type = valueTreeState.state.getType();

    // The same case rule as for host state: a root tag differing only in letter case is ours.
    if (! newState.isValid() || ! newState.getType().toString().equalsIgnoreCase (type.toString()))
        return false;

    newState = withType (newState, type);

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
            // A preset opened from elsewhere joins the user's list. The copy is made from the
            // bytes that were read, so the file is not opened a second time.
            const auto copy = userFolder.getChildFile (fileName);
            juce::MemoryBlock bytes;

            if (presetFileBytes == nullptr && readPresetFileBytes (presetFile, bytes))
                presetFileBytes = &bytes;

            if (presetFileBytes != nullptr)
                replaceFile (copy, [presetFileBytes] (juce::OutputStream& stream)
                {
                    return stream.write (presetFileBytes->getData(), presetFileBytes->getSize());
                });

            currentPreset = copy.getFileNameWithoutExtension();
            currentPresetDirectory = copy.getFullPathName();
        }
    }

    notifyCurrentPresetChanged();
    return true;
}

bool PresetManager::loadPresetFile (const juce::File& file)
{
    juce::MemoryBlock bytes;

    if (! readPresetFileBytes (file, bytes))
        return false;

    auto document = readStateDocument (bytes.getData(), bytes.getSize(), valueTreeState.state.getType());
    return applyPresetState (document, file, false, &bytes);
}

juce::File PresetManager::getUserPresetFile (const juce::String& name) const
{
    if (name.isEmpty())
        return {};

    // Only a name from the list leads to a file, and to the very file the list found: a name
    // never leads out of the folder, and "Loud" finds "Loud.TPRST".
    for (const auto& entry : listUserPresetFiles())
        if (entry.name == name)
            return entry.file;

    return {};
}

bool PresetManager::loadUserPreset (const juce::String& name)
{
    const auto file = getUserPresetFile (name);
    return file != juce::File() && loadPresetFile (file);
}

bool PresetManager::loadFactoryPreset (const juce::String& name)
{
    const auto entry = factoryPresets.find (name);

    if (entry == factoryPresets.end())
        return false;

    const auto* text = entry->second;
    return applyPresetState (readStateDocument (text, std::strlen (text), valueTreeState.state.getType()), {}, true, nullptr);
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
    const auto factory = isCurrentPresetDefault();
    const auto names = factory ? getFactoryPresetNames() : getUserPresetNames();

    if (names.isEmpty())
        return;

    const auto index = names.indexOf (getCurrentPreset(), false);
    const auto count = names.size();
    const auto last = count - 1;
    int target = 0;

    if (direction < 0)
        target = index <= 0 ? last : index - 1;
    else
        target = (index < 0 || index >= last) ? 0 : index + 1;

    // An entry that fails to load (not XML, not ours, gone since the list was made) is passed
    // over in the same direction; one round at most, so a list of nothing loadable changes nothing.
    for (int attempt = 0; attempt < count; ++attempt)
    {
        if (factory ? loadFactoryPreset (names[target]) : loadUserPreset (names[target]))
            return;

        target = (target + (direction < 0 ? last : 1)) % count;
    }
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
