/*
 * Tests stepping through presets with loadPreviousPreset and loadNextPreset, loading files from
 * outside the presets folder, and registering listeners. Which list a step walks depends on
 * isDefaultPreset: true walks the factory list, false walks the user presets found in the folder.
 * makeCurrent writes the current name and that flag straight into the state tree, and the listener
 * record then shows how many callbacks each step made.
 */
#include "presets/PresetTestSupport.h"

namespace tessaline::test
{
namespace
{
/** Saves one user preset per name, each with its own Drive value so a load can be told apart. */
void saveUserPresets (PresetFixture& f, const juce::StringArray& names)
{
    // The i-th name gets Drive i + 1, so for { b, C, A }, b has 1, C has 2 and A has 3. An ASSERT
    // that fails here returns only from this helper, and the test goes on.
    for (int i = 0; i < names.size(); ++i)
    {
        f.set ("Drive", (float) i + 1.0f);
        ASSERT_TRUE (f.manager.savePreset (names[i], f.presets.getChildFile (names[i] + ".tprst")));
    }
}

void makeCurrent (PresetFixture& f, const juce::String& name, bool isFactory)
{
    // The tests expect exact call counts afterwards, so setting these properties directly must
    // make no listener calls.
    f.processor.apvts.state.setProperty (stateIds::currentPreset, name, nullptr);
    f.processor.apvts.state.setProperty (stateIds::isDefaultPreset, isFactory, nullptr);
}

// One row of a stepping table: the current name, -1 for previous or +1 for next, and the name that
// must be current afterwards.
struct StepCase
{
    const char* current;
    int direction;
    const char* expected;
};
} // namespace

TEST (PresetNavigation, FactoryListWrapsAndStartsOverFromAnUnknownName)
{
    // By these rows, the factory list begins with default_-16LUFS and Heavy_-10LUFS and ends with
    // TalkShow_Natural_-16LUFS, and stepping past either end wraps. Names match with case, so
    // light_-16LUFS is unknown: previous goes to the last entry and next to the first, as next
    // does from an empty name.
    const StepCase cases[] {
        { "default_-16LUFS", -1, "TalkShow_Natural_-16LUFS" },
        { "default_-16LUFS", +1, "Heavy_-10LUFS" },
        { "Light_-16LUFS", -1, "Light_-10LUFS" },
        { "Light_-16LUFS", +1, "Low_-10LUFS" },
        { "TalkShow_Natural_-16LUFS", +1, "default_-16LUFS" },
        { "TalkShow_Natural_-16LUFS", -1, "TalkShow_Natural_-10LUFS" },
        { "light_-16LUFS", -1, "TalkShow_Natural_-16LUFS" },
        { "light_-16LUFS", +1, "default_-16LUFS" },
        { "", +1, "default_-16LUFS" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.current) + (c.direction < 0 ? " previous" : " next"));
        // Each row gets a fresh fixture, so every step starts from the same state and records
        // exactly its own three calls.
        PresetFixture f;
        makeCurrent (f, c.current, true);

        if (c.direction < 0)
            f.manager.loadPreviousPreset();
        else
            f.manager.loadNextPreset();

        EXPECT_EQ (f.manager.getCurrentPreset(), c.expected);
        EXPECT_TRUE (f.manager.isCurrentPresetDefault());
        EXPECT_EQ (f.listener.calls.size(), 3u);
    }
}

TEST (PresetNavigation, UserListIsSortedIgnoringCaseAndWraps)
{
    PresetFixture f;
    saveUserPresets (f, { "b", "C", "A" });

    // Neither of these is a user preset one could step to.
    f.presets.getChildFile (".tprst").replaceWithText ("<TESSALINEK7v_PRESET/>");
    f.presets.getChildFile ("notes.txt").replaceWithText ("x");
    // A preset in a subfolder is not listed either: only files directly in the presets folder
    // count.
    f.presets.getChildFile ("Sub").createDirectory();
    f.presets.getChildFile ("Sub/D.tprst").replaceWithText ("<TESSALINEK7v_PRESET/>");

    // Sorting ignores case, giving A, b, C rather than the byte order A, C, b.
    EXPECT_EQ (f.manager.getUserPresetNames(), (juce::StringArray { "A", "b", "C" }));

    const float driveOf[] { 3.0f, 1.0f, 2.0f }; // A, b, C as saved above
    // Lookup is by exact name, so B matches nothing and acts like the empty name: previous goes to
    // the last entry, C, and next to the first, A.
    const StepCase cases[] {
        { "A", -1, "C" }, { "A", +1, "b" },
        { "b", -1, "A" }, { "b", +1, "C" },
        { "C", -1, "b" }, { "C", +1, "A" },
        { "B", -1, "C" }, { "B", +1, "A" },
        { "", -1, "C" }, { "", +1, "A" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.current) + (c.direction < 0 ? " previous" : " next"));
        makeCurrent (f, c.current, false);
        f.listener.calls.clear();

        if (c.direction < 0)
            f.manager.loadPreviousPreset();
        else
            f.manager.loadNextPreset();

        EXPECT_EQ (f.manager.getCurrentPreset(), c.expected);
        EXPECT_FALSE (f.manager.isCurrentPresetDefault());
        // Drive tells which file was really loaded, by the value saved with it.
        EXPECT_FLOAT_EQ (f.value ("Drive"), driveOf[juce::StringArray ({ "A", "b", "C" }).indexOf (c.expected)]);
        EXPECT_EQ (f.listener.calls.size(), 3u);
    }

    // Going all the way round never sticks anywhere.
    makeCurrent (f, "A", false);

    // Three steps from A pass through b and C and come back to A.
    for (int i = 0; i < 3; ++i)
        f.manager.loadNextPreset();

    EXPECT_EQ (f.manager.getCurrentPreset(), "A");
}

TEST (PresetNavigation, NoUserPresetsMeansNoStep)
{
    PresetFixture f;
    // Gone is a user name, but the folder is empty, so neither direction has a list to walk and
    // nothing is loaded or announced.
    makeCurrent (f, "Gone", false);

    f.manager.loadPreviousPreset();
    f.manager.loadNextPreset();

    EXPECT_EQ (f.manager.getCurrentPreset(), "Gone");
    EXPECT_TRUE (f.listener.calls.empty());
}

TEST (PresetNavigation, AFileFromElsewhereIsCopiedIntoThePresetsFolder)
{
    PresetFixture f;
    const auto outside = f.scratch.folder.getChildFile ("elsewhere/Warm.tprst");
    outside.getParentDirectory().createDirectory();
    f.set ("Drive", 7.5f);
    // savePreset writes to any path it is given, here one outside the presets folder, with Drive
    // at 7.5.
    ASSERT_TRUE (f.manager.savePreset ("Warm", outside));
    f.set ("Drive", 3.0f);
    f.listener.calls.clear();

    // Loading from outside copies the file into the presets folder under the same file name and
    // then treats the copy as the current preset. Its path is stored and it shows in the user
    // list.
    f.manager.loadPresetFile (outside);

    const auto copy = f.presets.getChildFile ("Warm.tprst");
    EXPECT_TRUE (copy.existsAsFile());
    EXPECT_EQ (copy.loadFileAsString(), outside.loadFileAsString());
    EXPECT_EQ (f.manager.getCurrentPreset(), "Warm");
    EXPECT_EQ (f.property (stateIds::currentPresetDirectory).toString(), copy.getFullPathName());
    EXPECT_FALSE (f.manager.isCurrentPresetDefault());
    EXPECT_FLOAT_EQ (f.value ("Drive"), 7.5f);
    EXPECT_EQ (f.manager.getUserPresetNames(), juce::StringArray { "Warm" });
    EXPECT_EQ (f.listener.calls, (std::vector<std::string> { "about", "replaced", "changed:Warm" }));
}

TEST (PresetNavigation, AFileFromElsewhereIsPointedAtWhenTheFolderHasItsName)
{
    PresetFixture f;
    const auto inFolder = f.presets.getChildFile ("Warm.tprst");
    ASSERT_TRUE (f.manager.savePreset ("Warm", inFolder));
    const auto folderText = inFolder.loadFileAsString();

    const auto outside = f.scratch.folder.getChildFile ("elsewhere/Warm.tprst");
    outside.getParentDirectory().createDirectory();
    f.set ("Drive", 7.5f);
    // The outside file has the same name as one already in the folder but different content.
    ASSERT_TRUE (f.manager.savePreset ("Warm", outside));
    f.set ("Drive", 3.0f);

    // No copy is made here and the folder's file stays as it was. The stored path names the
    // outside file, whose Drive of 7.5 is loaded.
    f.manager.loadPresetFile (outside);

    EXPECT_EQ (inFolder.loadFileAsString(), folderText);
    EXPECT_EQ (f.property (stateIds::currentPresetDirectory).toString(), outside.getFullPathName());
    EXPECT_EQ (f.manager.getCurrentPreset(), "Warm");
    EXPECT_FLOAT_EQ (f.value ("Drive"), 7.5f);
}

TEST (PresetNavigation, ListenersAreCalledInOrderAndOnlyOnce)
{
    PresetFixture f;
    RecordingListener second;
    // Adding the same listener twice must register it once, and a null listener must be ignored,
    // since second must record exactly what the fixture's listener does.
    f.manager.addListener (&second);
    f.manager.addListener (&second);
    f.manager.addListener (nullptr);

    f.manager.loadFactoryPreset ("Medium_-10LUFS");
    EXPECT_EQ (second.calls, f.listener.calls);
    EXPECT_EQ (second.calls.size(), 3u);

    // After its removal, the second listener gets nothing more, while the first goes on to six
    // calls.
    f.manager.removeListener (&second);
    f.manager.loadFactoryPreset ("Medium_-16LUFS");
    EXPECT_EQ (second.calls.size(), 3u);
    EXPECT_EQ (f.listener.calls.size(), 6u);
}
} // namespace tessaline::test
