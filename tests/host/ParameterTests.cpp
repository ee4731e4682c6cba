// The parameter list as a host sees it through the VST3 interfaces.

#include "host/PluginHost.h"

#include <gtest/gtest.h>

namespace tessaline::host
{
namespace
{
    // One row of what a host must see for a parameter; the texts are compared as exact strings, so
    // a change to a step size or to decimal places in the product shows up here.
    struct ExpectedParameter
    {
        const char* name;
        // Chooses the branch in KindDefaultAndValueTexts: a switch must be discrete with two
        // steps, anything else continuous with the framework's default step count.
        bool isSwitch;
        float start, end;       // own units; a switch runs from 0 to 1
        float defaultValue;     // own units
        // Expected getText at normalised 0 and at normalised 1.
        const char* textAtStart;
        const char* textAtEnd;
        const char* defaultText;
        // Worked case for Lows: -6 + 0.7021 × 12 = 2.4252, shown as "2.4"; for Master Out: -20 +
        // 0.8172 × 20 = -3.656, shown as "-3.7".
        float between;          // a normalised value that lies between two steps
        const char* textBetween;
    };

    // Names in host order, the wrapper's host bypass last. Texts are the framework's defaults:
    // the value snapped to the parameter's step and shown with the step's decimal places.
    const ExpectedParameter expectedParameters[] {
        { "Drive",                 false,   0.0f, 35.0f,  25.0f,  "0.0",  "35.0",  "25.0",  0.31f,   "11.0" },
        { "Freeze Gate Threshold", false, -60.0f,  0.0f, -55.0f,  "-60",  "0",     "-55",   0.51f,   "-29" },
        { "Density",               false,   0.0f, 100.0f, 50.0f,  "0",    "100",   "50",    0.504f,  "50" },
        { "Detail",                false,   0.0f, 100.0f, 33.0f,  "0",    "100",   "33",    0.337f,  "34" },
        { "Lows",                  false,  -6.0f,  6.0f,   0.0f,  "-6.0", "6.0",   "0.0",   0.7021f, "2.4" },
        { "Highs",                 false,  -6.0f,  6.0f,   0.0f,  "-6.0", "6.0",   "0.0",   0.2479f, "-3.0" },
        { "Tessaline Bass",        true,    0.0f,  1.0f,   0.0f,  "Off",  "On",    "Off",   0.7f,    "On" },
        { "Gate to Zero",          true,    0.0f,  1.0f,   1.0f,  "Off",  "On",    "On",    0.3f,    "Off" },
        { "LUFS Target",           false, -25.0f, -7.0f, -16.0f,  "-25.0", "-7.0", "-16.0", 0.3889f, "-18.0" },
        { "LUFS Drive",            false,  -5.0f,  2.0f,   0.0f,  "-5.0", "2.0",   "0.0",   0.2863f, "-3.0" },
        { "AES Loudness Mode",     true,    0.0f,  1.0f,   0.0f,  "Off",  "On",    "Off",   0.51f,   "On" },
        { "60 second Window",      true,    0.0f,  1.0f,   0.0f,  "Off",  "On",    "Off",   0.49f,   "Off" },
        { "True Peak dBFS",        false,  -3.0f,  0.0f,  -1.0f,  "-3.0", "0.0",   "-1.0",  0.7012f, "-0.9" },
        { "Master Out",            false, -20.0f,  0.0f,   0.0f,  "-20.0", "0.0",  "0.0",   0.8172f, "-3.7" },
        { "CODEC",                 false,   0.0f,  3.0f,   0.0f,  "0",    "3",     "0",     0.4f,    "1" },
        { "Mono Bass",             true,    0.0f,  1.0f,   0.0f,  "Off",  "On",    "Off",   0.6f,    "On" },
        { "Brilliance",            false,  -3.0f,  3.0f,   0.0f,  "-3.0", "3.0",   "0.0",   0.3412f, "-1.0" },
        { "Presence",              false,  -3.0f,  3.0f,  -1.0f,  "-3.0", "3.0",   "-1.0",  0.6583f, "0.9" },
        { "ITU Compliance",        false,   0.0f, 100.0f, 100.0f, "0",    "100",   "100",   0.995f,  "100" },
        { "Bass Tightness",        false,   0.0f, 100.0f, 14.0f,  "0",    "100",   "14",    0.1449f, "14" },
        { "Bypass",                true,    0.0f,  1.0f,   0.0f,  "Off",  "On",    "Off",   0.8f,    "On" },
    };

    // The table's rows without the wrapper's Bypass; the identifier test walks only these, because
    // the bypass is not one of the product's parameters.
    constexpr int numProductParameters = 20;
    // Counts every row, the bypass included, so it is one more than numProductParameters.
    constexpr int numHostParameters = (int) std::size (expectedParameters);
} // namespace

TEST (HostParameters, ListsTheProductParametersInTableOrderThenTheHostBypass)
{
    PluginHost host;
    ASSERT_TRUE (host.isLoaded()) << host.getLoadError();

    const auto& parameters = host.parameters();
    // Stops before indexing if the counts differ, so the loop below never reads past the end of
    // either list.
    ASSERT_EQ (parameters.size(), numHostParameters);

    for (int i = 0; i < numHostParameters; ++i)
    {
        auto* parameter = parameters[i];
        // The 1024-character limit is far above any name here, so a mismatch means a different
        // name, not a shortened one.
        EXPECT_EQ (parameter->getName (1024), juce::String (expectedParameters[i].name)) << "index " << i;
        EXPECT_TRUE (parameter->isAutomatable()) << expectedParameters[i].name;
        EXPECT_TRUE (parameter->getLabel().isEmpty()) << expectedParameters[i].name << " carries a unit label";
    }

    // Compares pointers: the instance's bypass parameter must be the very object at the end of the
    // host's list.
    EXPECT_EQ (host.plugin().getBypassParameter(), parameters.getLast());
}

TEST (HostParameters, IdentifiersAreTheParameterNames)
{
    // The wrapper derives each VST3 parameter ID from the product's parameter identifier, so the
    // IDs a host stores with its automation stay stable exactly when the identifiers do.
    PluginHost host;
    ASSERT_TRUE (host.isLoaded()) << host.getLoadError();
    ASSERT_EQ (host.parameters().size(), numHostParameters);

    // The bypass row is left out: its ID does not come from the product's identifiers.
    for (int i = 0; i < numProductParameters; ++i)
    {
        auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (host.parameters()[i]);
        ASSERT_NE (hosted, nullptr);

        const juce::String name (expectedParameters[i].name);
        // The expected ID is the name's string hash with the top bit cleared, which keeps it a
        // non-negative 31-bit number, written in decimal as the ID string.
        const auto expectedId = (juce::uint32) name.hashCode() & 0x7fffffffu;
        EXPECT_EQ (hosted->getParameterID(), juce::String (expectedId)) << expectedParameters[i].name;
    }
}

TEST (HostParameters, OffersNoProgramList)
{
    // One program only: the wrapper adds neither a program-change parameter nor a program list.
    PluginHost host;
    ASSERT_TRUE (host.isLoaded()) << host.getLoadError();

    // Zero programs, together with the exact parameter count, shows that no extra parameter was
    // slipped into the list.
    EXPECT_EQ (host.plugin().getNumPrograms(), 0);
    EXPECT_EQ (host.parameters().size(), numHostParameters);

    // A case-insensitive scan, so a name such as "Program" or "Program Change" is caught as well.
    for (auto* parameter : host.parameters())
        EXPECT_FALSE (parameter->getName (1024).containsIgnoreCase ("program"));
}

// Parameterised by table row index; each row runs in a fresh PluginHost, so one row's result
// cannot leak into another.
class HostParameter : public ::testing::TestWithParam<int>
{
};

TEST_P (HostParameter, KindDefaultAndValueTexts)
{
    const auto& expected = expectedParameters[GetParam()];

    PluginHost host;
    ASSERT_TRUE (host.isLoaded()) << host.getLoadError();
    // Looked up by name rather than by index, so this test does not depend on the order, which the
    // first test checks.
    auto* parameter = host.findParameter (expected.name);
    ASSERT_NE (parameter, nullptr) << expected.name;

    if (expected.isSwitch)
    {
        EXPECT_TRUE (parameter->isDiscrete());
        // With two steps, getText shows every normalised value as Off or On; in the table 0.49
        // gives "Off" and 0.51 gives "On".
        EXPECT_EQ (parameter->getNumSteps(), 2);
    }
    else
    {
        // Every float parameter, "CODEC" with its four values included, is continuous to a host.
        EXPECT_FALSE (parameter->isDiscrete());
        EXPECT_EQ (parameter->getNumSteps(), juce::AudioProcessor::getDefaultNumParameterSteps());
    }

    // Maps the own-unit default into 0…1; e.g. Freeze Gate Threshold: (-55 + 60) / (0 + 60) = 5/60
    // ≈ 0.0833, and Gate to Zero: (1 - 0) / 1 = 1.
    const auto normalisedDefault = (expected.defaultValue - expected.start) / (expected.end - expected.start);
    EXPECT_NEAR (parameter->getDefaultValue(), normalisedDefault, 1.0e-6);
    EXPECT_NEAR (parameter->getValue(), normalisedDefault, 1.0e-6) << "a fresh instance starts at the default";

    EXPECT_EQ (parameter->getText (0.0f, 128), juce::String (expected.textAtStart));
    EXPECT_EQ (parameter->getText (1.0f, 128), juce::String (expected.textAtEnd));
    // Feeds the host's own default back through getText, so the own-unit to normalised mapping is
    // checked in both directions.
    EXPECT_EQ (parameter->getText (parameter->getDefaultValue(), 128), juce::String (expected.defaultText));
    EXPECT_EQ (parameter->getText (expected.between, 128), juce::String (expected.textBetween));
    // Matches the default text because a fresh instance has not been moved.
    EXPECT_EQ (parameter->getCurrentValueAsText(), juce::String (expected.defaultText));
}

// Range is half-open, giving indices 0 to numHostParameters - 1: one case per row, Bypass
// included.
INSTANTIATE_TEST_SUITE_P (AllParameters, HostParameter, ::testing::Range (0, numHostParameters),
                          [] (const ::testing::TestParamInfo<int>& testInfo)
                          {
                              // Keeps only letters and digits, because test names must not hold
                              // spaces: "60 second Window" becomes "60secondWindow". Names stay
                              // unique only while the table's names differ in more than spacing.
                              return juce::String (expectedParameters[testInfo.param].name)
                                  .retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789")
                                  .toStdString();
                          });
} // namespace tessaline::host
