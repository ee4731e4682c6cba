/*
 * Tests how the preset manager writes preset files and reads them back, each test through a
 * PresetFixture whose user presets live in a scratch folder. A test saves or hand-writes a
 * document, changes parameters through the fixture, then loads or reloads and checks the parameter
 * values, the nine state properties, the files left on disk and the order of listener calls.
 * Refused loads and failed saves are checked by comparing the whole state text before and after,
 * and by an empty listener record. fileBytes and the two parameter helpers read raw file text and
 * each parameter's plain value, in the processor's parameter order.
 */
#include "presets/PresetTestSupport.h"

namespace tessaline::test
{
namespace
{
// Returns the file's contents unchanged as text, so line endings and escapes can be compared
// exactly.
std::string fileBytes (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block.toString().toStdString();
}

/** Moves every parameter to the given fraction of its range and returns the values it took. */
std::vector<float> setAllParameters (PresetFixture& f, float proportion)
{
    std::vector<float> values;

    for (auto* parameter : f.processor.getParameters())
    {
        // Each parameter must be a RangedAudioParameter to have a paramID. The value read back is
        // the plain value after the parameter's own mapping, so on a plain 0 to 100 range without
        // skew, 0.75 would read back as 75.
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        ranged->setValueNotifyingHost (proportion);
        values.push_back (f.value (ranged->paramID));
    }

    return values;
}

// Reads each parameter's current plain value in the same order as setAllParameters, so the two
// vectors compare element by element.
std::vector<float> allParameters (PresetFixture& f)
{
    std::vector<float> values;

    for (auto* parameter : f.processor.getParameters())
        values.push_back (f.value (dynamic_cast<juce::RangedAudioParameter*> (parameter)->paramID));

    return values;
}
} // namespace

TEST (PresetFile, FreshInstanceIsWrittenByteForByte)
{
    PresetFixture f;
    const auto file = f.presets.getChildFile ("Fresh.tprst");

    ASSERT_TRUE (f.manager.savePreset ("Fresh", file));

    // The expected text fixes the format: CRLF line endings, and root attributes in the order the
    // host processor set its nine properties, with long lists wrapped. PARAM children are sorted
    // by id in byte order, which puts uppercase before lowercase (LUFS Target before Lows).
    // currentPresetDirectory holds the full path of the saved file itself, not its folder.
    const auto expected =
        std::string ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                     "\r\n"
                     "<TESSALINEK7v_PRESET version=\"2.1.0\" currentPreset=\"Fresh\" currentPresetDirectory=\"")
        + file.getFullPathName().toStdString()
        + "\"\r\n"
          "                     isDefaultPreset=\"0\" sizeRatio=\"1.0\" selectedTab=\"0\" bypassToggle=\"0\"\r\n"
          "                     levelsToggleA=\"0\" levelsToggleB=\"1\">\r\n"
          "  <PARAM id=\"60 second Window\" value=\"0.0\"/>\r\n"
          "  <PARAM id=\"AES Loudness Mode\" value=\"0.0\"/>\r\n"
          "  <PARAM id=\"Bass Tightness\" value=\"14.0\"/>\r\n"
          "  <PARAM id=\"Brilliance\" value=\"0.0\"/>\r\n"
          "  <PARAM id=\"CODEC\" value=\"0.0\"/>\r\n"
          "  <PARAM id=\"Density\" value=\"50.0\"/>\r\n"
          "  <PARAM id=\"Detail\" value=\"33.0\"/>\r\n"
          "  <PARAM id=\"Drive\" value=\"25.0\"/>\r\n"
          "  <PARAM id=\"Freeze Gate Threshold\" value=\"-55.0\"/>\r\n"
          "  <PARAM id=\"Gate to Zero\" value=\"1.0\"/>\r\n"
          "  <PARAM id=\"Highs\" value=\"0.0\"/>\r\n"
          "  <PARAM id=\"ITU Compliance\" value=\"100.0\"/>\r\n"
          "  <PARAM id=\"LUFS Drive\" value=\"0.0\"/>\r\n"
          "  <PARAM id=\"LUFS Target\" value=\"-16.0\"/>\r\n"
          "  <PARAM id=\"Lows\" value=\"0.0\"/>\r\n"
          "  <PARAM id=\"Master Out\" value=\"0.0\"/>\r\n"
          "  <PARAM id=\"Mono Bass\" value=\"0.0\"/>\r\n"
          "  <PARAM id=\"Presence\" value=\"-1.0\"/>\r\n"
          "  <PARAM id=\"Tessaline Bass\" value=\"0.0\"/>\r\n"
          "  <PARAM id=\"True Peak dBFS\" value=\"-1.0\"/>\r\n"
          "</TESSALINEK7v_PRESET>\r\n";

    EXPECT_EQ (fileBytes (file), expected);

    // A successful save also makes the saved name current and marks it as a user preset. It tells
    // listeners once, with no about or replaced call, since no state is loaded.
    EXPECT_EQ (f.manager.getCurrentPreset(), "Fresh");
    EXPECT_FALSE (f.manager.isCurrentPresetDefault());
    EXPECT_EQ (f.property (stateIds::currentPresetDirectory).toString(), file.getFullPathName());
    EXPECT_EQ (f.listener.calls, std::vector<std::string> { "changed:Fresh" });
    EXPECT_EQ (f.presets.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1); // no temporary left
}

TEST (PresetFile, NamesAreEscapedAndComeBack)
{
    PresetFixture f;
    // The name mixes an ampersand, a caret and a non-ASCII character, so the file must hold it as
    // an entity and numeric character references.
    const auto name = juce::String (juce::CharPointer_UTF8 ("R&B ^\xc3\xa9"));
    const auto file = f.presets.getChildFile (name + ".tprst");

    ASSERT_TRUE (f.manager.savePreset (name, file));

    const auto text = fileBytes (file);
    EXPECT_NE (text.find ("currentPreset=\"R&amp;B &#94;&#233;\""), std::string::npos);
    EXPECT_NE (text.find ("R&amp;B &#94;&#233;.tprst\""), std::string::npos);

    // Every byte written is ASCII: non-ASCII characters may appear only as references such as
    // &#233;.
    for (auto c : text)
        EXPECT_LT ((unsigned char) c, 0x80);

    // Loading a factory preset first moves the current name away. The checks below can then only
    // pass if the user preset is found by its unescaped name and loaded.
    f.manager.loadFactoryPreset ("Heavy_-10LUFS");
    f.manager.loadUserPreset (name);

    EXPECT_EQ (f.manager.getCurrentPreset(), name);
    EXPECT_TRUE (f.manager.getUserPresetNames().contains (name));
}

TEST (PresetFile, SavedPresetBringsBackAllTwentyParameters)
{
    PresetFixture f;
    // Setting 0.75 and then 0.25 of every range gives two sets of values, and the ASSERT_NE checks
    // that they differ, so the load has something to restore.
    const auto saved = setAllParameters (f, 0.75f);

    // No timer has run since the changes: the save itself must pick them up.
    ASSERT_TRUE (f.manager.savePreset ("All", f.presets.getChildFile ("All.tprst")));

    const auto changed = setAllParameters (f, 0.25f);
    ASSERT_NE (changed, saved);

    // Loading by name finds All.tprst in the presets folder and must bring back every parameter,
    // not only those that differ from defaults.
    f.manager.loadUserPreset ("All");
    EXPECT_EQ (allParameters (f), saved);
}

TEST (PresetFile, ParametersAFactoryPresetOmitsSurviveSaveAndReload)
{
    PresetFixture f;
    // The Light_-16LUFS factory preset leaves these four out, so they survive its load and are
    // written into the user preset saved from it.
    f.set ("Brilliance", 1.5f);
    f.set ("Presence", -2.0f);
    f.set ("ITU Compliance", 40.0f);
    f.set ("Bass Tightness", 90.0f);

    f.manager.loadFactoryPreset ("Light_-16LUFS");
    ASSERT_TRUE (f.manager.savePreset ("Light mine", f.presets.getChildFile ("Light mine.tprst")));

    f.set ("Brilliance", -3.0f);
    f.set ("Presence", 3.0f);
    f.set ("ITU Compliance", 0.0f);
    f.set ("Bass Tightness", 0.0f);

    // reloadCurrentPreset reads the file named by currentPresetDirectory, which the save above
    // set, and restores the four values. Highs at -1.0 shows that the factory preset's own values
    // also went into the file.
    f.manager.reloadCurrentPreset();

    EXPECT_FLOAT_EQ (f.value ("Brilliance"), 1.5f);
    EXPECT_FLOAT_EQ (f.value ("Presence"), -2.0f);
    EXPECT_FLOAT_EQ (f.value ("ITU Compliance"), 40.0f);
    EXPECT_FLOAT_EQ (f.value ("Bass Tightness"), 90.0f);
    EXPECT_FLOAT_EQ (f.value ("Highs"), -1.0f);
}

TEST (PresetFile, EveryWrittenParameterCarriesAValue)
{
    // A document without PARAM children keeps every parameter; one naming a parameter without a
    // value gives it its default; a child naming no parameter is carried along.
    PresetFixture f;
    f.set ("Drive", 3.0f);
    f.set ("Lows", 2.0f);
    const auto file = f.scratch.folder.getChildFile ("Sparse.tprst");
    ASSERT_TRUE (file.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                       "<TESSALINEK7v_PRESET currentPreset=\"Sparse\">\n"
                                       "  <PARAM id=\"Lows\"/>\n"
                                       "  <PARAM id=\"Old Knob\" value=\"7\"/>\n"
                                       "</TESSALINEK7v_PRESET>\n"));

    // Drive is not named, so it keeps 3.0. Lows is named without a value, so it falls back to its
    // default of 0.0, as in the fresh file, although it was set to 2.
    f.manager.loadPresetFile (file);

    EXPECT_FLOAT_EQ (f.value ("Drive"), 3.0f);
    EXPECT_FLOAT_EQ (f.value ("Lows"), 0.0f);

    const auto out = f.presets.getChildFile ("Out.tprst");
    ASSERT_TRUE (f.manager.savePreset ("Out", out));
    const auto document = juce::parseXML (out);
    ASSERT_NE (document, nullptr);

    int params = 0;

    // Every child of the saved document must carry a value. Twenty parameters plus the
    // carried-along Old Knob give a count of 21.
    for (auto* child : document->getChildIterator())
    {
        ++params;
        EXPECT_TRUE (child->hasAttribute ("value")) << child->getStringAttribute ("id");
    }

    EXPECT_EQ (params, 21);
    EXPECT_EQ (document->getChildByAttribute ("id", "Drive")->getStringAttribute ("value"), "3.0");
    // The unknown child keeps its text as read, "7", while known parameters are written as floats
    // such as "3.0".
    EXPECT_EQ (document->getChildByAttribute ("id", "Old Knob")->getStringAttribute ("value"), "7");
}

TEST (PresetFile, ValuesAreLimitedAndSnappedToTheParameterRange)
{
    PresetFixture f;
    const auto file = f.scratch.folder.getChildFile ("Odd.tprst");
    // A bare root with no declaration and no attributes is still accepted as a preset.
    ASSERT_TRUE (file.replaceWithText ("<TESSALINEK7v_PRESET>"
                                       "<PARAM id=\"Drive\" value=\"22.3\"/>"
                                       "<PARAM id=\"Density\" value=\"400\"/>"
                                       "<PARAM id=\"Lows\" value=\"-9\"/>"
                                       "</TESSALINEK7v_PRESET>"));

    f.manager.loadPresetFile (file);

    // As expected here, 22.3 is snapped by the range to 22.5, 400 is limited to Density's top of
    // 100, and -9 is limited to Lows' bottom of -6.
    EXPECT_FLOAT_EQ (f.value ("Drive"), 22.5f);
    EXPECT_FLOAT_EQ (f.value ("Density"), 100.0f);
    EXPECT_FLOAT_EQ (f.value ("Lows"), -6.0f);
}

TEST (PresetFile, RefusedDocumentsChangeNothing)
{
    PresetFixture f;
    ASSERT_TRUE (f.manager.savePreset ("Real", f.presets.getChildFile ("Real.tprst")));
    f.set ("Drive", 3.0f);
    // Clearing the record after the save leaves only calls from the loads below, and there must be
    // none.
    f.listener.calls.clear();

    const auto outside = f.scratch.folder.getChildFile ("outside");
    outside.createDirectory();
    const auto foreign = outside.getChildFile ("Foreign.tprst");
    foreign.replaceWithText ("<OTHER_PRESET><PARAM id=\"Drive\" value=\"30\"/></OTHER_PRESET>");
    const auto notXml = outside.getChildFile ("NotXml.tprst");
    notXml.replaceWithText ("Drive = 30");
    // Valid, but outside the presets folder: a user preset name must not reach it.
    const auto escaping = outside.getChildFile ("Escape.tprst");
    escaping.replaceWithText ("<TESSALINEK7v_PRESET><PARAM id=\"Drive\" value=\"30\"/></TESSALINEK7v_PRESET>");
    // Taken after Drive is set, so any load that applied a document, even in part, would change
    // this text.
    const auto before = f.stateText();

    // Refused in turn: a root tag of another kind, text that is not XML, a missing file and a
    // folder.
    f.manager.loadPresetFile (foreign);
    f.manager.loadPresetFile (notXml);
    f.manager.loadPresetFile (outside.getChildFile ("Missing.tprst"));
    f.manager.loadPresetFile (outside);
    // By name: an empty name, an unknown one, a relative path climbing out with "..", and an
    // absolute path with its six-character ".tprst" suffix dropped, so that
    // .../outside/Escape.tprst is asked for as .../outside/Escape.
    f.manager.loadUserPreset ({});
    f.manager.loadUserPreset ("Missing");
    f.manager.loadUserPreset ("../outside/Escape");
    f.manager.loadUserPreset (escaping.getFullPathName().dropLastCharacters (6));

    EXPECT_EQ (f.stateText(), before);
    EXPECT_TRUE (f.listener.calls.empty());
}

TEST (PresetFile, ReloadOnlyFollowsAnAbsolutePathToAPresetFile)
{
    PresetFixture f;
    const auto real = f.presets.getChildFile ("Real.tprst");
    ASSERT_TRUE (f.manager.savePreset ("Real", real));
    const auto other = f.scratch.folder.getChildFile ("other.txt");
    // The copy has the preset's content, but it has another extension and lies outside the presets
    // folder.
    ASSERT_TRUE (real.copyFileTo (other));
    f.set ("Drive", 3.0f);
    f.listener.calls.clear();

    // Relative paths, an empty path, the non-preset copy, the presets folder itself and a missing
    // file in it must each leave Drive at 3 and call no listener.
    for (const auto& path : { juce::String ("Presets/Real.tprst"), juce::String ("Real.tprst"), juce::String(),
                              other.getFullPathName(), f.presets.getFullPathName(),
                              f.presets.getChildFile ("Gone.tprst").getFullPathName() })
    {
        SCOPED_TRACE (path);
        // The property is written straight into the state, so reload sees exactly this path.
        f.processor.apvts.state.setProperty (stateIds::currentPresetDirectory, path, nullptr);
        f.manager.reloadCurrentPreset();
        EXPECT_FLOAT_EQ (f.value ("Drive"), 3.0f);
        EXPECT_TRUE (f.listener.calls.empty());
    }
}

TEST (PresetFile, ReloadReadsTheFileAsItIsNowOnDisk)
{
    PresetFixture f;
    const auto file = f.presets.getChildFile ("Edited.tprst");
    ASSERT_TRUE (f.manager.savePreset ("Edited", file));

    const auto text = file.loadFileAsString();
    ASSERT_TRUE (text.contains ("<PARAM id=\"Drive\" value=\"25.0\"/>"));
    // Editing the saved file on disk between save and reload shows that reload reads the file
    // again rather than a copy kept from the save.
    ASSERT_TRUE (file.replaceWithText (text.replace ("<PARAM id=\"Drive\" value=\"25.0\"/>",
                                                     "<PARAM id=\"Drive\" value=\"31.5\"/>")));
    f.listener.calls.clear();

    f.manager.reloadCurrentPreset();

    EXPECT_FLOAT_EQ (f.value ("Drive"), 31.5f);
    // A load that applies a file tells listeners in this order: about before the state changes,
    // replaced after it, then the current name.
    EXPECT_EQ (f.listener.calls, (std::vector<std::string> { "about", "replaced", "changed:Edited" }));
}

TEST (PresetFile, ASaveThatCannotBeWrittenChangesNothing)
{
    PresetFixture f;
    // A plain file named blocker stands where a folder is needed, so no path under it can be
    // created.
    const auto blocker = f.scratch.folder.getChildFile ("blocker");
    ASSERT_TRUE (blocker.replaceWithText ("a file where a folder should be"));
    f.set ("Drive", 3.0f);
    const auto before = f.stateText();

    // Four refusals: a path under a file, a path in a missing subfolder, an empty name and an
    // empty File.
    EXPECT_FALSE (f.manager.savePreset ("Lost", blocker.getChildFile ("Lost.tprst")));
    EXPECT_FALSE (f.manager.savePreset ("Lost", f.presets.getChildFile ("missing-folder/Lost.tprst")));
    EXPECT_FALSE (f.manager.savePreset ({}, f.presets.getChildFile ("Nameless.tprst")));
    EXPECT_FALSE (f.manager.savePreset ("Nowhere", juce::File()));

    EXPECT_EQ (f.stateText(), before);
    // The name and the default flag still hold the host processor's initial values.
    EXPECT_EQ (f.manager.getCurrentPreset(), "default_-16LUFS");
    EXPECT_TRUE (f.manager.isCurrentPresetDefault());
    EXPECT_TRUE (f.listener.calls.empty());
    EXPECT_EQ (blocker.loadFileAsString(), "a file where a folder should be");
    // An empty presets folder shows that none of the attempts left a file behind, whether finished
    // or partial.
    EXPECT_EQ (f.presets.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

TEST (PresetFile, AStateSwapFromTheHostRebindsWithoutTellingListeners)
{
    PresetFixture f;
    auto restored = f.processor.apvts.copyState();
    restored.setProperty (stateIds::currentPreset, "From host", nullptr);
    restored.setProperty (stateIds::isDefaultPreset, false, nullptr);

    // replaceState swaps the tree the manager reads. The name and flag then come from the new
    // tree, and no listener is told.
    f.processor.apvts.replaceState (restored);

    EXPECT_EQ (f.manager.getCurrentPreset(), "From host");
    EXPECT_FALSE (f.manager.isCurrentPresetDefault());
    EXPECT_TRUE (f.listener.calls.empty());

    // The save writes into the new tree, which shows that the manager now works on it and not on
    // the one it replaced.
    ASSERT_TRUE (f.manager.savePreset ("After", f.presets.getChildFile ("After.tprst")));
    EXPECT_EQ (f.processor.apvts.state.getProperty (stateIds::currentPreset).toString(), "After");
}
} // namespace tessaline::test
