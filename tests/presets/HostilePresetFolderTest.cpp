// The presets folder as a careless user or a hostile program leaves it: special files, files that
// do not load, odd extensions and names at the file system's length limit.

#include <cstdlib>

#include "presets/PresetTestSupport.h"
#include "state/StateDocument.h"

#if ! JUCE_WINDOWS
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace tessaline::test
{
namespace
{
// It differs from every expectedDrive in the table, so a row with expectedDrive equal to untouched
// means that nothing should load.
constexpr float untouched = 10.0f; // Drive before every step: a step that loads nothing keeps it

// Builds a minimal preset document: an XML declaration, CRLF line ends and one PARAM element for
// Drive under the given root tag. A row can change the root tag's letter case. juce::String
// (drive, 1) writes one decimal place, so 7.0f becomes "7.0".
std::string presetText (float drive, const std::string& root = "TESSALINEK7v_PRESET")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<" + root + " version=\"2.1.0\">\r\n  <PARAM id=\"Drive\" value=\""
         + juce::String (drive, 1).toStdString() + "\"/>\r\n</" + root + ">\r\n";
}

// Writes the bytes as the whole file. A failed write ends only this helper, because a fatal gtest
// assertion returns from the function it sits in, and the later checks then fail.
void writeFile (const juce::File& file, const std::string& bytes)
{
    ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
}

// Set only for the child process that SpecialFilesAreNeitherListedNorOpened starts. Without it the
// child test skips, so an ordinary run makes no pipes in its own process.
const char* const specialFileChildVariable = "TESSALINE_SPECIAL_PRESET_FILES";
} // namespace

// Each row gets its own fixture and writes its files. It then sets Drive to untouched and a user
// preset as current. After that it checks the listing, one step or named load, the resulting name
// and Drive, and either an unchanged state or the signs of a full load.
TEST (HostilePresetFolder, StepsAndLoadsByName)
{
    // It starts with a valid document but is followed by maxDocumentBytes spaces. It is therefore
    // longer than the limit by that document's length, and must be turned away on size alone.
    const auto oversized = presetText (5.0f) + std::string (maxDocumentBytes, ' ');

    struct Case
    {
        const char* what;
        std::vector<std::pair<const char*, std::string>> files;
        const char* current;   // the current user preset before the step
        int step;              // -1 previous, +1 next, 0 load `load` by name
        // Read only when step is 0; the rows that step leave it empty.
        const char* load;
        const char* expectedName;
        // untouched here means that the step or load must change nothing at all.
        float expectedDrive;
        // The expected user list holds file names without their extension. Two files whose
        // extensions differ only in case give one entry.
        juce::StringArray listed;
    };

    // The middle file is not a document, so a step from a or c must pass over b to reach the other
    // end.
    const std::vector<std::pair<const char*, std::string>> withBadMiddle {
        { "a.tprst", presetText (1.0f) }, { "b.tprst", "not a document" }, { "c.tprst", presetText (3.0f) }
    };

    // Traced: from "c", next has no later name and wraps to "a", giving Drive 1.0. In the rounds
    // with nothing loadable, "a" names no file, and since neither b nor d loads, the name stays
    // "a". With both Loud.TPRST and Loud.tprst present, the lower-case file wins and gives 8.0.
    const Case cases[] {
        { "next passes over a file that does not load", withBadMiddle, "a", +1, "", "c", 3.0f, { "a", "b", "c" } },
        { "next goes on round the end", withBadMiddle, "c", +1, "", "a", 1.0f, { "a", "b", "c" } },
        { "previous passes over it the other way", withBadMiddle, "c", -1, "", "a", 1.0f, { "a", "b", "c" } },
        { "previous goes on round the start", withBadMiddle, "a", -1, "", "c", 3.0f, { "a", "b", "c" } },
        { "a round with nothing loadable changes nothing (next)",
          { { "b.tprst", "not a document" }, { "d.tprst", "<OTHER_PRESET/>" } }, "a", +1, "", "a", untouched, { "b", "d" } },
        { "a round with nothing loadable changes nothing (previous)",
          { { "b.tprst", "not a document" }, { "d.tprst", "<OTHER_PRESET/>" } }, "a", -1, "", "a", untouched, { "b", "d" } },
        { "an upper-case extension loads from the file the list found",
          { { "Loud.TPRST", presetText (7.0f) } }, "a", 0, "Loud", "Loud", 7.0f, { "Loud" } },
        { "two files of one name: the name stands for our own extension",
          { { "Loud.TPRST", presetText (7.0f) }, { "Loud.tprst", presetText (8.0f) } }, "a", 0, "Loud", "Loud", 8.0f, { "Loud" } },
        { "a root tag in another letter case loads, as in host state",
          { { "lower.tprst", presetText (4.0f, "tessalinek7v_preset") } }, "a", 0, "lower", "lower", 4.0f, { "lower" } },
        { "an oversized file is neither listed nor loaded",
          { { "a.tprst", presetText (1.0f) }, { "big.tprst", oversized } }, "x", 0, "big", "x", untouched, { "a" } },
        { "and is not stepped to",
          { { "a.tprst", presetText (1.0f) }, { "big.tprst", oversized } }, "a", +1, "", "a", 1.0f, { "a" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A fresh fixture per row, so files and state from one row never reach the next.
        PresetFixture f;

        for (const auto& [name, bytes] : c.files)
            writeFile (f.presets.getChildFile (name), bytes);

        f.set ("Drive", untouched);
        f.processor.apvts.state.setProperty (stateIds::currentPreset, c.current, nullptr);
        // isDefaultPreset false marks the current name as a user preset, so the steps go through
        // the user list.
        f.processor.apvts.state.setProperty (stateIds::isDefaultPreset, false, nullptr);
        // A text snapshot of the whole state, compared in full when nothing should load.
        const auto before = f.stateText();

        // The listing is read before any step, so it must not depend on what has loaded.
        EXPECT_EQ (f.manager.getUserPresetNames(), c.listed);

        // For a named load, the return value must be true exactly when the row expects a load.
        if (c.step < 0)
            f.manager.loadPreviousPreset();
        else if (c.step > 0)
            f.manager.loadNextPreset();
        else
            EXPECT_EQ (f.manager.loadUserPreset (c.load), c.expectedDrive != untouched);

        EXPECT_EQ (f.manager.getCurrentPreset(), c.expectedName);
        EXPECT_FLOAT_EQ (f.value ("Drive"), c.expectedDrive);

        if (c.expectedDrive == untouched)
        {
            EXPECT_EQ (f.stateText(), before);
            EXPECT_TRUE (f.listener.calls.empty());
        }
        else
        {
            // A real load shows as three listener calls and a state tree of the preset type.
            // currentPresetDirectory then holds the full path of an existing file directly in the
            // presets folder.
            EXPECT_EQ (f.listener.calls.size(), 3u);
            EXPECT_EQ (f.processor.apvts.state.getType(), stateIds::presetType);
            EXPECT_TRUE (juce::File (f.property (stateIds::currentPresetDirectory).toString()).existsAsFile());
            EXPECT_EQ (juce::File (f.property (stateIds::currentPresetDirectory).toString()).getParentDirectory(), f.presets);
        }
    }
}

// Saves and reloads names of 200 to 249 characters, each to its own file, and then checks that all
// four stay listed.
TEST (HostilePresetFolder, EveryNameTheFileSystemTakesCanBeSaved)
{
    PresetFixture f;

    // 249 characters and the extension make the longest file name most file systems take.
    for (const auto length : { 200, 240, 245, 249 })
    {
        SCOPED_TRACE (length);
        // length - 3 letters n, followed by the length in three digits, give exactly length
        // characters. For example, 249 gives 246 n's then "249", so every name differs.
        const auto name = juce::String::repeatedString ("n", length - 3) + juce::String (length);
        const auto file = f.presets.getChildFile (name + ".tprst");

        // Drive becomes 20, 0, 5 and 9 for the four lengths. None equals untouched, so the reload
        // below is seen.
        f.set ("Drive", (float) (length % 30));
        ASSERT_TRUE (f.manager.savePreset (name, file));
        EXPECT_TRUE (file.existsAsFile());

        f.set ("Drive", untouched);
        EXPECT_TRUE (f.manager.loadUserPreset (name));
        EXPECT_FLOAT_EQ (f.value ("Drive"), (float) (length % 30));
    }

    // Four distinct names give four presets. Counting files and directories together below means a
    // leftover of either kind would raise the count above four.
    EXPECT_EQ (f.manager.getUserPresetNames().size(), 4);
    // No temporary file left behind.
    EXPECT_EQ (f.presets.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 4);
}

// Runs the special-file checks in a child copy of this test program. It fails if the child does
// not finish within a minute, exits non-zero, or reports no passed test.
TEST (HostilePresetFolder, SpecialFilesAreNeitherListedNorOpened)
{
   #if JUCE_WINDOWS
    GTEST_SKIP() << "no pipes or devices among ordinary files";
   #else
    // In a child process: a regression blocks for ever in open(), and the child is then killed
    // instead of hanging the whole run.
    setenv (specialFileChildVariable, "1", 1);
    juce::ChildProcess child;
    // The child is this same executable, filtered down to the child suite. It inherits the
    // variable set just before start.
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    const auto started = child.start (juce::StringArray { self, "--gtest_filter=HostilePresetFolderChild.*" });
    // Removed at once, so the child test still skips in this process if a filter includes it.
    unsetenv (specialFileChildVariable);
    ASSERT_TRUE (started);

    // Waits 60000 milliseconds. On timeout the child is killed, so it is not left blocked.
    const auto finished = child.waitForProcessToFinish (60000);

    if (! finished)
        child.kill();

    ASSERT_TRUE (finished) << "the preset manager blocked on a special file";
    const auto output = child.readAllProcessOutput();
    EXPECT_EQ (child.getExitCode(), 0u) << output;
    // A skipped child also exits with 0, so only the passed-test line shows that the checks really
    // ran.
    EXPECT_TRUE (output.contains ("[  PASSED  ] 1 test")) << output;
   #endif
}

// Builds a presets folder holding a regular file, a FIFO, links to /dev/zero, /dev/null and an
// outside FIFO, and a link to the regular file. Only the regular file and its link may be listed,
// and no load may read from the rest.
TEST (HostilePresetFolderChild, SpecialFiles)
{
   #if JUCE_WINDOWS
    GTEST_SKIP();
   #else
    if (std::getenv (specialFileChildVariable) == nullptr)
        GTEST_SKIP() << "run in a child process by SpecialFilesAreNeitherListedNorOpened";

    PresetFixture f;
    writeFile (f.presets.getChildFile ("ok.tprst"), presetText (7.0f));

    const auto elsewhere = f.scratch.folder.getChildFile ("elsewhere");
    ASSERT_TRUE (elsewhere.createDirectory());
    const auto outsidePipe = elsewhere.getChildFile ("Far.tprst");
    // Opening a FIFO for reading blocks until a writer opens it, and none ever does here.
    ASSERT_EQ (mkfifo (outsidePipe.getFullPathName().toRawUTF8(), 0600), 0);
    ASSERT_EQ (mkfifo (f.presets.getChildFile ("x.tprst").getFullPathName().toRawUTF8(), 0600), 0);
    ASSERT_EQ (symlink ("/dev/zero", f.presets.getChildFile ("zero.tprst").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (symlink ("/dev/null", f.presets.getChildFile ("null.tprst").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (symlink (outsidePipe.getFullPathName().toRawUTF8(), f.presets.getChildFile ("pipe.tprst").getFullPathName().toRawUTF8()), 0);
    // A relative link target resolves against the link's own folder, so this points at the
    // ok.tprst beside it.
    ASSERT_EQ (symlink ("ok.tprst", f.presets.getChildFile ("linked.tprst").getFullPathName().toRawUTF8()), 0);

    // A link to a regular file is as good as the file.
    EXPECT_EQ (f.manager.getUserPresetNames(), (juce::StringArray { "linked", "ok" }));

    f.set ("Drive", untouched);
    f.processor.apvts.state.setProperty (stateIds::isDefaultPreset, false, nullptr);
    // Points currentPresetDirectory at the FIFO, so reloadCurrentPreset below tries to read from
    // it.
    f.processor.apvts.state.setProperty (stateIds::currentPresetDirectory, f.presets.getChildFile ("x.tprst").getFullPathName(), nullptr);
    const auto before = f.stateText();

    // Each special file is tried both by name and by its full path in the presets folder.
    for (const auto* name : { "x", "zero", "null", "pipe" })
    {
        SCOPED_TRACE (name);
        EXPECT_FALSE (f.manager.loadUserPreset (name));
        EXPECT_FALSE (f.manager.loadPresetFile (f.presets.getChildFile (juce::String (name) + ".tprst")));
    }

    EXPECT_FALSE (f.manager.loadPresetFile (outsidePipe));
    EXPECT_FALSE (f.manager.loadPresetFile (juce::File ("/dev/zero")));

    f.manager.reloadCurrentPreset();

    // The failed loads and the reload must leave the state unchanged and must not call the
    // listener.
    EXPECT_EQ (f.stateText(), before);
    EXPECT_TRUE (f.listener.calls.empty());

    // A document said to come from a pipe elsewhere loads, but nothing is copied from the pipe.
    auto document = f.processor.apvts.copyState();
    // ChosenFileIsLoadedAndItsNameShown shows that a file loaded from another folder joins the
    // user list. Here the source is a pipe, which must not be copied in.
    f.manager.loadPresetState (document, outsidePipe, false);
    EXPECT_FALSE (f.presets.getChildFile ("Far.tprst").existsAsFile());

    // Stepping from "ok" goes round the list and only ever meets loadable files.
    f.manager.loadUserPreset ("ok");
    // The list is linked, ok. From ok, next wraps to linked and then returns to ok. Both read the
    // same file, hence Drive 7.0.
    f.manager.loadNextPreset();
    EXPECT_EQ (f.manager.getCurrentPreset(), "linked");
    f.manager.loadNextPreset();
    EXPECT_EQ (f.manager.getCurrentPreset(), "ok");
    EXPECT_FLOAT_EQ (f.value ("Drive"), 7.0f);
   #endif
}
} // namespace tessaline::test
