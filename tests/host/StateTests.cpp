// The state a host saves and gives back: its document form and restores into other instances.

#include "host/PluginHost.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace tessaline::host
{
namespace
{
    // The product's 20 parameters in host order, which is also each parameter's "id" in the state
    // document.
    const char* const productParameterNames[] {
        "Drive", "Freeze Gate Threshold", "Density", "Detail", "Lows", "Highs", "Tessaline Bass", "Gate to Zero",
        "LUFS Target", "LUFS Drive", "AES Loudness Mode", "60 second Window", "True Peak dBFS", "Master Out",
        "CODEC", "Mono Bass", "Brilliance", "Presence", "ITU Compliance", "Bass Tightness",
    };

    // The root attributes of the state document in the order it writes them.
    const char* const statePropertyNames[] {
        "version", "currentPreset", "currentPresetDirectory", "isDefaultPreset", "sizeRatio",
        "selectedTab", "bypassToggle", "levelsToggleA", "levelsToggleB",
    };

    /** PARAM id -> value text of a state document. */
    std::map<juce::String, juce::String> parameterValuesOf (const juce::XmlElement& root)
    {
        // A repeated id keeps the value of the last PARAM with that id.
        std::map<juce::String, juce::String> values;

        for (auto* child : root.getChildWithTagNameIterator ("PARAM"))
            values[child->getStringAttribute ("id")] = child->getStringAttribute ("value");

        return values;
    }

    // Returns nullptr for text that is not well-formed XML, which the callers assert against.
    std::unique_ptr<juce::XmlElement> parse (const juce::String& document)
    {
        return juce::parseXML (document);
    }
} // namespace

// Pins the exact byte form of the saved document, because hosts store and compare it as it is.
TEST (HostState, FreshStateIsTheSingleLineDocument)
{
    PluginHost host;
    ASSERT_TRUE (host.isLoaded()) << host.getLoadError();

    const auto document = host.savedDocument();
    ASSERT_TRUE (document.isNotEmpty()) << "the saved state is not the framework's XML state block";

    // Header, one space, the root start tag with the nine properties in their order of creation.
    const juce::String expectedStart ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <TESSALINEK7v_PRESET"
                                      " version=\"2.1.0\" currentPreset=\"default_-16LUFS\" currentPresetDirectory=\"\""
                                      " isDefaultPreset=\"1\" sizeRatio=\"1.0\" selectedTab=\"0\" bypassToggle=\"0\""
                                      " levelsToggleA=\"0\" levelsToggleB=\"1\"><PARAM id=\"");
    // A prefix check that includes the opening of the first PARAM, so the header, the single space
    // and the attribute order are all fixed.
    EXPECT_TRUE (document.startsWith (expectedStart)) << document;
    EXPECT_TRUE (document.endsWith ("</TESSALINEK7v_PRESET>")) << "no line break after the end tag";
    EXPECT_FALSE (document.containsAnyOf ("\r\n")) << "the host-state form has no line breaks";
    EXPECT_FALSE (document.contains ("> <PARAM") || document.contains ("/> <")) << "no whitespace between elements";

    const auto root = parse (document);
    ASSERT_NE (root, nullptr);
    // Exactly nine attributes, each checked by name and position below.
    ASSERT_EQ (root->getNumAttributes(), (int) std::size (statePropertyNames));

    for (int i = 0; i < root->getNumAttributes(); ++i)
        EXPECT_EQ (root->getAttributeName (i), juce::String (statePropertyNames[i]));

    // One PARAM child per parameter, "id" then "value", in ascending code-point order of the ids.
    juce::StringArray expectedIds (productParameterNames, (int) std::size (productParameterNames));
    // A case-sensitive sort: "LUFS Target" comes before "Lows" because 'U' precedes 'o', whereas a
    // case-blind sort would put "Lows" first.
    expectedIds.sort (false);
    ASSERT_EQ (root->getNumChildElements(), expectedIds.size());

    for (int i = 0; i < expectedIds.size(); ++i)
    {
        const auto* child = root->getChildElement (i);
        ASSERT_TRUE (child->hasTagName ("PARAM"));
        EXPECT_EQ (child->getStringAttribute ("id"), expectedIds[i]) << "child " << i;
        // Exactly two attributes, in the order id, value.
        EXPECT_EQ (child->getNumAttributes(), 2);
        EXPECT_EQ (child->getAttributeName (0), "id");
        EXPECT_EQ (child->getAttributeName (1), "value");
    }

    // Values are in the parameters' own units.
    const auto values = parameterValuesOf (*root);
    // A sample of the defaults in own units; switches are stored as 0 or 1, not as "Off" or "On".
    const std::pair<const char*, double> defaults[] {
        { "Drive", 25.0 }, { "Freeze Gate Threshold", -55.0 }, { "Gate to Zero", 1.0 }, { "Tessaline Bass", 0.0 },
        { "LUFS Target", -16.0 }, { "True Peak dBFS", -1.0 }, { "Presence", -1.0 }, { "ITU Compliance", 100.0 },
        { "Bass Tightness", 14.0 }, { "CODEC", 0.0 },
    };

    // at() throws if an id is missing, which gtest reports as a failure of this test.
    for (const auto& [id, value] : defaults)
        EXPECT_NEAR (values.at (id).getDoubleValue(), value, 1.0e-5) << id;
}

TEST (HostState, RoundTripIntoAFreshInstance)
{
    // One host-side change, with the text the host should show and the number the document should
    // store.
    struct Change
    {
        const char* name;
        float normalised;
        const char* text;   // as the host shows it
        double ownUnits;    // as the state document holds it
    };

    // Normalised values come from each range: LUFS Target -25 + 18 × 2/18 = -23; Presence -3 + 6 ×
    // 5/6 = 2; Bass Tightness 100 × 0.6 = 60.
    const Change changes[] {
        { "Drive", 12.5f / 35.0f, "12.5", 12.5 },
        { "Tessaline Bass", 1.0f, "On", 1.0 },
        { "Gate to Zero", 0.0f, "Off", 0.0 },
        { "LUFS Target", 2.0f / 18.0f, "-23.0", -23.0 },
        { "CODEC", 2.0f / 3.0f, "2", 2.0 },
        { "Presence", 5.0f / 6.0f, "2.0", 2.0 },
        { "Bass Tightness", 0.6f, "60", 60.0 },
    };

    PluginHost source;
    ASSERT_TRUE (source.isLoaded()) << source.getLoadError();
    // run requires prepare, and the run below is what makes the processor take the changes.
    ASSERT_TRUE (source.prepare (48000.0, 512));

    for (const auto& change : changes)
        source.setParameter (change.name, change.normalised);

    // The processor takes automation with the next block; a host saves right after.
    source.run (makeNoise (2, 512, 0.1f, 5), { 512 });
    const auto saved = source.saveState();

    // Unwraps all three layers by hand, so the check reads the very bytes a host would store.
    const auto sourceDocument = parse (documentTextOf (componentStateOf (saved)));
    ASSERT_NE (sourceDocument, nullptr);
    const auto sourceValues = parameterValuesOf (*sourceDocument);

    for (const auto& change : changes)
        EXPECT_NEAR (sourceValues.at (change.name).getDoubleValue(), change.ownUnits, 1.0e-5)
            << change.name << " did not reach the saved state";

    PluginHost restored;
    ASSERT_TRUE (restored.isLoaded()) << restored.getLoadError();
    // Restored without being prepared, as a host can do when it loads a session.
    restored.restoreState (saved);

    ASSERT_EQ (restored.parameters().size(), source.parameters().size());

    // Compares every host parameter, Bypass included, by normalised value and by shown text.
    for (int i = 0; i < source.parameters().size(); ++i)
    {
        auto* expected = source.parameters()[i];
        auto* actual = restored.parameters()[i];
        EXPECT_NEAR (actual->getValue(), expected->getValue(), 1.0e-6) << expected->getName (64);
        EXPECT_EQ (actual->getCurrentValueAsText(), expected->getCurrentValueAsText()) << expected->getName (64);
    }

    for (const auto& change : changes)
        EXPECT_EQ (restored.findParameter (change.name)->getCurrentValueAsText(), juce::String (change.text)) << change.name;

    // The restored processor plays with those values and saves them again unchanged.
    ASSERT_TRUE (restored.prepare (48000.0, 512));
    // Plays one block so any value the processor adjusts while running would show up in the second
    // save.
    restored.run (makeNoise (2, 512, 0.1f, 6), { 512 });
    const auto resaved = parse (restored.savedDocument());
    ASSERT_NE (resaved, nullptr);

    const auto resavedValues = parameterValuesOf (*resaved);
    // The same number of PARAM ids, so the loop's at() calls also prove that no id went missing.
    ASSERT_EQ (resavedValues.size(), sourceValues.size());

    for (const auto& [id, value] : sourceValues)
        EXPECT_NEAR (resavedValues.at (id).getDoubleValue(), value.getDoubleValue(), 1.0e-5) << id;
}

//==============================================================================
struct RestoreCase
{
    // Doubles as the test name through the generator below, so each label must be unique and
    // alphanumeric.
    const char* label;
    bool accepted;                                          // "Drive" takes the document's 10.0
    std::function<juce::MemoryBlock (const juce::String&)> makeComponentState; // from the edited default document
};

// Names the case in failure messages instead of dumping its bytes.
void PrintTo (const RestoreCase& testCase, std::ostream* os)
{
    *os << testCase.label;
}

// Parameterised by RestoreCase, so each way of building a component state runs in a fresh
// PluginHost.
class HostStateRestore : public ::testing::TestWithParam<RestoreCase>
{
};

TEST_P (HostStateRestore, TakesOnlyTheProductsDocumentAndKeepsAllProperties)
{
    const auto& restoreCase = GetParam();

    PluginHost host;
    ASSERT_TRUE (host.isLoaded()) << host.getLoadError();

    auto document = host.savedDocument();
    // Guards the replace below: without the exact default text the replace would change nothing
    // and the accepted cases would pass for the wrong reason.
    ASSERT_TRUE (document.contains ("<PARAM id=\"Drive\" value=\"25.0\"/>")) << document;
    document = document.replace ("<PARAM id=\"Drive\" value=\"25.0\"/>", "<PARAM id=\"Drive\" value=\"10.0\"/>");

    // Only the component state varies between cases; the host wrapper around it is always
    // well-formed.
    host.restoreState (hostStateWith (restoreCase.makeComponentState (document)));

    // Accepted cases move Drive to 10.0; rejected ones leave its default of 25.0.
    EXPECT_EQ (host.findParameter ("Drive")->getCurrentValueAsText(), restoreCase.accepted ? "10.0" : "25.0");
    EXPECT_EQ (host.findParameter ("Presence")->getCurrentValueAsText(), "-1.0") << "untouched by every case";

    // Whatever came in, the next saved state carries the product's document with all properties.
    const auto root = parse (host.savedDocument());
    // Rejected input must not leave the instance saving an empty or broken document.
    ASSERT_NE (root, nullptr);
    EXPECT_TRUE (root->hasTagName ("TESSALINEK7v_PRESET"));

    for (const auto* property : statePropertyNames)
        EXPECT_TRUE (root->hasAttribute (property)) << property;

    EXPECT_EQ (root->getStringAttribute ("version"), "2.1.0");
    EXPECT_EQ (root->getStringAttribute ("currentPreset"), "default_-16LUFS");
    // All 20 PARAM children are back, even after a restore that carried none or failed.
    EXPECT_EQ (parameterValuesOf (*root).size(), std::size (productParameterNames));
}

// Three cases the product must accept and four it must ignore, each built from the same edited
// document.
INSTANTIATE_TEST_SUITE_P (
    Cases, HostStateRestore,
    ::testing::Values (
        RestoreCase { "OwnDocument", true, [] (const juce::String& document)
                      { return componentStateWithDocument (document); } },
        RestoreCase { "RootTagInOtherLetterCase", true, [] (const juce::String& document)
                      { return componentStateWithDocument (document.replace ("TESSALINEK7v_PRESET", "TessalineK7V_Preset")); } },
        RestoreCase { "WithoutStateProperties", true, [] (const juce::String& document)
                      {
                          // Parses the instance's own document, so all of its PARAM children are
                          // kept.
                          auto root = juce::parseXML (document);
                          for (const auto* property : statePropertyNames)
                              root->removeAttribute (property);
                          // Written back in single-line form, as the host-state document is.
                          return componentStateWithDocument (root->toString (juce::XmlElement::TextFormat().singleLine()));
                      } },
        RestoreCase { "ForeignRootTag", false, [] (const juce::String& document)
                      { return componentStateWithDocument (document.replace ("TESSALINEK7v_PRESET", "OTHER_PRESET")); } },
        RestoreCase { "UnreadableXml", false, [] (const juce::String& document)
                      { return componentStateWithDocument (document.substring (0, document.length() / 2)); } },
        RestoreCase { "Garbage", false, [] (const juce::String&)
                      {
                          // 1000 bytes from a fixed seed, so every run tries the same garbage.
                          juce::MemoryBlock garbage (1000);
                          juce::Random random (7);
                          random.fillBitsRandomly (garbage.getData(), garbage.getSize());
                          return garbage;
                      } },
        RestoreCase { "Empty", false, [] (const juce::String&) { return juce::MemoryBlock(); } }),
    [] (const ::testing::TestParamInfo<RestoreCase>& testInfo) { return std::string (testInfo.param.label); });
} // namespace tessaline::host
