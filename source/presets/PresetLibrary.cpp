#include "presets/PresetLibrary.h"

#include "presets/FactoryPresetTexts.h"
#include "presets/ProductDataFolder.h"

// Kept in one file so that they are built in this order: the folder (and created on disk, before
// any processor exists), the extension, then the factory table.

namespace tessaline
{
namespace
{
juce::File makePresetsFolder()
{
    const auto productFolder = getProductDataFolder();

    if (productFolder.getFullPathName().isEmpty())
        return {};

    auto folder = productFolder.getChildFile ("Presets");
    createFolderIfMissing (folder);
    return folder;
}

std::map<juce::String, const char*> makeFactoryPresets()
{
    std::map<juce::String, const char*> table;

    for (const auto& preset : factoryPresetTexts)
        table.emplace (juce::String (preset.name), preset.document);

    return table;
}
} // namespace

const juce::File presetsFolder { makePresetsFolder() };
const juce::String presetFileExtension { ".tprst" };
const std::map<juce::String, const char*> factoryPresets { makeFactoryPresets() };
} // namespace tessaline
