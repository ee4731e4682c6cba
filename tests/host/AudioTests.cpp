// Audio through the loaded plug-in: what must hold whatever the processing does to the signal.

#include "host/PluginHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tessaline::host
{
namespace
{
    constexpr int reportedLatency = 108;

    // The dry/wet mixer ramps between its two paths over 0.05 s; twice that is safely settled.
    int settledFrom (double sampleRate)
    {
        return (int) std::ceil (0.1 * sampleRate);
    }

    /** Counts the samples from `from` on where output differs from input delayed by `delay`. */
    int countDelayedMismatches (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output,
                                int delay, int from, float tolerance, juce::String& firstMismatch)
    {
        int mismatches = 0;

        for (int channel = 0; channel < output.getNumChannels(); ++channel)
        {
            for (int i = juce::jmax (from, delay); i < output.getNumSamples(); ++i)
            {
                const auto expected = input.getSample (channel, i - delay);
                const auto actual = output.getSample (channel, i);

                if (! (std::abs (actual - expected) <= tolerance))
                {
                    if (mismatches++ == 0)
                        firstMismatch << "channel " << channel << " sample " << i << ": expected " << expected << ", got " << actual;
                }
            }
        }

        return mismatches;
    }

    bool allFinite (const juce::AudioBuffer<float>& buffer)
    {
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                if (! std::isfinite (buffer.getSample (channel, i)))
                    return false;

        return true;
    }
} // namespace

TEST (HostAudio, StereoNoiseGivesFiniteBoundedOutput)
{
    // Loud noise (peaks at -1 dBFS) in uneven blocks. The output must stay finite and under full
    // scale (the output ceiling sits below the default True Peak setting) and, once the start-up
    // delay and fade-in are over, carry the signal.
    constexpr double sampleRate = 48000.0;
    constexpr int numSamples = 3 * 48000;

    PluginHost host;
    ASSERT_TRUE (host.isLoaded()) << host.getLoadError();
    ASSERT_TRUE (host.prepare (sampleRate, 1024));

    const auto input = makeNoise (2, numSamples, 0.89f, 1);
    const auto output = host.run (input, { 1024, 1, 333, 512, 17, 1024, 700 });

    ASSERT_EQ (output.getNumChannels(), 2);
    ASSERT_EQ (output.getNumSamples(), numSamples);
    EXPECT_TRUE (allFinite (output));

    for (int channel = 0; channel < 2; ++channel)
    {
        EXPECT_LE (output.getMagnitude (channel, 0, numSamples), 1.0f) << "channel " << channel;
        EXPECT_GT (output.getRMSLevel (channel, numSamples - 24000, 24000), 0.01f) << "channel " << channel;
    }
}

TEST (HostAudio, NoiseLandsAtTheLevelOfEveryBuild)
{
    // Builds for other systems differ only in the last bits of the C library's mathematics, far
    // below what a level shows: 8 s of noise at the default settings must come out at the level
    // the Linux build gives it, over the last 2 s, once the fade-in and the leveller have settled.
    constexpr int numSamples = 8 * 48000;
    constexpr int measured = 2 * 48000;
    constexpr float expectedDb[] { -19.30f, -19.21f }; // dBFS RMS

    PluginHost host;
    ASSERT_TRUE (host.isLoaded()) << host.getLoadError();
    ASSERT_TRUE (host.prepare (48000.0, 512));

    const auto output = host.run (makeNoise (2, numSamples, 0.25f, 5), { 512 });

    for (int channel = 0; channel < 2; ++channel)
    {
        const auto levelDb = juce::Decibels::gainToDecibels (output.getRMSLevel (channel, numSamples - measured, measured));
        EXPECT_NEAR (levelDb, expectedDb[channel], 0.01f) << "channel " << channel;
    }
}

TEST (HostAudio, SilenceStaysFinite)
{
    PluginHost host;
    ASSERT_TRUE (host.isLoaded()) << host.getLoadError();
    ASSERT_TRUE (host.prepare (48000.0, 512));

    juce::AudioBuffer<float> silence (2, 48000);
    silence.clear();
    const auto output = host.run (silence, { 512 });

    EXPECT_TRUE (allFinite (output));
    EXPECT_LE (output.getMagnitude (0, output.getNumSamples()), 1.0f);
}

TEST (HostAudio, NonFiniteInputLeavesTheOutputFinite)
{
    // A host may pass on NaN or infinity from a broken source upstream. The damage must stay
    // out of the output, and must not linger in the delay path once the input is clean again.
    auto input = makeNoise (2, 48000, 0.5f, 11);

    for (int i = 10000; i < 10100; ++i)
        input.setSample (0, i, std::numeric_limits<float>::quiet_NaN());

    input.setSample (1, 10050, std::numeric_limits<float>::infinity());
    input.setSample (1, 10051, -std::numeric_limits<float>::infinity());

    for (const auto hostBypass : { false, true })
    {
        PluginHost host;
        ASSERT_TRUE (host.isLoaded()) << host.getLoadError();
        ASSERT_TRUE (host.prepare (48000.0, 512));

        const auto output = host.run (input, { 512 }, hostBypass);
        EXPECT_TRUE (allFinite (output)) << (hostBypass ? "host bypass" : "processing");

        if (hostBypass)
        {
            juce::String firstMismatch;
            EXPECT_EQ (countDelayedMismatches (input, output, reportedLatency, 10100 + reportedLatency, 1.0e-6f, firstMismatch), 0)
                << firstMismatch;
        }
    }
}

TEST (HostAudio, HugeFiniteInputLeavesTheOutputFiniteAndEntersLimitedToPlus30Dbfs)
{
    // Three samples of -1.71e38, 0, +1.71e38 on one channel used to leave that channel NaN from
    // the latency on, for good: the dry delay's interpolation overflowed. Every input sample now
    // enters limited to +30 dBFS (31.6).
    auto input = makeNoise (2, 48000, 0.5f, 12);
    input.setSample (1, 10000, -1.71e38f);
    input.setSample (1, 10001, 0.0f);
    input.setSample (1, 10002, 1.71e38f);

    for (int i = 20000; i < 20100; ++i)
        input.setSample (i % 2, i, (i % 4 < 2 ? 3.0e38f : -3.0e38f));

    auto limited = input;
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < limited.getNumSamples(); ++i)
            limited.setSample (channel, i, juce::jlimit (-31.6f, 31.6f, limited.getSample (channel, i)));

    for (const auto hostBypass : { false, true })
    {
        PluginHost host;
        ASSERT_TRUE (host.isLoaded()) << host.getLoadError();
        ASSERT_TRUE (host.prepare (48000.0, 512));

        const auto output = host.run (input, { 512, 100, 1 }, hostBypass);
        EXPECT_TRUE (allFinite (output)) << (hostBypass ? "host bypass" : "processing");

        if (hostBypass)
        {
            juce::String firstMismatch;
            EXPECT_EQ (countDelayedMismatches (limited, output, reportedLatency, settledFrom (48000.0), 1.0e-6f, firstMismatch), 0)
                << firstMismatch;
        }
    }
}

TEST (HostAudio, MonoPassesTheSignalThroughUndelayed)
{
    // The processing is stereo only: a mono instance leaves its block unprocessed and mixes it
    // back as the wet signal, so nothing is delayed.
    PluginHost host;
    ASSERT_TRUE (host.isLoaded()) << host.getLoadError();
    ASSERT_TRUE (host.prepare (48000.0, 512, monoLayout()));

    const auto input = makeNoise (1, 24000, 0.5f, 2);
    const auto output = host.run (input, { 512, 100, 7 });

    ASSERT_EQ (output.getNumChannels(), 1);
    juce::String firstMismatch;
    EXPECT_EQ (countDelayedMismatches (input, output, 0, 0, 1.0e-6f, firstMismatch), 0) << firstMismatch;
}

TEST (HostAudio, InstancesInOneHostDoNotShareState)
{
    // A host runs several instances in one process, block by block in turn. An instance must
    // give exactly the output it gives alone, whatever its neighbour is set to and fed with.
    constexpr int blockSize = 480;
    constexpr int numSamples = 100 * blockSize;
    const auto input = makeNoise (2, numSamples, 0.5f, 9);
    const auto otherInput = makeNoise (2, numSamples, 0.9f, 10);

    juce::AudioBuffer<float> alone;
    {
        PluginHost host;
        ASSERT_TRUE (host.isLoaded()) << host.getLoadError();
        ASSERT_TRUE (host.prepare (48000.0, blockSize));
        alone = host.run (input, { blockSize });
    }

    PluginHost host, neighbour;
    ASSERT_TRUE (host.isLoaded()) << host.getLoadError();
    ASSERT_TRUE (neighbour.isLoaded()) << neighbour.getLoadError();
    ASSERT_TRUE (neighbour.prepare (48000.0, blockSize));
    neighbour.setParameter ("Master Out", 0.0f);
    neighbour.setParameter ("Drive", 0.0f);
    neighbour.setParameter ("CODEC", 1.0f);
    neighbour.setParameter ("Mono Bass", 1.0f);
    ASSERT_TRUE (host.prepare (48000.0, blockSize));

    juce::AudioBuffer<float> together (2, numSamples);

    for (int position = 0; position < numSamples; position += blockSize)
    {
        juce::AudioBuffer<float> block (2, blockSize), otherBlock (2, blockSize);

        for (int channel = 0; channel < 2; ++channel)
        {
            block.copyFrom (channel, 0, input, channel, position, blockSize);
            otherBlock.copyFrom (channel, 0, otherInput, channel, position, blockSize);
        }

        neighbour.run (otherBlock, { blockSize });
        const auto output = host.run (block, { blockSize });

        for (int channel = 0; channel < 2; ++channel)
            together.copyFrom (channel, position, output, channel, 0, blockSize);
    }

    juce::String firstMismatch;
    EXPECT_EQ (countDelayedMismatches (alone, together, 0, 0, 0.0f, firstMismatch), 0) << firstMismatch;
}

//==============================================================================
struct BypassCase
{
    const char* label;
    double sampleRate;
    int maximumBlockSize;
    std::vector<int> blockSizes;
    bool throughProcessBlockBypassed; // else: the "Bypass" parameter set to 1 and processBlock
};

// Names the case in failure messages instead of dumping its bytes.
void PrintTo (const BypassCase& testCase, std::ostream* os)
{
    *os << testCase.label;
}

class HostBypass : public ::testing::TestWithParam<BypassCase>
{
};

TEST_P (HostBypass, OutputIsTheInputDelayedByTheLatency)
{
    const auto& bypassCase = GetParam();

    PluginHost host;
    ASSERT_TRUE (host.isLoaded()) << host.getLoadError();
    ASSERT_TRUE (host.prepare (bypassCase.sampleRate, bypassCase.maximumBlockSize));

    if (! bypassCase.throughProcessBlockBypassed)
        host.setParameter ("Bypass", 1.0f);

    const auto numSamples = (int) (0.5 * bypassCase.sampleRate);
    const auto input = makeNoise (2, numSamples, 0.7f, 3);
    const auto output = host.run (input, bypassCase.blockSizes, bypassCase.throughProcessBlockBypassed);

    ASSERT_EQ (output.getNumSamples(), numSamples);
    EXPECT_TRUE (allFinite (output));

    juce::String firstMismatch;
    EXPECT_EQ (countDelayedMismatches (input, output, reportedLatency, settledFrom (bypassCase.sampleRate), 1.0e-6f, firstMismatch), 0)
        << firstMismatch;

    if (! bypassCase.throughProcessBlockBypassed)
    {
        EXPECT_EQ (host.findParameter ("Bypass")->getValue(), 1.0f);
    }
}

INSTANTIATE_TEST_SUITE_P (Cases, HostBypass,
                          ::testing::Values (
                              BypassCase { "Parameter48k", 48000.0, 512, { 512 }, false },
                              BypassCase { "Parameter44kUnevenBlocks", 44100.0, 1024, { 1024, 1, 77, 500 }, false },
                              BypassCase { "Parameter96k", 96000.0, 2048, { 2048, 64 }, false },
                              BypassCase { "ProcessBlockBypassed48k", 48000.0, 256, { 256, 100 }, true },
                              BypassCase { "ProcessBlockBypassed44k", 44100.0, 4096, { 4096 }, true }),
                          [] (const ::testing::TestParamInfo<BypassCase>& testInfo) { return std::string (testInfo.param.label); });

TEST (HostBypass, RestoredProductBypassGivesTheDelayedInput)
{
    // The product's own bypass switch travels in the saved state; a restored "on" leaves the
    // engine running but sends the dry signal, delayed like the wet one, to the output.
    PluginHost host;
    ASSERT_TRUE (host.isLoaded()) << host.getLoadError();

    const auto document = host.savedDocument();
    ASSERT_TRUE (document.contains ("bypassToggle=\"0\"")) << document;
    host.restoreDocument (document.replace ("bypassToggle=\"0\"", "bypassToggle=\"1\""));
    EXPECT_TRUE (host.savedDocument().contains ("bypassToggle=\"1\""));

    ASSERT_TRUE (host.prepare (48000.0, 480));
    const auto input = makeNoise (2, 24000, 0.7f, 4);
    const auto output = host.run (input, { 480, 13 });

    juce::String firstMismatch;
    EXPECT_EQ (countDelayedMismatches (input, output, reportedLatency, settledFrom (48000.0), 1.0e-6f, firstMismatch), 0)
        << firstMismatch;
    EXPECT_EQ (host.findParameter ("Bypass")->getValue(), 0.0f) << "the product bypass is not the host's";
}
} // namespace tessaline::host
