// Block processing: bypasses and the dry delay, layouts, hostile input, oversized blocks and
// the real-time rule that the audio path allocates nothing.

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "core/ProcessorTestSupport.h"
#include "support/AllocationCounter.h"

using namespace tessaline;
using namespace tessaline::test;

namespace
{
constexpr int latency = 108;
constexpr int mixerRampSamples = 2400; // 0.05 s at 48 kHz

bool sameBits (float a, float b) { return std::memcmp (&a, &b, sizeof (float)) == 0; }

/** Number of samples from `from` on whose output is not exactly the input `delay` earlier. */
int countNotDelayed (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output, int from, int delay)
{
    int mismatches = 0;

    for (int c = 0; c < input.getNumChannels(); ++c)
        for (int i = std::max (from, delay); i < input.getNumSamples(); ++i)
            if (! sameBits (output.getSample (c, i), input.getSample (c, i - delay)))
                ++mismatches;

    return mismatches;
}

bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (c, i)))
                return false;

    return true;
}
} // namespace

TEST (ProcessBlock, BypassesOutputTheInputDelayedBy108SamplesOnceTheRampSettles)
{
    enum class Bypass
    {
        productFromTheStart,
        productAfterFourBlocks,
        host
    };

    for (const auto bypass : { Bypass::productFromTheStart, Bypass::productAfterFourBlocks, Bypass::host })
    {
        SCOPED_TRACE ((int) bypass);
        TessalineK7vAudioProcessor p;

        if (bypass == Bypass::productFromTheStart)
            p.setBypass (true);

        p.prepareToPlay (testSampleRate, testBlockSize);

        const auto input = makeNoise (2, 20 * testBlockSize);
        auto output = input;
        auto settledFrom = mixerRampSamples;

        if (bypass == Bypass::productAfterFourBlocks)
        {
            juce::AudioBuffer<float> head (output.getArrayOfWritePointers(), 2, 0, 4 * testBlockSize);
            processInBlocks (p, head, testBlockSize);
            p.setBypass (true);
            juce::AudioBuffer<float> tail (output.getArrayOfWritePointers(), 2, 4 * testBlockSize, 16 * testBlockSize);
            processInBlocks (p, tail, testBlockSize);
            // The ramp starts with the block right after the switch.
            settledFrom = 4 * testBlockSize + mixerRampSamples;
        }
        else
        {
            processInBlocks (p, output, testBlockSize, bypass == Bypass::host ? Path::hostBypass : Path::normal);
        }

        EXPECT_EQ (countNotDelayed (input, output, settledFrom, latency), 0);
    }
}

TEST (ProcessBlock, HostBypassLeavesTheLevelMetersFrozen)
{
    TessalineK7vAudioProcessor p;
    p.prepareToPlay (testSampleRate, testBlockSize);
    p.getPeakLevel (0);

    auto loud = makeSine (2, 8 * testBlockSize, 1000.0, testSampleRate);
    processInBlocks (p, loud, testBlockSize);
    const auto before = p.getPeakLevel (0);
    EXPECT_GT (before, -1.0f);

    juce::AudioBuffer<float> silence (2, 20 * testBlockSize);
    silence.clear();
    processInBlocks (p, silence, testBlockSize, Path::hostBypass);

    EXPECT_EQ (p.getPeakLevel (0), before);
}

TEST (ProcessBlock, MonoLayoutPassesTheInputUnprocessedAndUndelayed)
{
    TessalineK7vAudioProcessor p;
    juce::AudioProcessor::BusesLayout mono;
    mono.inputBuses.add (juce::AudioChannelSet::mono());
    mono.outputBuses.add (juce::AudioChannelSet::mono());
    ASSERT_TRUE (p.setBusesLayout (mono));
    p.prepareToPlay (testSampleRate, testBlockSize);

    const auto input = makeNoise (1, 10 * testBlockSize);
    auto output = input;
    processInBlocks (p, output, testBlockSize);

    EXPECT_EQ (countNotDelayed (input, output, 0, 0), 0);

    for (int channel : { 0, 1 })
    {
        EXPECT_EQ (p.getPeakLevel (channel), -61.0f);
        EXPECT_EQ (p.getRmsLevel (channel), -61.0f);
    }
}

TEST (ProcessBlock, NonFiniteInputSamplesEnterAsSilence)
{
    for (const auto path : { Path::normal, Path::hostBypass })
    {
        for (const auto productBypass : { false, true })
        {
            SCOPED_TRACE (juce::String ((int) path) + " " + juce::String ((int) productBypass));
            TessalineK7vAudioProcessor p;
            p.setBypass (productBypass);
            p.prepareToPlay (testSampleRate, testBlockSize);

            auto signal = makeNoise (2, 8 * testBlockSize);
            signal.setSample (0, 10, std::numeric_limits<float>::infinity());
            signal.setSample (1, 20, std::numeric_limits<float>::quiet_NaN());
            signal.setSample (1, 700, -std::numeric_limits<float>::infinity());
            processInBlocks (p, signal, testBlockSize, path);

            EXPECT_TRUE (allFinite (signal));
        }
    }
}

TEST (ProcessBlock, BlocksLongerThanPreparedAreProcessedLikeTheSameAudioInSmallBlocks)
{
    for (const auto path : { Path::normal, Path::hostBypass })
    {
        SCOPED_TRACE ((int) path);
        TessalineK7vAudioProcessor reference, oversized;
        reference.prepareToPlay (testSampleRate, 256);
        oversized.prepareToPlay (testSampleRate, 256);

        const auto input = makeNoise (2, 12 * 1000);
        auto expected = input;
        auto actual = input;
        processInBlocks (reference, expected, 256, path);
        processInBlocks (oversized, actual, 1000, path);

        EXPECT_EQ (countNotDelayed (expected, actual, 0, 0), 0);
    }
}

TEST (ProcessBlock, NothingIsProcessedBeforePrepare)
{
    TessalineK7vAudioProcessor p;
    const auto input = makeNoise (2, testBlockSize);
    auto output = input;
    processInBlocks (p, output, testBlockSize);
    processInBlocks (p, output, testBlockSize, Path::hostBypass);

    EXPECT_EQ (countNotDelayed (input, output, 0, 0), 0);
}

TEST (ProcessBlock, TheAudioPathAllocatesNothing)
{
    {
        // The counter sees allocations at all: operator new, and malloc as the framework's
        // buffers use it.
        ScopedAllocationCounter counter;
        auto text = std::make_unique<juce::String> ("a string long enough to need its own storage");
        const auto afterNew = counter.getCount();
        juce::AudioBuffer<float> scratch (2, 4096);
        EXPECT_GE (afterNew, 1u);

        if (ScopedAllocationCounter::countsMalloc())
        {
            EXPECT_GT (counter.getCount(), afterNew);
        }
    }

    TessalineK7vAudioProcessor p;
    p.prepareToPlay (testSampleRate, testBlockSize);
    juce::MidiBuffer midi;
    auto block = makeNoise (2, testBlockSize);
    auto oversized = makeNoise (2, 3 * testBlockSize + 17);

    const auto allocationsDuring = [&] (auto&& processing)
    {
        ScopedAllocationCounter counter;
        processing();
        return counter.getCount();
    };

    EXPECT_EQ (allocationsDuring ([&] { p.processBlock (block, midi); }), 0u) << "first block";
    EXPECT_EQ (allocationsDuring ([&] { p.processBlock (block, midi); }), 0u) << "steady block";

    setParameter (p, "Drive", 12.0f);
    setParameter (p, "CODEC", 1.0f);
    EXPECT_EQ (allocationsDuring ([&] { p.processBlock (block, midi); }), 0u) << "parameter change";

    p.currentPresetChanged ("x");
    EXPECT_EQ (allocationsDuring ([&] { p.processBlock (block, midi); }), 0u) << "preset change";

    p.setBypass (true);
    p.setLevelsToggle (true, 0);
    EXPECT_EQ (allocationsDuring ([&] { p.processBlock (block, midi); }), 0u) << "product bypass, output meters";

    EXPECT_EQ (allocationsDuring ([&] { p.processBlockBypassed (block, midi); }), 0u) << "host bypass";
    EXPECT_EQ (allocationsDuring ([&] { p.processBlock (oversized, midi); }), 0u) << "oversized block";
    EXPECT_EQ (allocationsDuring ([&] { p.processBlockBypassed (oversized, midi); }), 0u) << "oversized bypassed";
}
