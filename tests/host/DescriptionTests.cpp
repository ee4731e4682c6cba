// What a host learns about the plug-in before and after preparing it: the factory entry, the
// latency and tail it reports and the channel layouts it accepts.

#include "host/PluginHost.h"

#include <gtest/gtest.h>

namespace tessaline::host
{
// Reads the factory entry without creating an instance, then loads one and checks that the
// instance agrees on name, MIDI and channel counts. A null description stops the test before any
// field is read and names the bundle path that was searched.
TEST (HostDescription, FactoryEntryNamesTheProduct)
{
    const auto* description = bundleDescription();
    ASSERT_NE (description, nullptr) << "no plug-in in " << bundleFile().getFullPathName();

    EXPECT_EQ (description->pluginFormatName, "VST3");
    EXPECT_EQ (description->name, "TessalineK7v");
    EXPECT_EQ (description->manufacturerName, "Tolva Audio");
    EXPECT_EQ (description->version, "2.1.0");
    // Only checks that Fx appears, so other category words alongside it do not fail the test.
    EXPECT_TRUE (description->category.contains ("Fx")) << description->category;
    EXPECT_FALSE (description->isInstrument);
    EXPECT_EQ (description->numInputChannels, 2);
    EXPECT_EQ (description->numOutputChannels, 2);

    PluginHost host;
    ASSERT_TRUE (host.isLoaded()) << host.getLoadError();
    EXPECT_EQ (host.plugin().getName(), "TessalineK7v");
    EXPECT_FALSE (host.plugin().acceptsMidi());
    EXPECT_FALSE (host.plugin().producesMidi());
    EXPECT_EQ (host.plugin().getTotalNumInputChannels(), 2);
    EXPECT_EQ (host.plugin().getTotalNumOutputChannels(), 2);
}

// One preparation per instance: mono selects monoLayout and otherwise stereoLayout.
struct ProcessingSetup
{
    double sampleRate;
    int blockSize;
    bool mono;
};

// Prints, for example, "48000 Hz, 512 samples, stereo" as the case name in failure messages.
void PrintTo (const ProcessingSetup& setup, std::ostream* os)
{
    *os << setup.sampleRate << " Hz, " << setup.blockSize << " samples, " << (setup.mono ? "mono" : "stereo");
}

class HostLatency : public ::testing::TestWithParam<ProcessingSetup>
{
};

// All four setups must report 108 samples, mono and 96 kHz included, and a zero tail.
TEST_P (HostLatency, ReportsFixedLatencyAndNoTail)
{
    // The latency is a sample count, whatever the rate, block size or layout.
    const auto setup = GetParam();

    PluginHost host;
    ASSERT_TRUE (host.isLoaded()) << host.getLoadError();
    ASSERT_TRUE (host.prepare (setup.sampleRate, setup.blockSize, setup.mono ? monoLayout() : stereoLayout()));

    EXPECT_EQ (host.plugin().getLatencySamples(), 108);
    EXPECT_EQ (host.plugin().getTailLengthSeconds(), 0.0);
}

INSTANTIATE_TEST_SUITE_P (Setups, HostLatency,
                          ::testing::Values (ProcessingSetup { 48000.0, 512, false },
                                             ProcessingSetup { 44100.0, 64, false },
                                             ProcessingSetup { 96000.0, 2048, false },
                                             ProcessingSetup { 48000.0, 480, true }));

// The second prepare changes both the rate and the block size, so a latency that followed either
// of them would show here.
TEST (HostLatency, PreparingAgainKeepsTheLatency)
{
    PluginHost host;
    ASSERT_TRUE (host.isLoaded()) << host.getLoadError();

    ASSERT_TRUE (host.prepare (48000.0, 256));
    ASSERT_TRUE (host.prepare (44100.0, 1024));
    EXPECT_EQ (host.plugin().getLatencySamples(), 108);
}

// accepted is the expected answer both from checkBusesLayoutSupported and from prepare.
struct LayoutCase
{
    const char* label;
    juce::AudioChannelSet input, output;
    bool accepted;
};

// Names the case in failure messages instead of dumping its bytes.
void PrintTo (const LayoutCase& testCase, std::ostream* os)
{
    *os << testCase.label;
}

class HostLayouts : public ::testing::TestWithParam<LayoutCase>
{
};

// The layout query and prepare must agree. Channel counts are read only for accepted layouts,
// where they must match the requested sizes, for example 1 and 1 for MonoToMono.
TEST_P (HostLayouts, AcceptsOnlyMatchingMonoOrStereo)
{
    const auto& layoutCase = GetParam();

    PluginHost host;
    ASSERT_TRUE (host.isLoaded()) << host.getLoadError();

    const auto layout = makeLayout (layoutCase.input, layoutCase.output);
    EXPECT_EQ (host.plugin().checkBusesLayoutSupported (layout), layoutCase.accepted);
    EXPECT_EQ (host.prepare (48000.0, 512, layout), layoutCase.accepted);

    if (layoutCase.accepted)
    {
        EXPECT_EQ (host.plugin().getTotalNumInputChannels(), layoutCase.input.size());
        EXPECT_EQ (host.plugin().getTotalNumOutputChannels(), layoutCase.output.size());
    }
}

// Only mono-to-mono and stereo-to-stereo are expected to pass. Mixed mono and stereo, and the
// three-channel LCR layout, must be refused. Each label becomes the test's name.
INSTANTIATE_TEST_SUITE_P (Layouts, HostLayouts,
                          ::testing::Values (
                              LayoutCase { "StereoToStereo", juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo(), true },
                              LayoutCase { "MonoToMono", juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono(), true },
                              LayoutCase { "MonoToStereo", juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo(), false },
                              LayoutCase { "StereoToMono", juce::AudioChannelSet::stereo(), juce::AudioChannelSet::mono(), false },
                              LayoutCase { "LcrToLcr", juce::AudioChannelSet::createLCR(), juce::AudioChannelSet::createLCR(), false }),
                          [] (const ::testing::TestParamInfo<LayoutCase>& testInfo) { return std::string (testInfo.param.label); });
} // namespace tessaline::host
