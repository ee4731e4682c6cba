// Parameter values into the engine inputs: conversions, and which operation writes what.

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <string>

#include "core/ParameterPush.h"
#include "core/ProcessorTestSupport.h"

using namespace tessaline;
using namespace tessaline::test;

namespace
{
// Runs one stereo block of noise, testBlockSize long, through processBlock with an empty MIDI
// buffer.
void processOneBlock (TessalineK7vAudioProcessor& p)
{
    auto block = makeNoise (2, testBlockSize);
    juce::MidiBuffer midi;
    p.processBlock (block, midi);
}

/** Every engine input the processor writes, by table row. */
std::vector<std::pair<const char*, TunableValue*>> writtenFields (TunableParameters& t)
{
    // Skips rows marked never, and names each field by its row and reaches it through t.at with
    // the row's index.
    std::vector<std::pair<const char*, TunableValue*>> fields;
    for (const auto& row : engineInputTable)
        if (row.push != InputPush::never)
            fields.emplace_back (row.field, t.at (row.index));
    return fields;
}

// A field that still reads this value exactly after a step was not written by that step.
constexpr double sentinel = -12345.0;

void fillWithSentinel (TunableParameters& t)
{
    for (auto& [name, field] : writtenFields (t))
        field->store (sentinel);
}

// A name that no table row carries counts as not written every block.
bool pushedEveryBlock (const std::string& field)
{
    for (const auto& row : engineInputTable)
        if (field == row.field)
            return row.push == InputPush::everyBlock;
    return false;
}
} // namespace

TEST (ParameterConversions, WorkedValues)
{
    // 10^(25/20) = 17.7828. At -100 dB and below, and for NaN, the gain is exactly zero.
    EXPECT_EQ (decibelsToGain (25.0f), 17.782794952392578);
    EXPECT_EQ (decibelsToGain (0.0f), 1.0);
    EXPECT_EQ (decibelsToGain (-99.9f), (double) std::pow (10.0f, 0.05f * -99.9f));
    EXPECT_EQ (decibelsToGain (-100.0f), 0.0);
    EXPECT_EQ (decibelsToGain (-150.0f), 0.0);
    EXPECT_EQ (decibelsToGain (std::numeric_limits<float>::quiet_NaN()), 0.0);

    // The tenth is taken in float: 1.4f widened to double is 1.3999999761581421. Percentages
    // likewise: 33 gives (double) 0.33f.
    EXPECT_EQ (tenthOf (14.0f), 1.3999999761581421);
    EXPECT_EQ (percentToFraction (50.0f), 0.5);
    EXPECT_EQ (percentToFraction (33.0f), (double) 0.33f);
    EXPECT_EQ (percentToFraction (100.0f), 1.0);

    // Truncation goes toward zero. NaN and values beyond int range, such as 1e20, give 0.
    EXPECT_EQ (truncateToWhole (2.7f), 2);
    EXPECT_EQ (truncateToWhole (-0.5f), 0);
    EXPECT_EQ (truncateToWhole (3.0f), 3);
    EXPECT_EQ (truncateToWhole (std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_EQ (truncateToWhole (1.0e20f), 0);

    // Any nonzero input, even 0.25, switches on.
    EXPECT_EQ (switchOnOff (0.0f), 0.0);
    EXPECT_EQ (switchOnOff (1.0f), 1.0);
    EXPECT_EQ (switchOnOff (0.25f), 1.0);
}

TEST (ParameterPush, ConstructionWritesTheDefaultsExceptCodecAndMonoBass)
{
    TessalineK7vAudioProcessor p;
    auto& t = ProcessorTestAccess::engineInputs (p);

    // The defaults after conversion: Drive 25 dB gives a gain of 17.78, Bass Tightness 14 gives
    // 1.4, and -1 dB and -16 dB go through decibelsToGain.
    EXPECT_EQ (t.driveGain.load(), 17.782794952392578);
    EXPECT_EQ (t.bassTightness.load(), 1.3999999761581421);
    EXPECT_EQ (t.ituCompliance.load(), 1.0);
    EXPECT_EQ (t.density.load(), 0.5);
    EXPECT_EQ (t.gateToZero.load(), 1.0);
    EXPECT_EQ (t.sixtySecondWindow.load(), 0.0);
    EXPECT_EQ (t.presenceGain.load(), decibelsToGain (-1.0f));
    EXPECT_EQ (t.lufsTargetGain.load(), decibelsToGain (-16.0f));
    // Left to the first push, which prepareToPlay runs.
    EXPECT_EQ (t.monoBass.load(), 1.0);
    EXPECT_EQ (t.codec.load(), 0.0);
    EXPECT_EQ (t.reservedInput.load(), 1.0);

    // The push that prepareToPlay runs writes monoBass from its parameter, 0, and leaves
    // reservedInput at 1.
    p.prepareToPlay (testSampleRate, testBlockSize);
    EXPECT_EQ (t.monoBass.load(), 0.0);
    EXPECT_EQ (t.reservedInput.load(), 1.0);
}

TEST (ParameterPush, BlocksRewriteTheSwitchesDensityAndDetailAndOtherwiseOnlyChanges)
{
    TessalineK7vAudioProcessor p;
    p.prepareToPlay (testSampleRate, testBlockSize);
    auto& t = ProcessorTestAccess::engineInputs (p);

    // Nothing changed: only the every-block fields are written.
    fillWithSentinel (t);
    processOneBlock (p);

    for (auto& [name, field] : writtenFields (t))
    {
        SCOPED_TRACE (name);
        // A field is rewritten exactly when its row is marked everyBlock; every other field keeps
        // the sentinel.
        EXPECT_EQ (field->load() == sentinel, ! pushedEveryBlock (name));
    }

    EXPECT_EQ (t.density.load(), 0.5);
    EXPECT_EQ (t.detail.load(), (double) 0.33f);
    EXPECT_EQ (t.gateToZero.load(), 1.0);

    // Changed parameters are written by the next block, each with its conversion.
    fillWithSentinel (t);
    setParameter (p, "Drive", 10.0f);
    setParameter (p, "CODEC", 2.0f);
    setParameter (p, "Mono Bass", 1.0f);
    setParameter (p, "ITU Compliance", 50.0f);
    setParameter (p, "Bass Tightness", 70.0f);
    processOneBlock (p);

    // Each changed field carries its conversion: 50% gives 0.5, and 70 * 0.1 is computed in float.
    // masterOutGain and presenceGain keep the sentinel because their parameters did not change.
    EXPECT_EQ (t.driveGain.load(), decibelsToGain (10.0f));
    EXPECT_EQ (t.codec.load(), 2.0);
    EXPECT_EQ (t.monoBass.load(), 1.0);
    EXPECT_EQ (t.ituCompliance.load(), 0.5);
    EXPECT_EQ (t.bassTightness.load(), (double) (70.0f * 0.1f));
    EXPECT_EQ (t.masterOutGain.load(), sentinel);
    EXPECT_EQ (t.presenceGain.load(), sentinel);

    // And are not written again while they stay put.
    fillWithSentinel (t);
    processOneBlock (p);
    EXPECT_EQ (t.driveGain.load(), sentinel);
    EXPECT_EQ (t.codec.load(), sentinel);
}

TEST (ParameterPush, PresetChangeMakesTheNextBlockPushEverything)
{
    TessalineK7vAudioProcessor p;
    p.prepareToPlay (testSampleRate, testBlockSize);
    auto& t = ProcessorTestAccess::engineInputs (p);

    fillWithSentinel (t);
    p.currentPresetChanged ("anything");
    processOneBlock (p);

    // After a preset change, every written field is rewritten, even those whose parameters still
    // sit at their defaults.
    for (auto& [name, field] : writtenFields (t))
    {
        SCOPED_TRACE (name);
        EXPECT_NE (field->load(), sentinel);
    }

    EXPECT_EQ (t.monoBass.load(), 0.0);
    EXPECT_EQ (t.ituCompliance.load(), 1.0);
    EXPECT_FALSE (ProcessorTestAccess::presetPushPending (p));

    // Taken once only.
    fillWithSentinel (t);
    processOneBlock (p);
    EXPECT_EQ (t.driveGain.load(), sentinel);

    // A preset loaded while the host bypasses waits for the first processed block.
    p.currentPresetChanged ("during host bypass");
    auto bypassedBlock = makeNoise (2, testBlockSize);
    juce::MidiBuffer midi;
    p.processBlockBypassed (bypassedBlock, midi);
    // A bypassed block leaves the fields untouched and the push still pending.
    EXPECT_EQ (t.driveGain.load(), sentinel);
    EXPECT_TRUE (ProcessorTestAccess::presetPushPending (p));

    processOneBlock (p);
    // Drive is still at its default, so the delayed push writes 17.78 again.
    EXPECT_EQ (t.driveGain.load(), 17.782794952392578);
    EXPECT_EQ (t.codec.load(), 0.0);
}

TEST (ParameterPush, StateRestoreWritesTheEngineAndTheNextBlockTheRest)
{
    TessalineK7vAudioProcessor p;
    p.prepareToPlay (testSampleRate, testBlockSize);
    auto& t = ProcessorTestAccess::engineInputs (p);
    fillWithSentinel (t);

    restoreFromText (p, "<TESSALINEK7v_PRESET><PARAM id=\"ITU Compliance\" value=\"25\"/>"
                        "<PARAM id=\"CODEC\" value=\"3\"/><PARAM id=\"Drive\" value=\"20\"/></TESSALINEK7v_PRESET>");

    // The restore writes the converted fields at once: 25% gives 0.25 and Drive 20 dB gives its
    // gain. masterOutGain, which the document does not name, is written as 1.0. CODEC waits for
    // the next block.
    EXPECT_EQ (t.ituCompliance.load(), 0.25);
    EXPECT_EQ (t.driveGain.load(), decibelsToGain (20.0f));
    EXPECT_EQ (t.masterOutGain.load(), 1.0);
    EXPECT_EQ (t.codec.load(), sentinel);
    EXPECT_EQ (t.monoBass.load(), sentinel);

    processOneBlock (p);
    EXPECT_EQ (t.codec.load(), 3.0);
    EXPECT_EQ (t.ituCompliance.load(), 0.25);
    EXPECT_EQ (t.monoBass.load(), sentinel); // unchanged parameter, not rewritten
}

TEST (ParameterPush, EveryParameterFeedsExactlyOneEngineInput)
{
    std::map<juce::String, int> uses;
    for (const auto& row : engineInputTable)
        if (row.feed != nullptr)
            ++uses[juce::String (row.feed)];

    // Looking a name up with operator[] adds a zero entry when no row feeds it. So the size check
    // below also catches a feed naming something outside parameterNames.
    for (const auto& name : parameterNames)
        EXPECT_EQ (uses[name], 1) << name;

    EXPECT_EQ (uses.size(), (size_t) numParameters);
    // Row 17 feeds no parameter.
    EXPECT_EQ (engineInputTable[17].feed, nullptr); // reservedInput
}
