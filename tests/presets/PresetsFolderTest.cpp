#include <cstdlib>

#include "presets/PresetLibrary.h"
#include "presets/ProductDataFolder.h"
#include "presets/PresetTestSupport.h"

namespace tessaline::test
{
namespace
{
juce::File expectedPresetsFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("TolvaAudio/TessalineK7v/Presets");
}

/** Runs this test program in a child process with another HOME, listing tests only, so that
    nothing but loading the program happens. */
void loadProgramWithHome (const juce::File& home)
{
    const auto* oldHome = std::getenv ("HOME");
    const std::string savedHome = oldHome != nullptr ? oldHome : "";
    const auto* oldConfig = std::getenv ("XDG_CONFIG_HOME");
    const std::string savedConfig = oldConfig != nullptr ? oldConfig : "";

    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    unsetenv ("XDG_CONFIG_HOME");

    juce::ChildProcess child;
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    const auto started = child.start (juce::StringArray { self, "--gtest_list_tests" });

    if (started)
        child.readAllProcessOutput();

    setenv ("HOME", savedHome.c_str(), 1);

    if (oldConfig != nullptr)
        setenv ("XDG_CONFIG_HOME", savedConfig.c_str(), 1);

    ASSERT_TRUE (started);
}
} // namespace

TEST (PresetsFolder, IsTheProductFolderInTheUsersApplicationData)
{
    EXPECT_EQ (presetsFolder, expectedPresetsFolder());
    EXPECT_EQ (presetFileExtension, ".tprst");
    EXPECT_EQ (getProductDataFolder(), expectedPresetsFolder().getParentDirectory());
}

TEST (PresetsFolder, CreatedWithItsParentsWhenTheProgramLoads)
{
    ScratchFolder home;
    loadProgramWithHome (home.folder);

    EXPECT_TRUE (home.folder.getChildFile (".config/TolvaAudio/TessalineK7v/Presets").isDirectory());
}

TEST (PresetsFolder, EachNewManagerRecreatesAMissingFolderAndKeepsExistingFiles)
{
    ScratchFolder root;
    const auto folder = root.folder.getChildFile ("a/b/Presets");
    PresetHostProcessor processor;

    {
        PresetManager manager (processor.apvts, folder);
        EXPECT_TRUE (folder.isDirectory());
    }

    const auto kept = folder.getChildFile ("Kept.tprst");
    ASSERT_TRUE (kept.replaceWithText ("not touched"));

    {
        PresetManager manager (processor.apvts, folder);
        EXPECT_EQ (kept.loadFileAsString(), "not touched");
        EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
    }

    ASSERT_TRUE (root.folder.getChildFile ("a").deleteRecursively());

    {
        PresetManager manager (processor.apvts, folder);
        EXPECT_TRUE (folder.isDirectory());
    }
}

TEST (PresetsFolder, TheProcessWideFolderIsRecreatedByTheNextManager)
{
    presetsFolder.deleteRecursively();
    ASSERT_FALSE (presetsFolder.exists());

    PresetHostProcessor processor;
    PresetManager manager (processor.apvts);

    EXPECT_TRUE (presetsFolder.isDirectory());
}

TEST (PresetsFolder, AFileInTheFoldersPlaceIsLeftAlone)
{
    ScratchFolder root;
    const auto occupied = root.folder.getChildFile ("Presets");
    ASSERT_TRUE (occupied.replaceWithText ("a file"));

    PresetHostProcessor processor;
    PresetManager manager (processor.apvts, occupied);

    EXPECT_TRUE (occupied.existsAsFile());
    EXPECT_TRUE (manager.getUserPresetNames().isEmpty());
}

TEST (PresetsFolder, UnusableApplicationDataPathNamesNoFolder)
{
    EXPECT_EQ (productDataFolderFor ("/home/someone/.config"), juce::File ("/home/someone/.config/TolvaAudio/TessalineK7v"));

    for (const auto* path : { "", "relative/appdata", "TolvaAudio" })
    {
        SCOPED_TRACE (path);
        EXPECT_EQ (productDataFolderFor (path).getFullPathName(), juce::String());
    }

    const auto before = juce::File::getCurrentWorkingDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories);
    createFolderIfMissing ({});
    EXPECT_EQ (juce::File::getCurrentWorkingDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories), before);
}

TEST (PresetsFolder, WithoutAFolderThereAreNoUserPresetsAndOutsideFilesAreNotCopied)
{
    ScratchFolder elsewhere;
    PresetHostProcessor processor;
    PresetManager manager (processor.apvts, juce::File());

    EXPECT_TRUE (manager.getUserPresetNames().isEmpty());

    const auto outside = elsewhere.folder.getChildFile ("Warm.tprst");
    ASSERT_TRUE (manager.savePreset ("Warm", outside));
    manager.loadPresetFile (outside);

    EXPECT_EQ (manager.getCurrentPreset(), "Warm");
    EXPECT_EQ (processor.apvts.state.getProperty (stateIds::currentPresetDirectory).toString(), outside.getFullPathName());
    EXPECT_EQ (elsewhere.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);

    manager.loadUserPreset ("Warm");
    manager.loadNextPreset();
    EXPECT_EQ (manager.getCurrentPreset(), "Warm");
}
} // namespace tessaline::test
