/*
 * Checks the preset manager's factory presets against a table of seventeen expected rows. Each row
 * gives the first eleven of the sixteen listed parameter values, and `expectedValue` adds the five
 * values every row shares. Each test builds its own `PresetFixture` and moves parameters and view
 * properties away from their expected results. It then loads, reloads or fails to load a preset
 * and compares parameter values, tree properties, tree children and the listener's recorded calls.
 */
#include <array>

#include "presets/PresetTestSupport.h"

namespace tessaline::test
{
namespace
{
// The order matters: `expectedValue` maps indices 0 to 10 to a row's values and 11 to 15 (AES
// Loudness Mode through Mono Bass) to the shared tail.
const juce::StringArray listedIds {
    "Tessaline Bass", "Density", "Detail", "Drive", "Freeze Gate Threshold", "Gate to Zero", "Highs", "Lows",
    "LUFS Drive", "60 second Window", "LUFS Target", "AES Loudness Mode", "Master Out", "True Peak dBFS",
    "CODEC", "Mono Bass",
};

// Parameters no factory preset sets; the tests give them values and expect those to survive a
// load.
const juce::StringArray unlistedIds { "Brilliance", "Presence", "ITU Compliance", "Bass Tightness" };

struct FactoryRow
{
    const char* name;
    std::array<float, 11> values; // the first eleven of listedIds; the other five are 0, 0, -1, 0, 0
};

const FactoryRow factoryRows[] {
    { "default_-16LUFS",          { 0, 50, 33, 25, -55, 1, 0, 0, 0, 0, -16 } },
    { "Heavy_-10LUFS",            { 0, 77, 40, 25, -55, 1, 0.5f, 2, 0, 0, -10 } },
    { "Heavy_-16LUFS",            { 0, 77, 40, 25, -55, 1, 0.5f, 2, 0, 0, -16 } },
    { "Hi_Energy_-10LUFS",        { 1, 80, 76, 25, -55, 1, -0.5f, 2, 0, 1, -10 } },
    { "Hi_Energy_-16LUFS",        { 1, 80, 76, 25, -55, 1, -0.5f, 2, 0, 1, -16 } },
    { "Light_-10LUFS",            { 0, 18, 8, 21.5f, -60, 1, -1, 0, -1, 0, -10 } },
    { "Light_-16LUFS",            { 0, 18, 8, 21.5f, -60, 1, -1, 0, -1, 0, -16 } },
    { "Low_-10LUFS",              { 0, 30, 33, 25, -55, 1, 0, 0, -5, 0, -10 } },
    { "Low_-16LUFS",              { 0, 30, 33, 25, -55, 1, 0, 0, -5, 0, -16 } },
    { "Medium_-10LUFS",           { 0, 50, 10, 20, -55, 1, -1, 0.5f, 0, 0, -10 } },
    { "Medium_-16LUFS",           { 0, 50, 10, 20, -55, 1, -1, 0.5f, 0, 0, -16 } },
    { "QZ_Smooth_-10LUFS",        { 1, 20, 50, 22.5f, -53, 0, 0, 0, 0, 1, -10 } },
    { "QZ_Smooth_-16LUFS",        { 1, 20, 50, 22.5f, -53, 0, 0, 0, 0, 1, -16 } },
    { "TalkShow_Hot_-10LUFS",     { 0, 80, 38, 27, -53, 1, 0, 0.5f, 0, 0, -10 } },
    { "TalkShow_Hot_-16LUFS",     { 0, 80, 38, 27, -53, 1, 0, 0.5f, 0, 0, -16 } },
    { "TalkShow_Natural_-10LUFS", { 0, 41, 51, 21, -53, 1, -1.5f, 0, 0, 1, -10 } },
    { "TalkShow_Natural_-16LUFS", { 0, 41, 51, 21, -53, 1, -1.5f, 0, 0, 1, -16 } },
};

// listedIndex must be 0 to 15. For example, index 13 ("True Peak dBFS") gives common[2], which is
// -1.
float expectedValue (const FactoryRow& row, int listedIndex)
{
    constexpr std::array<float, 5> common { 0, 0, -1, 0, 0 };
    return listedIndex < 11 ? row.values[(size_t) listedIndex] : common[(size_t) (listedIndex - 11)];
}

// These give the real values at the two ends of a parameter's normalised range. The id must exist,
// because the looked-up parameter is dereferenced without a check.
float rangeStart (PresetFixture& f, const juce::String& id) { return f.processor.apvts.getParameter (id)->convertFrom0to1 (0.0f); }
float rangeEnd (PresetFixture& f, const juce::String& id) { return f.processor.apvts.getParameter (id)->convertFrom0to1 (1.0f); }

// The test expects these view properties to come back unchanged after a load, so a load that
// rewrote the view would show.
void setUnusualView (juce::ValueTree state)
{
    state.setProperty (stateIds::sizeRatio, 1.25, nullptr);
    state.setProperty (stateIds::selectedTab, 2, nullptr);
    state.setProperty (stateIds::bypassToggle, true, nullptr);
    state.setProperty (stateIds::levelsToggleA, true, nullptr);
    state.setProperty (stateIds::levelsToggleB, false, nullptr);
}
} // namespace

TEST (FactoryPresets, NamesComeInMenuOrder)
{
    PresetFixture f;

    const juce::StringArray expected {
        "default_-16LUFS", "Heavy_-10LUFS", "Heavy_-16LUFS", "Hi_Energy_-10LUFS", "Hi_Energy_-16LUFS",
        "Light_-10LUFS", "Light_-16LUFS", "Low_-10LUFS", "Low_-16LUFS", "Medium_-10LUFS", "Medium_-16LUFS",
        "QZ_Smooth_-10LUFS", "QZ_Smooth_-16LUFS", "TalkShow_Hot_-10LUFS", "TalkShow_Hot_-16LUFS",
        "TalkShow_Natural_-10LUFS", "TalkShow_Natural_-16LUFS",
    };

    // The default comes first, then the others by name, with each -10LUFS before its -16LUFS.
    EXPECT_EQ (f.manager.getFactoryPresetNames(), expected);
}

TEST (FactoryPresets, EachSetsItsSixteenValuesAndKeepsEverythingElse)
{
    // Paired by index with `unlistedIds`: Brilliance 2.5, Presence -2.5, ITU Compliance 37, Bass
    // Tightness 81.
    const std::array<float, 4> unlistedValues { 2.5f, -2.5f, 37.0f, 81.0f };

    for (const auto& row : factoryRows)
    {
        SCOPED_TRACE (row.name);
        PresetFixture f;

        // Start every listed parameter away from its target, so a value left untouched shows.
        for (int i = 0; i < listedIds.size(); ++i)
        {
            const auto& id = listedIds[i];
            const auto target = expectedValue (row, i);
            // Taking the range end whenever the target is the range start means the start value
            // always differs from the target, unless a range's two ends are equal.
            f.set (id, target == rangeStart (f, id) ? rangeEnd (f, id) : rangeStart (f, id));
        }

        for (int i = 0; i < unlistedIds.size(); ++i)
            f.set (unlistedIds[i], unlistedValues[(size_t) i]);

        setUnusualView (f.processor.apvts.state);
        // This drops the calls made by the setup, so the comparison below sees only what the load
        // reported.
        f.listener.calls.clear();

        f.manager.loadFactoryPreset (row.name);

        for (int i = 0; i < listedIds.size(); ++i)
            EXPECT_FLOAT_EQ (f.value (listedIds[i]), expectedValue (row, i)) << listedIds[i];

        for (int i = 0; i < unlistedIds.size(); ++i)
            EXPECT_FLOAT_EQ (f.value (unlistedIds[i]), unlistedValues[(size_t) i]) << unlistedIds[i];

        EXPECT_EQ ((double) f.property (stateIds::sizeRatio), 1.25);
        EXPECT_EQ ((int) f.property (stateIds::selectedTab), 2);
        EXPECT_TRUE ((bool) f.property (stateIds::bypassToggle));
        EXPECT_TRUE ((bool) f.property (stateIds::levelsToggleA));
        EXPECT_FALSE ((bool) f.property (stateIds::levelsToggleB));

        EXPECT_EQ (f.property (stateIds::currentPreset).toString(), row.name);
        EXPECT_EQ (f.manager.getCurrentPreset(), row.name);
        EXPECT_TRUE (f.manager.isCurrentPresetDefault());
        EXPECT_EQ (f.property (stateIds::version).toString(), "0.5.39");

        // The load must notify in exactly this order, ending with the loaded preset's name.
        const std::vector<std::string> expectedCalls { "about", "replaced", std::string ("changed:") + row.name };
        EXPECT_EQ (f.listener.calls, expectedCalls);

        // The four it does not list are now stated in the tree with the values they kept,
        // after the sixteen and in id order, so a later save carries them.
        const auto state = f.processor.apvts.copyState();
        // Sixteen children for the listed parameters plus four for the unlisted ones.
        ASSERT_EQ (state.getNumChildren(), 20);

        const juce::StringArray appendedOrder { "Bass Tightness", "Brilliance", "ITU Compliance", "Presence" };

        for (int i = 0; i < 4; ++i)
        {
            // The appended children sit at indices 16 to 19. Each value must equal the parameter's
            // current value, which the checks above already tied to `unlistedValues`.
            const auto child = state.getChild (16 + i);
            EXPECT_EQ (child.getProperty ("id").toString(), appendedOrder[i]);
            EXPECT_FLOAT_EQ ((float) child.getProperty ("value"), f.value (appendedOrder[i]));
        }
    }
}

TEST (FactoryPresets, DefaultPresetChangesNothingOnAFreshInstance)
{
    PresetFixture f;
    std::vector<float> before;

    // These are normalised values, compared exactly afterwards, so the default preset's values
    // must match a fresh instance's defaults.
    for (auto* parameter : f.processor.getParameters())
        before.push_back (parameter->getValue());

    f.manager.loadFactoryPreset ("default_-16LUFS");

    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ (f.processor.getParameters()[(int) i]->getValue(), before[i]) << i;
}

TEST (FactoryPresets, UnknownOrWronglyCasedNameChangesNothing)
{
    PresetFixture f;
    f.set ("Drive", 3.0f);
    const auto before = f.stateText();

    // These names differ from a real one only by case or a trailing space, or are empty or
    // unknown. Each must leave the state text, captured after Drive was set to 3, and the listener
    // calls untouched.
    for (const auto* name : { "heavy_-10LUFS", "Heavy_-10lufs", "HEAVY_-10LUFS", "Heavy_-10LUFS ", "", "Nope" })
    {
        SCOPED_TRACE (name);
        f.manager.loadFactoryPreset (name);
        EXPECT_EQ (f.stateText(), before);
        EXPECT_TRUE (f.listener.calls.empty());
    }
}

TEST (FactoryPresets, ReloadAfterAFactoryLoadReloadsTheText)
{
    PresetFixture f;
    f.manager.loadFactoryPreset ("QZ_Smooth_-10LUFS");
    f.set ("Drive", 3.0f);
    f.set ("Density", 99.0f);
    f.listener.calls.clear();

    f.manager.reloadCurrentPreset();

    // These are QZ_Smooth_-10LUFS's Drive (index 3) and Density (index 1) values. The reload must
    // undo the edits and report the same three calls a load does.
    EXPECT_FLOAT_EQ (f.value ("Drive"), 22.5f);
    EXPECT_FLOAT_EQ (f.value ("Density"), 20.0f);
    EXPECT_EQ (f.listener.calls.size(), 3u);
}
} // namespace tessaline::test
