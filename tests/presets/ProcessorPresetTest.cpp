/*
 * Checks that loading or saving a preset makes the next ordinary block push every engine input,
 * not only those whose parameters moved. Each test prepares a processor and runs one block. It
 * then writes a sentinel straight into engine inputs whose parameters stay still. An ordinary
 * block leaves the sentinel in place, and host-bypassed blocks leave it too. The first unbypassed
 * block after a load or save overwrites it with the preset's values and clears the pending
 * request. The last test checks that constructing a processor creates the presets folder and
 * selects the default preset.
 */
#include <gtest/gtest.h>

#include "core/ParameterPush.h"
#include "core/ProcessorTestSupport.h"
#include "core/TessalineK7vAudioProcessor.h"
#include "presets/PresetLibrary.h"
#include "presets/PresetManager.h"

namespace tessaline::test
{
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;
// Finding this value in an input after a block means that block did not write that input.
constexpr double sentinel = -7.0;

// Runs one silent stereo block of blockSize samples; hostBypassed picks processBlockBypassed, the
// path a host uses while it bypasses the plugin.
void runBlock (TessalineK7vAudioProcessor& processor, bool hostBypassed)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    buffer.clear();
    juce::MidiBuffer midi;

    if (hostBypassed)
        processor.processBlockBypassed (buffer, midi);
    else
        processor.processBlock (buffer, midi);
}

/** Engine inputs that only a full push rewrites while their parameters stand still. */
void poisonSteadyInputs (TessalineK7vAudioProcessor& processor)
{
    // Stores go straight into the engine's atomics, so the parameters themselves stay unchanged
    // and an ordinary block sees nothing to push.
    auto& inputs = ProcessorTestAccess::engineInputs (processor);
    inputs.driveGain.store (sentinel);
    inputs.lufsTargetGain.store (sentinel);
    inputs.bassTightness.store (sentinel);
}
} // namespace

TEST (ProcessorPresets, APresetLoadedDuringHostBypassIsPushedInFullByTheNextBlock)
{
    TessalineK7vAudioProcessor processor;
    processor.prepareToPlay (sampleRate, blockSize);
    runBlock (processor, false);

    // Without a preset change a block only pushes what moved.
    poisonSteadyInputs (processor);
    runBlock (processor, false);
    // Without this check the later expectations would prove nothing, since an ordinary block that
    // already rewrote steady inputs would pass them too.
    ASSERT_EQ (ProcessorTestAccess::engineInputs (processor).driveGain.load(), sentinel);

    processor.getPresetManager().loadFactoryPreset ("default_-16LUFS");

    // Bypassed blocks must leave the pending full push alone, so the sentinel survives all four.
    for (int i = 0; i < 4; ++i)
        runBlock (processor, true);

    EXPECT_EQ (ProcessorTestAccess::engineInputs (processor).driveGain.load(), sentinel);

    runBlock (processor, false);

    const auto& inputs = ProcessorTestAccess::engineInputs (processor);
    // Exact equality: the push must produce the same floats as these conversions of the preset's
    // 25 dB drive, -16 LUFS target and tightness 14.
    EXPECT_EQ (inputs.driveGain.load(), decibelsToGain (25.0f));
    EXPECT_EQ (inputs.lufsTargetGain.load(), decibelsToGain (-16.0f));
    EXPECT_EQ (inputs.bassTightness.load(), tenthOf (14.0f));

    // The flag was taken: the block after that is an ordinary one again.
    poisonSteadyInputs (processor);
    runBlock (processor, false);
    EXPECT_EQ (ProcessorTestAccess::engineInputs (processor).driveGain.load(), sentinel);
}

TEST (ProcessorPresets, ASaveAlsoLeadsToAFullPush)
{
    juce::TemporaryFile file (".tprst");
    TessalineK7vAudioProcessor processor;
    processor.prepareToPlay (sampleRate, blockSize);
    runBlock (processor, false);
    poisonSteadyInputs (processor);

    // A fresh processor holds the default preset, so its 25 dB drive is what the push after the
    // save must restore.
    ASSERT_TRUE (processor.getPresetManager().savePreset ("Saved", file.getFile()));
    runBlock (processor, false);

    EXPECT_EQ (ProcessorTestAccess::engineInputs (processor).driveGain.load(), decibelsToGain (25.0f));
}

TEST (ProcessorPresets, ANewProcessorCreatesThePresetsFolderAndNamesTheDefaultPreset)
{
    // The folder is deleted first so that the check below can only pass if the constructor created
    // it.
    presetsFolder.deleteRecursively();
    ASSERT_FALSE (presetsFolder.exists());

    TessalineK7vAudioProcessor processor;

    EXPECT_TRUE (presetsFolder.isDirectory());
    EXPECT_EQ (processor.getPresetManager().getCurrentPreset(), "default_-16LUFS");
    EXPECT_TRUE (processor.getPresetManager().isCurrentPresetDefault());
}
} // namespace tessaline::test
