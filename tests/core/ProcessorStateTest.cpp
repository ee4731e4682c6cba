// The processor as the host sees it: fixed answers, layouts, defaults and the saved state.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "state/StateDocument.h"
#include "state/ParameterTables.h"
#include "core/TessalineK7vAudioProcessor.h"
#include "core/ProcessorTestSupport.h"
#include "support/GuiTestSupport.h"

using namespace tessaline;
using namespace tessaline::test;

namespace
{
// The exact single-line document a fresh processor saves. The XML declaration is followed by one
// space, and the nine view properties are attributes of the root. The twenty PARAM children are in
// case-sensitive ascending id order, so "LUFS Target" comes before "Lows". Each value is written
// with at least one decimal place, as "0.0" or "-16.0".
const juce::String defaultStateText =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?> "
    "<TESSALINEK7v_PRESET version=\"2.1.0\" currentPreset=\"default_-16LUFS\" currentPresetDirectory=\"\""
    " isDefaultPreset=\"1\" sizeRatio=\"1.0\" selectedTab=\"0\" bypassToggle=\"0\" levelsToggleA=\"0\""
    " levelsToggleB=\"1\">"
    "<PARAM id=\"60 second Window\" value=\"0.0\"/>"
    "<PARAM id=\"AES Loudness Mode\" value=\"0.0\"/>"
    "<PARAM id=\"Bass Tightness\" value=\"14.0\"/>"
    "<PARAM id=\"Brilliance\" value=\"0.0\"/>"
    "<PARAM id=\"CODEC\" value=\"0.0\"/>"
    "<PARAM id=\"Density\" value=\"50.0\"/>"
    "<PARAM id=\"Detail\" value=\"33.0\"/>"
    "<PARAM id=\"Drive\" value=\"25.0\"/>"
    "<PARAM id=\"Freeze Gate Threshold\" value=\"-55.0\"/>"
    "<PARAM id=\"Gate to Zero\" value=\"1.0\"/>"
    "<PARAM id=\"Highs\" value=\"0.0\"/>"
    "<PARAM id=\"ITU Compliance\" value=\"100.0\"/>"
    "<PARAM id=\"LUFS Drive\" value=\"0.0\"/>"
    "<PARAM id=\"LUFS Target\" value=\"-16.0\"/>"
    "<PARAM id=\"Lows\" value=\"0.0\"/>"
    "<PARAM id=\"Master Out\" value=\"0.0\"/>"
    "<PARAM id=\"Mono Bass\" value=\"0.0\"/>"
    "<PARAM id=\"Presence\" value=\"-1.0\"/>"
    "<PARAM id=\"Tessaline Bass\" value=\"0.0\"/>"
    "<PARAM id=\"True Peak dBFS\" value=\"-1.0\"/>"
    "</TESSALINEK7v_PRESET>";

// The order in which a fresh state tree holds its nine properties, compared index by index in
// FreshProcessorHasTheNinePropertiesInOrder.
const juce::Identifier stateIdsInOrder[] { stateIds::version,       stateIds::currentPreset,
                                           stateIds::currentPresetDirectory,
                                           stateIds::isDefaultPreset, stateIds::sizeRatio,
                                           stateIds::selectedTab,   stateIds::bypassToggle,
                                           stateIds::levelsToggleA, stateIds::levelsToggleB };

// A layout with exactly one input bus and one output bus, which is all that
// checkBusesLayoutSupported is asked about here.
juce::AudioProcessor::BusesLayout layoutOf (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (in);
    layout.outputBuses.add (out);
    return layout;
}

// Builds a state document as text with a newline after the declaration, unlike the single-line
// form a save writes. Attributes and children are pasted in raw, so callers must quote and escape
// them themselves.
juce::String documentWith (const juce::String& rootTag, const juce::String& attributes, const juce::String& children)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + rootTag + " " + attributes + ">" + children + "</"
           + rootTag + ">";
}
} // namespace

// 108 is the latency reported to the host for delay compensation; the processor starts with two
// input and two output channels.
TEST (ProcessorHostAnswers, FixedAnswersAndLatency)
{
    TessalineK7vAudioProcessor p;

    EXPECT_EQ (p.getName(), "TessalineK7v");
    EXPECT_EQ (p.getLatencySamples(), 108);
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_TRUE (p.getProgramName (0).isEmpty());
    EXPECT_FALSE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_TRUE (p.hasEditor());
    EXPECT_EQ (p.getTotalNumInputChannels(), 2);
    EXPECT_EQ (p.getTotalNumOutputChannels(), 2);

    // createEditor hands back an owned raw pointer. Declared after p, the unique_ptr deletes the
    // editor before the processor it refers to is destroyed.
    std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditor());
    EXPECT_NE (editor, nullptr);
}

// Only matching mono/mono or stereo/stereo pairs pass; mismatched widths and any multichannel set
// are refused.
TEST (ProcessorHostAnswers, BusesLayouts)
{
    TessalineK7vAudioProcessor p;
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();

    EXPECT_TRUE (p.checkBusesLayoutSupported (layoutOf (stereo, stereo)));
    EXPECT_TRUE (p.checkBusesLayoutSupported (layoutOf (mono, mono)));
    EXPECT_FALSE (p.checkBusesLayoutSupported (layoutOf (mono, stereo)));
    EXPECT_FALSE (p.checkBusesLayoutSupported (layoutOf (stereo, mono)));
    EXPECT_FALSE (p.checkBusesLayoutSupported (layoutOf (juce::AudioChannelSet::create5point1(),
                                                          juce::AudioChannelSet::create5point1())));
    EXPECT_FALSE (p.checkBusesLayoutSupported (layoutOf (juce::AudioChannelSet::quadraphonic(),
                                                          juce::AudioChannelSet::quadraphonic())));
}

// Every parameter must appear in the order of the shared tables, with its id also used as its
// name, no label, host automation allowed and the table's default as its raw value.
TEST (ProcessorParameters, FreshProcessorHasTheTableInOrderWithDefaults)
{
    TessalineK7vAudioProcessor p;
    const auto& parameters = p.getParameters();
    ASSERT_EQ (parameters.size(), numParameters);

    for (int i = 0; i < numParameters; ++i)
    {
        SCOPED_TRACE (parameterNames[i]);
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameters[i]);
        ASSERT_NE (ranged, nullptr);
        EXPECT_EQ (ranged->getParameterID(), parameterNames[i]);
        // Asking for up to 100 characters keeps getName from shortening any of the ids.
        EXPECT_EQ (ranged->getName (100), parameterNames[i]);
        EXPECT_TRUE (ranged->getLabel().isEmpty());
        EXPECT_TRUE (ranged->isAutomatable());
        EXPECT_FLOAT_EQ (rawValue (p, parameterNames[i]), parameterDefaults[i]);

        // A parameter must be a juce::AudioParameterBool exactly when the table marks it as a
        // switch, and a ranged type otherwise.
        const auto isSwitch = dynamic_cast<juce::AudioParameterBool*> (ranged) != nullptr;
        EXPECT_EQ (isSwitch, parameterTypes[i] == switchParameter);
    }

    // Three defaults are pinned by literal, so a wrong entry in parameterDefaults itself still
    // fails here.
    EXPECT_EQ (rawValue (p, "Gate to Zero"), 1.0f);
    EXPECT_EQ (rawValue (p, "Presence"), -1.0f);
    EXPECT_EQ (rawValue (p, "Bass Tightness"), 14.0f);

    // CODEC is a float parameter with a step of 1 over 0 to 3. Snapping rounds to the nearest
    // step, so 2.4 becomes 2.
    auto* codec = dynamic_cast<juce::AudioParameterFloat*> (p.apvts.getParameter ("CODEC"));
    ASSERT_NE (codec, nullptr);
    EXPECT_EQ (codec->range.start, 0.0f);
    EXPECT_EQ (codec->range.end, 3.0f);
    EXPECT_EQ (codec->range.interval, 1.0f);
    EXPECT_EQ (codec->range.snapToLegalValue (2.4f), 2.0f);
}

TEST (ProcessorState, FreshProcessorHasTheNinePropertiesInOrder)
{
    TessalineK7vAudioProcessor p;
    const auto& state = p.apvts.state;

    EXPECT_EQ (state.getType(), stateIds::presetType);
    ASSERT_EQ (state.getNumProperties(), 9);

    for (int i = 0; i < 9; ++i)
        EXPECT_EQ (state.getPropertyName (i), stateIdsInOrder[i]);

    EXPECT_EQ (state[stateIds::version].toString(), "2.1.0");
    EXPECT_EQ (state[stateIds::currentPreset].toString(), "default_-16LUFS");
    EXPECT_TRUE (state[stateIds::currentPresetDirectory].toString().isEmpty());
    EXPECT_TRUE ((bool) state[stateIds::isDefaultPreset]);
    EXPECT_EQ ((double) state[stateIds::sizeRatio], 1.0);
    EXPECT_EQ ((int) state[stateIds::selectedTab], 0);
    EXPECT_FALSE ((bool) state[stateIds::bypassToggle]);
    EXPECT_FALSE ((bool) state[stateIds::levelsToggleA]);
    EXPECT_TRUE ((bool) state[stateIds::levelsToggleB]);
    EXPECT_FALSE (p.isBypassed());
}

// The host block is an 8-byte header, the document text and a terminating zero byte.
TEST (ProcessorState, DefaultHostStateIsTheExactSingleLineDocument)
{
    TessalineK7vAudioProcessor p;
    juce::MemoryBlock block;
    p.getStateInformation (block);

    const auto* bytes = static_cast<const char*> (block.getData());
    // At least the 8 header bytes plus the terminator must be present before the header fields are
    // read.
    ASSERT_GT (block.getSize(), 9u);
    // The first four bytes, read little-endian, must be the fixed magic value.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes), 0x21324356u);
    // The size field counts the text only. It is the block size minus 9, the 8 header bytes and
    // the trailing zero; a 100-character document gives a 109-byte block holding 100.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32) block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);
    EXPECT_EQ (stateText (p), defaultStateText);
}

TEST (ProcessorState, SaveRightAfterAChangeCarriesTheNewValue)
{
    TessalineK7vAudioProcessor p;
    setParameter (p, "Presence", 2.0f);

    // A value set just before the save must already be in the saved text, formatted as "2.0".
    EXPECT_TRUE (stateText (p).contains ("<PARAM id=\"Presence\" value=\"2.0\"/>"));
}

TEST (ProcessorState, SetBypassAndLevelsToggleAreRemembered)
{
    TessalineK7vAudioProcessor p;

    // Index 0 of setLevelsToggle drives levelsToggleA and index 1 drives levelsToggleB, as the
    // property checks below show.
    p.setBypass (true);
    p.setLevelsToggle (true, 0);
    p.setLevelsToggle (false, 1);

    EXPECT_TRUE (p.isBypassed());
    EXPECT_FALSE (p.isMeteringOutput());
    EXPECT_TRUE ((bool) p.apvts.state[stateIds::bypassToggle]);
    EXPECT_TRUE ((bool) p.apvts.state[stateIds::levelsToggleA]);
    EXPECT_FALSE ((bool) p.apvts.state[stateIds::levelsToggleB]);

    // Restoring the saved text into a second processor must bring back the bypass and give the
    // identical text when saved again.
    TessalineK7vAudioProcessor restored;
    const auto text = stateText (p);
    restoreFromText (restored, text);
    EXPECT_TRUE (restored.isBypassed());
    EXPECT_EQ (stateText (restored), text);
}

TEST (ProcessorState, RefusedBlocksChangeNothingButStillFillPropertiesAndEngineInputs)
{
    // Four kinds of block that setStateInformation must refuse: bytes with no header, no data at
    // all, a well-formed document under a foreign root tag, and that same document with its magic
    // damaged.
    const char garbage[] = "definitely not a state block, just bytes";
    const auto foreign = stateBlockFromText (documentWith ("OTHER_PRESET", "version=\"9\"",
                                                           "<PARAM id=\"Drive\" value=\"5.0\"/>"));
    juce::MemoryBlock badMagic (foreign);
    // XOR with 0x55 changes the first header byte, so the magic no longer matches while the length
    // and text stay intact.
    static_cast<char*> (badMagic.getData())[0] ^= 0x55;

    struct Case
    {
        const char* name;
        const void* data;
        int size;
    };

    const Case cases[] {
        { "garbage", garbage, (int) sizeof (garbage) },
        { "empty", nullptr, 0 },
        { "foreign root", foreign.getData(), (int) foreign.getSize() },
        { "bad magic", badMagic.getData(), (int) badMagic.getSize() },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TessalineK7vAudioProcessor p;
        setParameter (p, "Drive", 10.0f);
        const auto before = stateText (p);
        // A sentinel of -1 in the engine's drive input shows that the refused restore still
        // rewrites it from the parameter. Afterwards it must hold the gain for 10 dB.
        ProcessorTestAccess::engineInputs (p).driveGain.store (-1.0);

        // Every refused case must leave the parameter value, the saved text and the nine
        // properties exactly as they were before.
        p.setStateInformation (c.data, c.size);

        EXPECT_EQ (rawValue (p, "Drive"), 10.0f);
        EXPECT_EQ (stateText (p), before);
        EXPECT_EQ (p.apvts.state.getNumProperties(), 9);
        EXPECT_EQ (ProcessorTestAccess::engineInputs (p).driveGain.load(), decibelsToGain (10.0f));
    }
}

// The root tag is matched without regard to case. The restored tree takes the canonical type, so
// the next save writes the tag in its usual spelling.
TEST (ProcessorState, RootTagDifferingOnlyInCaseIsAcceptedAndWrittenBackExactly)
{
    TessalineK7vAudioProcessor p;
    restoreFromText (p, documentWith ("tessalinek7v_PRESET", "version=\"2.1.0\" currentPreset=\"Mine\"",
                                      "<PARAM id=\"Drive\" value=\"5.0\"/>"));

    EXPECT_EQ (rawValue (p, "Drive"), 5.0f);
    EXPECT_EQ (p.apvts.state.getType(), stateIds::presetType);
    EXPECT_EQ (p.apvts.state[stateIds::currentPreset].toString(), "Mine");
    // After restore, the saved text must again have a single space after the declaration, followed
    // by the canonical root tag.
    EXPECT_TRUE (stateText (p).contains ("> <TESSALINEK7v_PRESET version="));
    EXPECT_TRUE (stateText (p).endsWith ("</TESSALINEK7v_PRESET>"));
}

TEST (ProcessorState, MissingPropertiesGetDefaultsAndPresentOnesAreKept)
{
    // levelsToggleB is switched on before a restore whose document leaves it out; after the
    // restore it must read true.
    TessalineK7vAudioProcessor p;
    p.setLevelsToggle (true, 1);
    // Property values are not checked against their kinds. "big" is kept as sizeRatio text, while
    // "yes" is expected to read as bypass on.
    restoreFromText (p, documentWith ("TESSALINEK7v_PRESET", "currentPreset=\"Talk\" bypassToggle=\"yes\" sizeRatio=\"big\"",
                                      ""));

    const auto& state = p.apvts.state;
    ASSERT_EQ (state.getNumProperties(), 9);
    // The document's own properties first, the defaults appended in table order.
    EXPECT_EQ (state.getPropertyName (0), stateIds::currentPreset);
    EXPECT_EQ (state.getPropertyName (1), stateIds::bypassToggle);
    EXPECT_EQ (state.getPropertyName (2), stateIds::sizeRatio);
    // Here version is the first default appended, at index 3, and levelsToggleB the last, at index
    // 8. The document brought three properties and six were added.
    EXPECT_EQ (state.getPropertyName (3), stateIds::version);
    EXPECT_EQ (state.getPropertyName (8), stateIds::levelsToggleB);

    EXPECT_EQ (state[stateIds::currentPreset].toString(), "Talk");
    EXPECT_EQ (state[stateIds::sizeRatio].toString(), "big");
    EXPECT_EQ (state[stateIds::version].toString(), "2.1.0");
    EXPECT_TRUE ((bool) state[stateIds::isDefaultPreset]);
    EXPECT_TRUE ((bool) state[stateIds::levelsToggleB]);
    EXPECT_TRUE (p.isBypassed());
}

TEST (ProcessorState, RestoredValuesAreLimitedToRangeAndSnappedToStep)
{
    struct Case
    {
        const char* id;
        const char* text;
        float expected;
    };

    // Each text is clamped to the range and snapped to the step. Drive 22.3 goes to 22.5, 50 to
    // its top of 35, and -4 to its floor of 0. Lows -9 stops at -6, CODEC 2.7 rounds to 3, and
    // Presence 0.04 snaps to 0. A value already on the grid, such as Master Out -12.5, is kept.
    const Case cases[] {
        { "Drive", "22.3", 22.5f },          { "Drive", "50", 35.0f },
        { "Drive", "-4", 0.0f },             { "Lows", "-9", -6.0f },
        { "CODEC", "2.7", 3.0f },            { "Mono Bass", "1", 1.0f },
        { "Master Out", "-12.5", -12.5f },   { "Presence", "0.04", 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " " + c.text);
        TessalineK7vAudioProcessor p;
        restoreFromText (p, documentWith ("TESSALINEK7v_PRESET", "version=\"2.1.0\"",
                                          "<PARAM id=\"" + juce::String (c.id) + "\" value=\"" + c.text + "\"/>"));
        // A tolerance of 1e-5 is used because the snapped value reaches the parameter through its
        // normalised form.
        EXPECT_NEAR (rawValue (p, c.id), c.expected, 1.0e-5f);
    }
}

TEST (ProcessorState, MissingParametersKeepTheirValuesAndUnknownOnesSurvive)
{
    TessalineK7vAudioProcessor p;
    // These three comments give the rule for each parameter: left out of the document, listed
    // without a value, or unknown to the processor.
    setParameter (p, "Drive", 10.0f);       // not in the document: must stay at 10
    setParameter (p, "Presence", 2.0f);     // listed without a value: takes its default
    restoreFromText (p, documentWith ("TESSALINEK7v_PRESET", "version=\"2.1.0\"",
                                      "<PARAM id=\"Zebra\" value=\"3.0\"/>"
                                      "<PARAM id=\"Lows\" value=\"2.0\"/>"
                                      "<PARAM id=\"Presence\"/>"));

    EXPECT_EQ (rawValue (p, "Drive"), 10.0f);
    EXPECT_EQ (rawValue (p, "Lows"), 2.0f);
    EXPECT_EQ (rawValue (p, "Presence"), -1.0f);
    EXPECT_EQ (rawValue (p, "Density"), 50.0f);

    const auto& state = p.apvts.state;
    // 21 children: the document's three, including the unknown "Zebra", plus the 18 parameters it
    // did not name (20 minus Lows and Presence).
    ASSERT_EQ (state.getNumChildren(), 21);
    EXPECT_EQ (state.getChild (0)["id"].toString(), "Zebra");
    EXPECT_EQ (state.getChild (1)["id"].toString(), "Lows");
    EXPECT_EQ (state.getChild (2)["id"].toString(), "Presence");
    // Added children follow the document's, in ascending id order.
    EXPECT_EQ (state.getChild (3)["id"].toString(), "60 second Window");
    EXPECT_EQ (state.getChild (20)["id"].toString(), "True Peak dBFS");

    const auto text = stateText (p);
    EXPECT_TRUE (text.contains ("<PARAM id=\"Zebra\" value=\"3.0\"/><PARAM id=\"Lows\" value=\"2.0\"/>"
                                "<PARAM id=\"Presence\" value=\"-1.0\"/>"));
    // Drive is absent from the document, yet it is written with its kept value of 10, not its
    // default.
    EXPECT_TRUE (text.contains ("<PARAM id=\"Drive\" value=\"10.0\"/>"));

    // Written and read again, nothing moves.
    TessalineK7vAudioProcessor second;
    restoreFromText (second, text);
    // A second restore of the saved text must give the same text back, unknown child and order
    // included.
    EXPECT_EQ (stateText (second), text);
}

TEST (StateDocument, AddMissingParametersStatesAValueForEveryParameter)
{
    TessalineK7vAudioProcessor p;
    setParameter (p, "Drive", 10.0f);

    // "Highs" is a PARAM with a value, "Presence" is a child of another type, and "Zebra" is an id
    // no parameter has.
    juce::ValueTree incoming (stateIds::presetType);
    incoming.appendChild (juce::ValueTree ("PARAM").setProperty ("id", "Highs", nullptr).setProperty ("value", 3.0, nullptr), nullptr);
    incoming.appendChild (juce::ValueTree ("OTHER").setProperty ("id", "Presence", nullptr), nullptr);
    incoming.appendChild (juce::ValueTree ("PARAM").setProperty ("id", "Zebra", nullptr), nullptr);

    addMissingParameters (incoming, p.apvts);

    // The parameter tree binds a child by its id whatever its type, so "Presence" counts as
    // named; it gets the default it is about to take. Nothing is added for "Zebra".
    ASSERT_EQ (incoming.getNumChildren(), 3 + 18);
    EXPECT_EQ ((double) incoming.getChild (0)["value"], 3.0);
    EXPECT_EQ ((double) incoming.getChild (1)["value"], -1.0);
    // addMissingParameters leaves existing children untouched, so "Zebra" stays without a value.
    EXPECT_FALSE (incoming.getChild (2).hasProperty ("value"));

    juce::StringArray added;
    for (int i = 3; i < incoming.getNumChildren(); ++i)
    {
        EXPECT_TRUE (incoming.getChild (i).hasType ("PARAM"));
        EXPECT_TRUE (incoming.getChild (i).hasProperty ("value"));
        added.add (incoming.getChild (i)["id"].toString());
    }

    auto sorted = added;
    // sort(false) sorts case-sensitively, the same ascending order the default document shows.
    sorted.sort (false);
    EXPECT_EQ (added, sorted);
    EXPECT_EQ (added[0], "60 second Window");
    // A parameter that is added takes its current value (Drive was set to 10), not its table
    // default.
    EXPECT_EQ ((double) incoming.getChildWithProperty ("id", "Drive")["value"], 10.0);
    EXPECT_FALSE (added.contains ("Highs"));
    EXPECT_FALSE (added.contains ("Presence"));
}

TEST (StateDocument, WithTypeRenamesOnlyWhenTheTypeDiffers)
{
    juce::ValueTree exact (stateIds::presetType);
    // ValueTree equality compares identity, so a tree whose type already matches is returned as
    // the same object, not as a renamed copy.
    EXPECT_EQ (withType (exact, stateIds::presetType), exact);

    juce::ValueTree lower ("tessalinek7v_preset");
    lower.setProperty ("version", "2.1.0", nullptr);
    lower.appendChild (juce::ValueTree ("PARAM").setProperty ("id", "Drive", nullptr), nullptr);

    // When the case differs, the copy under the canonical type keeps the original's properties and
    // its child.
    const auto renamed = withType (lower, stateIds::presetType);
    EXPECT_EQ (renamed.getType(), stateIds::presetType);
    EXPECT_EQ (renamed["version"].toString(), "2.1.0");
    EXPECT_EQ (renamed.getNumChildren(), 1);
}

TEST (ProcessorState, UnknownParametersAreNotCarriedIntoTheNextRestore)
{
    TessalineK7vAudioProcessor p;
    // The first restore leaves an unknown "Zebra" child. The second restore's document lacks it,
    // so it must not survive.
    restoreFromText (p, documentWith ("TESSALINEK7v_PRESET", "version=\"2.1.0\"", "<PARAM id=\"Zebra\" value=\"3.0\"/>"));
    restoreFromText (p, documentWith ("TESSALINEK7v_PRESET", "version=\"2.1.0\"", "<PARAM id=\"Drive\" value=\"5.0\"/>"));

    EXPECT_FALSE (stateText (p).contains ("Zebra"));
    // Only the twenty parameter children remain after the second restore.
    EXPECT_EQ (p.apvts.state.getNumChildren(), 20);
}

namespace
{
/** Counts the state tree's listener calls made on threads other than the message thread. */
struct ForeignThreadCalls : public juce::ValueTree::Listener
{
    // Listens from construction until destruction, so the watched tree must outlive this object.
    explicit ForeignThreadCalls (juce::ValueTree& treeToWatch) : tree (treeToWatch) { tree.addListener (this); }
    ~ForeignThreadCalls() override { tree.removeListener (this); }

    void count()
    {
        // Only calls arriving off the message thread are counted, since those are what the tests
        // forbid.
        if (! juce::MessageManager::existsAndIsCurrentThread())
            ++calls;
    }

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { count(); }
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override { count(); }
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override { count(); }
    void valueTreeRedirected (juce::ValueTree&) override { count(); }

    juce::ValueTree& tree;
    // Atomic because the listener can fire on a worker thread while the test thread reads the
    // count.
    std::atomic<int> calls { 0 };
};

/** The document as the parameter tree's own copy gives it, in the host state's wrapper. */
juce::String documentOfCopyState (TessalineK7vAudioProcessor& processor)
{
    // copyState flushes pending parameter values into the live tree before copying it. Callers
    // that also save must save first.
    return processor.apvts.copyState().createXml()->toString (juce::XmlElement::TextFormat().singleLine());
}

// Decodes the host block back to XML and reserialises it on one line, so it compares as text with
// documentOfCopyState.
juce::String savedDocument (TessalineK7vAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize())
        ->toString (juce::XmlElement::TextFormat().singleLine());
}
} // namespace

TEST (ProcessorState, SaveOnAnotherThreadNeitherWritesTheTreeNorCallsItsListeners)
{
    // Hosts save from worker threads while the message thread uses the tree (the editor adds and
    // removes its listeners there): a save that flushed values into it raced with the editor.
    TessalineK7vAudioProcessor p;
    // Attached before the worker starts, so any listener call the save triggers off the message
    // thread is counted.
    ForeignThreadCalls watcher (p.apvts.state);
    juce::String saved;

    std::thread host ([&]
    {
        setParameter (p, "Presence", 2.0f);
        setParameter (p, "Mono Bass", 1.0f);
        saved = stateText (p);
    });
    host.join();

    // The worker's parameter changes and save must make no tree listener call off the message
    // thread.
    EXPECT_EQ (watcher.calls.load(), 0);
    // The live tree still holds the default text for Presence, while the save below already
    // carries 2.0.
    EXPECT_EQ (p.apvts.state.getChildWithProperty ("id", "Presence")["value"].toString(), "-1.0"); // not flushed yet
    EXPECT_TRUE (saved.contains ("<PARAM id=\"Presence\" value=\"2.0\"/>"));
    EXPECT_TRUE (saved.contains ("<PARAM id=\"Mono Bass\" value=\"1.0\"/>"));
}

TEST (ProcessorState, SavedDocumentIsTheOneTheParameterTreesOwnCopyGives)
{
    // Whatever happened to the state, the save writes exactly what the tree's own flushed copy
    // holds: the same properties, children, order and value texts.
    struct Case
    {
        const char* name;
        std::function<void (TessalineK7vAudioProcessor&)> apply;
    };

    // Cases: untouched, moved parameters, a value moved and moved back before any flush, and
    // changed view properties. Also a restore with integer value texts, unknown and foreign
    // children, a repeated id and missing values, and a loaded factory preset.
    const Case cases[] {
        { "fresh", [] (TessalineK7vAudioProcessor&) {} },
        { "parameters moved", [] (TessalineK7vAudioProcessor& p)
          {
              setParameter (p, "Drive", 12.5f);
              setParameter (p, "Master Out", -7.3f);
              setParameter (p, "CODEC", 2.0f);
          } },
        { "moved and back before a flush", [] (TessalineK7vAudioProcessor& p)
          {
              setParameter (p, "Drive", 12.5f);
              setParameter (p, "Drive", 25.0f);
          } },
        { "view properties", [] (TessalineK7vAudioProcessor& p)
          {
              p.setBypass (true);
              p.setLevelsToggle (true, 0);
              p.apvts.state.setProperty (stateIds::sizeRatio, 1.25, nullptr);
              p.apvts.state.setProperty (stateIds::selectedTab, 2, nullptr);
          } },
        { "restored with value texts, strangers, a repeated id and gaps", [] (TessalineK7vAudioProcessor& p)
          {
              restoreFromText (p, documentWith ("TESSALINEK7v_PRESET", "currentPreset=\"Mine\" extra=\"kept\"",
                                                "<PARAM id=\"Zebra\" value=\"3\"/>"
                                                "<PARAM id=\"Lows\" value=\"2\"/>"
                                                "<OTHER id=\"Highs\" value=\"1.5\"/>"
                                                "<PARAM id=\"Drive\" value=\"5\"/>"
                                                "<PARAM id=\"Drive\" value=\"7\"/>"
                                                "<PARAM id=\"Presence\"/>"));
              setParameter (p, "Highs", -2.0f);
          } },
        { "factory preset", [] (TessalineK7vAudioProcessor& p) { p.getPresetManager().loadFactoryPreset ("default_-16LUFS"); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TessalineK7vAudioProcessor p;
        c.apply (p);

        const auto saved = savedDocument (p); // first: the copy below writes into the tree
        EXPECT_EQ (saved, documentOfCopyState (p));
        // A second save after the copy must equal the first; the flush the copy made does not
        // change what is saved.
        EXPECT_EQ (savedDocument (p), saved);
    }
}

namespace
{
/** Counts every call of the preset manager's listener. */
struct PresetListenerCalls : public PresetManager::Listener
{
    // Any call of any of the three callbacks counts, so a non-zero total means some preset
    // notification happened.
    void aboutToLoadPreset() override { ++calls; }
    void presetStateReplaced() override { ++calls; }
    void currentPresetChanged (const juce::String&) override { ++calls; }

    int calls = 0;
};

void restoreOnAnotherThread (TessalineK7vAudioProcessor& p, const juce::String& text)
{
    // join waits for the restore to finish on the worker; anything it posts to the message thread
    // is still pending when this returns.
    std::thread host ([&] { restoreFromText (p, text); });
    host.join();
}
} // namespace

TEST (ProcessorState, RestoreOnAnotherThreadIsCompleteForTheHostAndLeavesTheTreeToTheMessageThread)
{
    // The editor and the preset manager use the live tree on the message thread: a restore on a
    // worker sets the parameters and what a save gives at once, and the tree follows later.
    const auto restoredText = [] {
        // The source processor changes two parameters, the bypass and two view properties, so the
        // restored text differs from a fresh one in each kind of entry.
        TessalineK7vAudioProcessor source;
        setParameter (source, "Drive", 7.0f);
        setParameter (source, "Presence", 2.0f);
        source.setBypass (true);
        source.apvts.state.setProperty (stateIds::currentPreset, "Mine", nullptr);
        source.apvts.state.setProperty (stateIds::selectedTab, 2, nullptr);
        return stateText (source);
    }();

    TessalineK7vAudioProcessor p;
    // The fresh processor's saved text is kept for the superseding restore at the end.
    const auto before = stateText (p);
    ForeignThreadCalls watcher (p.apvts.state);
    PresetListenerCalls presetCalls;
    p.getPresetManager().addListener (&presetCalls);

    juce::String savedOnTheWorker;
    std::thread host ([&]
    {
        restoreFromText (p, restoredText);
        savedOnTheWorker = stateText (p);
    });
    host.join();

    // Right after the worker's restore, parameters, bypass, engine input and saved text are all
    // current. Only the live tree, checked on currentPreset, is still unchanged.
    EXPECT_EQ (watcher.calls.load(), 0);
    EXPECT_EQ (rawValue (p, "Drive"), 7.0f);
    EXPECT_EQ (rawValue (p, "Presence"), 2.0f);
    EXPECT_TRUE (p.isBypassed());
    EXPECT_EQ (ProcessorTestAccess::engineInputs (p).driveGain.load(), (double) juce::Decibels::decibelsToGain (7.0f));
    EXPECT_EQ (savedOnTheWorker, restoredText);
    EXPECT_EQ (stateText (p), restoredText);
    EXPECT_EQ (p.apvts.state[stateIds::currentPreset].toString(), "default_-16LUFS") << "the live tree moved off the message thread";

    // Host automation after the restore counts once the tree has followed.
    setParameter (p, "Highs", -2.0f);
    deliverPendingMessages();

    EXPECT_EQ (p.apvts.state[stateIds::currentPreset].toString(), "Mine");
    EXPECT_EQ (p.getPresetManager().getCurrentPreset(), "Mine");
    EXPECT_EQ ((int) p.apvts.state[stateIds::selectedTab], 2);
    EXPECT_TRUE (stateText (p).contains ("<PARAM id=\"Highs\" value=\"-2.0\"/>"));
    // Once the tree has followed, the save again equals the tree's own flushed copy.
    EXPECT_EQ (savedDocument (p), documentOfCopyState (p));
    EXPECT_EQ (presetCalls.calls, 0) << "a restore calls no preset listener";

    // A restore on the message thread supersedes one still waiting for it.
    restoreOnAnotherThread (p, restoredText);
    restoreFromText (p, before);
    deliverPendingMessages();
    EXPECT_EQ (stateText (p), before);
    EXPECT_FALSE (p.isBypassed());
    EXPECT_EQ (p.getPresetManager().getCurrentPreset(), "default_-16LUFS");

    p.getPresetManager().removeListener (&presetCalls);
}

TEST (ProcessorState, RestoreOnAnotherThreadGivesTheDocumentARestoreOnTheMessageThreadGives)
{
    // Value texts, strangers, repeated ids, a child without a value and missing parameters and
    // properties: both ways of restoring make the same document of them, before and after the
    // message thread has followed.
    const auto text = documentWith ("tessalinek7v_preset", "currentPreset=\"Mine\" extra=\"kept\"",
                                    "<PARAM id=\"Zebra\" value=\"3\"/>"
                                    "<PARAM id=\"Lows\" value=\"2\"/>"
                                    "<OTHER id=\"Highs\" value=\"1.5\"/>"
                                    "<PARAM id=\"Drive\" value=\"5\"/>"
                                    "<PARAM id=\"Drive\" value=\"7\"/>"
                                    "<PARAM id=\"Presence\"/>"
                                    "<PARAM id=\"Density\" value=\"nan\"/>");

    // Both processors start with Density at 70, so how the "nan" text is handled shows the same
    // way in each.
    const auto prepare = [] (TessalineK7vAudioProcessor& p) { setParameter (p, "Density", 70.0f); };

    TessalineK7vAudioProcessor here;
    prepare (here);
    restoreFromText (here, text);

    TessalineK7vAudioProcessor there;
    prepare (there);
    restoreOnAnotherThread (there, text);

    // The saves are compared once before the message thread follows and again after it has.
    EXPECT_EQ (savedDocument (there), savedDocument (here));

    for (const auto* id : { "Drive", "Lows", "Highs", "Presence", "Density", "Master Out" })
        EXPECT_EQ (rawValue (there, id), rawValue (here, id)) << id;

    deliverPendingMessages();
    EXPECT_EQ (savedDocument (there), savedDocument (here));
    // After delivery, the flushed copies of the two live trees must also be identical.
    EXPECT_EQ (documentOfCopyState (there), documentOfCopyState (here));
}
