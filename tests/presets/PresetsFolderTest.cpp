/*
 * Tests where the product keeps its presets and how managers create that folder. Some tests use
 * the process-wide presetsFolder in the user's application data and delete it for real, while
 * others give a manager its own folder inside a ScratchFolder. To see what merely loading the
 * program does, loadProgram starts this same test binary in a child process that only lists tests.
 * On systems other than Windows, loadProgramWithHome first points HOME at a scratch folder.
 */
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
    // Built from JUCE's application-data location, independently of the code under test, so the
    // tests compare against a path they compute themselves.
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("TolvaAudio/TessalineK7v/Presets");
}

/** Runs this test program in a child process, listing tests only, so that nothing but loading
    the program happens. */
bool loadProgram()
{
    juce::ChildProcess child;
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();

    // --gtest_list_tests makes the child list test names and exit without running any, so only its
    // start-up work happens.
    if (! child.start (juce::StringArray { self, "--gtest_list_tests" }))
        return false;

    // Reading all output waits until the child has finished, so its folder creation is done before
    // the caller checks.
    child.readAllProcessOutput();
    // true only says that the child started; its exit code is not checked.
    return true;
}

#if ! JUCE_WINDOWS
/** Loads the program in a child process with another HOME. */
void loadProgramWithHome (const juce::File& home)
{
    // Both variables are saved first because the child inherits this process's environment, and
    // they must be put back for later tests.
    const auto* oldHome = std::getenv ("HOME");
    const std::string savedHome = oldHome != nullptr ? oldHome : "";
    const auto* oldConfig = std::getenv ("XDG_CONFIG_HOME");
    const std::string savedConfig = oldConfig != nullptr ? oldConfig : "";

    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    // XDG_CONFIG_HOME is removed so that the child has only HOME to go on; the test below looks
    // for the folder under HOME/.config.
    unsetenv ("XDG_CONFIG_HOME");

    const auto started = loadProgram();

    setenv ("HOME", savedHome.c_str(), 1);

    // XDG_CONFIG_HOME is restored only if it was set before.
    if (oldConfig != nullptr)
        setenv ("XDG_CONFIG_HOME", savedConfig.c_str(), 1);

    // Asserted only after the environment is restored, so a failed start cannot leave HOME
    // pointing at the scratch folder.
    ASSERT_TRUE (started);
}
#endif
} // namespace

TEST (PresetsFolder, IsTheProductFolderInTheUsersApplicationData)
{
    // The product data folder must be the Presets folder's parent.
    EXPECT_EQ (presetsFolder, expectedPresetsFolder());
    EXPECT_EQ (presetFileExtension, ".tprst");
    EXPECT_EQ (getProductDataFolder(), expectedPresetsFolder().getParentDirectory());

   #if JUCE_WINDOWS
    // The roaming part of the user's profile, so that presets follow the user.
    EXPECT_TRUE (presetsFolder.getFullPathName().endsWithIgnoreCase ("\\AppData\\Roaming\\TolvaAudio\\TessalineK7v\\Presets"))
        << presetsFolder.getFullPathName();
   #endif
}

TEST (PresetsFolder, CreatedWithItsParentsWhenTheProgramLoads)
{
   #if JUCE_WINDOWS
    // The application-data folder cannot be moved for a child process: take the maker's folder
    // away (this program made it when it loaded) and load the program again.
    const auto makerFolder = presetsFolder.getParentDirectory().getParentDirectory();
    // Checked before deleting, so the recursive delete only removes a folder with this name.
    ASSERT_EQ (makerFolder.getFileName(), "TolvaAudio");
    ASSERT_TRUE (makerFolder.deleteRecursively());
    ASSERT_TRUE (loadProgram());

    EXPECT_TRUE (presetsFolder.isDirectory());
   #else
    // On other systems the child gets a scratch HOME, so nothing in the real user folder is
    // touched, and the scratch folder is removed when the test ends.
    ScratchFolder home;
    loadProgramWithHome (home.folder);

    // Loading alone must create the whole chain .config/TolvaAudio/TessalineK7v/Presets.
    EXPECT_TRUE (home.folder.getChildFile (".config/TolvaAudio/TessalineK7v/Presets").isDirectory());
   #endif
}

TEST (PresetsFolder, APresetSavedThereIsListedAndLoadsAgain)
{
    PresetHostProcessor processor;
    // A manager built with only the tree uses the process-wide presetsFolder.
    PresetManager manager (processor.apvts);
    const auto file = presetsFolder.getChildFile ("Folder test" + presetFileExtension);
    auto* drive = processor.apvts.getParameter ("Drive");

    drive->setValueNotifyingHost (drive->convertTo0to1 (12.0f));
    ASSERT_TRUE (manager.savePreset ("Folder test", file));
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_TRUE (manager.getUserPresetNames().contains ("Folder test"));

    drive->setValueNotifyingHost (drive->convertTo0to1 (3.0f));
    EXPECT_TRUE (manager.loadUserPreset ("Folder test"));
    EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue ("Drive")->load(), 12.0f);
    EXPECT_EQ (processor.apvts.state.getProperty (stateIds::currentPresetDirectory).toString(), file.getFullPathName());

    // Removes this test's file from the real presets folder.
    file.deleteFile();
}

TEST (PresetsFolder, EachNewManagerRecreatesAMissingFolderAndKeepsExistingFiles)
{
    ScratchFolder root;
    // Two missing parents, a and b, must be created along with Presets.
    const auto folder = root.folder.getChildFile ("a/b/Presets");
    PresetHostProcessor processor;

    {
        PresetManager manager (processor.apvts, folder);
        EXPECT_TRUE (folder.isDirectory());
    }

    const auto kept = folder.getChildFile ("Kept.tprst");
    ASSERT_TRUE (kept.replaceWithText ("not touched"));

    {
        // A second manager on an existing folder neither clears it nor adds files: the single file
        // is still there, unchanged.
        PresetManager manager (processor.apvts, folder);
        EXPECT_EQ (kept.loadFileAsString(), "not touched");
        EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
    }

    // Deleting a removes the folder and its parents, so the third manager must create them again.
    ASSERT_TRUE (root.folder.getChildFile ("a").deleteRecursively());

    {
        PresetManager manager (processor.apvts, folder);
        EXPECT_TRUE (folder.isDirectory());
    }
}

TEST (PresetsFolder, TheProcessWideFolderIsRecreatedByTheNextManager)
{
    // Deletes the real process-wide folder to show that a manager made later still creates it, not
    // only the one made when the program loaded.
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

    // The manager does not replace the file with a folder, and it lists no user presets.
    EXPECT_TRUE (occupied.existsAsFile());
    EXPECT_TRUE (manager.getUserPresetNames().isEmpty());
}

TEST (PresetsFolder, UnusableApplicationDataPathNamesNoFolder)
{
   #if JUCE_WINDOWS
    // A usable application-data path gets TolvaAudio/TessalineK7v appended.
    EXPECT_EQ (productDataFolderFor ("C:\\Users\\someone\\AppData\\Roaming"),
               juce::File ("C:\\Users\\someone\\AppData\\Roaming\\TolvaAudio\\TessalineK7v"));
   #else
    EXPECT_EQ (productDataFolderFor ("/home/someone/.config"), juce::File ("/home/someone/.config/TolvaAudio/TessalineK7v"));
   #endif

    // An empty path, a relative path and a bare name each give an empty File, whose full path name
    // is empty.
    for (const auto* path : { "", "relative/appdata", "TolvaAudio" })
    {
        SCOPED_TRACE (path);
        EXPECT_EQ (productDataFolderFor (path).getFullPathName(), juce::String());
    }

    // Counting the working directory's entries before and after shows that createFolderIfMissing
    // makes nothing there when given an empty File.
    const auto before = juce::File::getCurrentWorkingDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories);
    createFolderIfMissing ({});
    EXPECT_EQ (juce::File::getCurrentWorkingDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories), before);
}

TEST (PresetsFolder, WithoutAFolderThereAreNoUserPresetsAndOutsideFilesAreNotCopied)
{
    ScratchFolder elsewhere;
    PresetHostProcessor processor;
    // An empty File as the folder means there is no presets folder at all.
    PresetManager manager (processor.apvts, juce::File());

    EXPECT_TRUE (manager.getUserPresetNames().isEmpty());

    const auto outside = elsewhere.folder.getChildFile ("Warm.tprst");
    // Saving to an explicit outside path still works without a folder.
    ASSERT_TRUE (manager.savePreset ("Warm", outside));
    manager.loadPresetFile (outside);

    EXPECT_EQ (manager.getCurrentPreset(), "Warm");
    EXPECT_EQ (processor.apvts.state.getProperty (stateIds::currentPresetDirectory).toString(), outside.getFullPathName());
    // With no folder to copy into, the manager points at the loaded file directly, and that file
    // is still the only entry in its own folder.
    EXPECT_EQ (elsewhere.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);

    // With no user list, loading by name and stepping both leave Warm as the current preset.
    manager.loadUserPreset ("Warm");
    manager.loadNextPreset();
    EXPECT_EQ (manager.getCurrentPreset(), "Warm");
}
} // namespace tessaline::test
