// Block processing: bypasses and the dry delay, layouts, hostile input, oversized blocks and
// the real-time rule that the audio path allocates nothing.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <limits>
#include <map>

#include "core/ProcessorTestSupport.h"
#include "engine/SyntheticMusic.h"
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

/** How a damaged stretch of programme shows in the output, from the comparison of each 10 ms window's
    level with the same window of the undamaged output, both channels: how long after `from` the output
    stays more than 20 dB under (the end of the last window that far under), how long until it is back
    within 1 dB for good, and its deepest dip. */
struct Recovery
{
    double secondsFarUnder = 0.0, secondsToWithin1Db = 0.0, deepestDipDb = 0.0;
};

Recovery recoveryOf (const juce::AudioBuffer<float>& clean, const juce::AudioBuffer<float>& damaged, int from)
{
    constexpr int window = 480;
    Recovery r;
    for (int start = from; start + window <= clean.getNumSamples(); start += window)
        for (int channel : { 0, 1 })
        {
            const auto dip = juce::Decibels::gainToDecibels (clean.getRMSLevel (channel, start, window), -200.0f)
                             - juce::Decibels::gainToDecibels (damaged.getRMSLevel (channel, start, window), -200.0f);
            const auto end = (start + window - from) / testSampleRate;
            r.deepestDipDb = std::max (r.deepestDipDb, (double) dip);
            if (dip > 20.0f)
                r.secondsFarUnder = end;
            if (std::abs (dip) > 1.0f)
                r.secondsToWithin1Db = end;
        }
    return r;
}

/** The synthetic music mix from the engine tests, as the processor's input. */
juce::AudioBuffer<float> makeMusic (int numSamples)
{
    juce::AudioBuffer<float> buffer (2, numSamples);
    SyntheticMusic music;
    for (int i = 0; i < numSamples; ++i)
    {
        double left, right;
        music.next (left, right);
        buffer.setSample (0, i, (float) left);
        buffer.setSample (1, i, (float) right);
    }
    return buffer;
}

bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (c, i)))
                return false;

    return true;
}

/** Noise with `corrupt` applied, through every path (processing, product bypass, host bypass): the
    output must stay finite throughout. */
template <typename Corrupt>
void expectFiniteOutputOnEveryPath (Corrupt corrupt)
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
            corrupt (signal);
            processInBlocks (p, signal, testBlockSize, path);

            EXPECT_TRUE (allFinite (signal));
        }
    }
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
    expectFiniteOutputOnEveryPath ([] (juce::AudioBuffer<float>& signal)
    {
        signal.setSample (0, 10, std::numeric_limits<float>::infinity());
        signal.setSample (1, 20, std::numeric_limits<float>::quiet_NaN());
        signal.setSample (1, 700, -std::numeric_limits<float>::infinity());
    });
}

TEST (ProcessBlock, HugeFiniteSamplesEnterLimitedToPlus30Dbfs)
{
    // One corrupt sample far above full scale used to latch a band's level control and take the
    // programme off air for seconds to minutes. Each input sample is limited to +30 dBFS (31.6)
    // before the dry path and the engine: the output is exactly that of the limited input.
    constexpr float limit = 31.6f;
    constexpr int corruptFrom = 12000;
    const auto programme = makeNoise (2, 3 * 24000, 5);
    const auto burst = makeNoise (1, 480, 9); // 10 ms, peaks just under 1

    /** The programme with one sample of the left channel at `value`, or (burst) both channels
        carrying the noise burst at gain `value`; each corrupt sample passed through `shape`. */
    const auto corrupted = [&] (float value, bool isBurst, auto shape)
    {
        auto signal = programme;
        for (int channel = 0; channel < (isBurst ? 2 : 1); ++channel)
            for (int i = 0; i < (isBurst ? burst.getNumSamples() : 1); ++i)
                signal.setSample (channel, corruptFrom + i,
                                  shape (isBurst ? value * burst.getSample (0, i) * (channel == 0 ? 1.0f : -1.0f) : value));
        return signal;
    };
    const auto asIs = [] (float x) { return x; };
    const auto limited = [] (float x) { return juce::jlimit (-limit, limit, x); };

    struct Case
    {
        const char* name;
        float value;
        bool isBurst;
    };

    const Case cases[] {
        { "+60 dBFS sample", 1.0e3f, false },  { "+80 dBFS sample", 1.0e4f, false },
        { "+100 dBFS sample", 1.0e5f, false }, { "+120 dBFS sample", 1.0e6f, false },
        { "largest float", std::numeric_limits<float>::max(), false },
        { "10 ms noise burst peaking at +40 dBFS", 100.0f, true },
    };

    for (const auto path : { Path::normal, Path::hostBypass })
    {
        // What the limited input gives: the same for every single sample above the limit.
        std::map<bool, juce::AudioBuffer<float>> expected;
        for (const auto isBurst : { false, true })
        {
            expected[isBurst] = corrupted (isBurst ? 100.0f : limit, isBurst, limited);
            TessalineK7vAudioProcessor reference;
            reference.prepareToPlay (testSampleRate, testBlockSize);
            processInBlocks (reference, expected[isBurst], testBlockSize, path);
        }

        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.name) + (path == Path::normal ? "" : ", host bypass"));
            auto actual = corrupted (c.value, c.isBurst, asIs);

            TessalineK7vAudioProcessor p;
            p.prepareToPlay (testSampleRate, testBlockSize);
            processInBlocks (p, actual, testBlockSize, path);

            EXPECT_EQ (countNotDelayed (expected[c.isBurst], actual, 0, 0), 0);
        }
    }
}

// With the level controls latched, one corrupt sample took 75 s to come back within 1 dB. Entering
// limited to +30 dBFS, it now costs a moment: on noise under a tenth of a second, on the music mix
// up to about a third of a second (the README's figures; printed).
TEST (ProcessBlock, OneSampleAtPlus120DbfsLeavesTheProgrammeOnAirWithinAMoment)
{
    struct Case
    {
        const char* name;
        juce::AudioBuffer<float> programme;
        double at, within; // seconds
    };
    const Case cases[] {
        { "noise", makeNoise (2, 2 * 48000, 6), 0.5, 0.2 },
        { "music mix, on a beat", makeMusic (6 * 48000), 4.0, 0.6 },
        { "music mix, between beats", makeMusic (6 * 48000), 4.25, 0.6 },
    };

    for (const auto& c : cases)
    {
        const auto spikeAt = (int) (c.at * testSampleRate);
        auto clean = c.programme;
        auto spiked = c.programme;
        spiked.setSample (0, spikeAt, 1.0e6f);

        TessalineK7vAudioProcessor reference, p;
        reference.prepareToPlay (testSampleRate, testBlockSize);
        p.prepareToPlay (testSampleRate, testBlockSize);
        processInBlocks (reference, clean, testBlockSize);
        processInBlocks (p, spiked, testBlockSize);

        const auto r = recoveryOf (clean, spiked, spikeAt);
        std::printf ("one sample at +120 dBFS in %s: back within 1 dB of the undamaged output %.2f s later (deepest dip %.1f dB)\n", c.name,
                     r.secondsToWithin1Db, r.deepestDipDb);
        EXPECT_LE (r.secondsToWithin1Db, c.within) << c.name;
    }
}

// Programme above full scale, for a moment, as a host's floating-point programme can be: the chain
// takes it as the very loud programme it is and pulls its gain down, for seconds. Not a fault: the
// figures are the README's, guarded in loose ranges.
TEST (ProcessBlock, AMomentAboveFullScaleLeavesTheOutputUnderForSeconds)
{
    struct Case
    {
        float peakDb;
        double farUnderFrom, farUnderTo, within1DbFrom, within1DbTo, dipFrom, dipTo; // seconds, dB
    };
    const Case cases[] {
        { 0.0f, 0.0, 0.5, 0.5, 3.0, 8.0, 20.0 },
        { 6.0f, 2.0, 6.0, 3.0, 8.0, 18.0, 30.0 },
        { 12.0f, 5.0, 11.0, 8.0, 14.0, 22.0, 40.0 },
    };
    const auto burstAt = (int) (4.0 * testSampleRate);
    const auto burstLength = (int) (0.05 * testSampleRate);
    const auto music = makeMusic ((int) (18.0 * testSampleRate));

    auto clean = music;
    TessalineK7vAudioProcessor reference;
    reference.prepareToPlay (testSampleRate, testBlockSize);
    processInBlocks (reference, clean, testBlockSize);

    for (const auto& c : cases)
    {
        // 50 ms of a 1 kHz tone peaking at the burst's level in place of the music, on both channels.
        auto burst = music;
        for (int channel : { 0, 1 })
            for (int i = 0; i < burstLength; ++i)
                burst.setSample (channel, burstAt + i,
                                 juce::Decibels::decibelsToGain (c.peakDb) * (float) std::sin (juce::MathConstants<double>::twoPi * 1000.0 * i / testSampleRate));

        TessalineK7vAudioProcessor p;
        p.prepareToPlay (testSampleRate, testBlockSize);
        processInBlocks (p, burst, testBlockSize);

        const auto r = recoveryOf (clean, burst, burstAt);
        std::printf ("50 ms of a 1 kHz tone at %+.0f dBFS in the music mix: more than 20 dB under for %.1f s, back within 1 dB after %.1f s, deepest dip %.1f dB\n",
                     c.peakDb, r.secondsFarUnder, r.secondsToWithin1Db, r.deepestDipDb);
        EXPECT_GE (r.secondsFarUnder, c.farUnderFrom) << c.peakDb;
        EXPECT_LE (r.secondsFarUnder, c.farUnderTo) << c.peakDb;
        EXPECT_GE (r.secondsToWithin1Db, c.within1DbFrom) << c.peakDb;
        EXPECT_LE (r.secondsToWithin1Db, c.within1DbTo) << c.peakDb;
        EXPECT_GE (r.deepestDipDb, c.dipFrom) << c.peakDb;
        EXPECT_LE (r.deepestDipDb, c.dipTo) << c.peakDb;
    }
}

TEST (ProcessBlock, HugeFiniteSamplesNeverTurnTheDryDelayIntoNaN)
{
    // The dry delay's interpolation forms differences of neighbouring samples: of +-1.7e38 they
    // overflowed to infinity, and the NaN made of it stayed in the delay for good.
    expectFiniteOutputOnEveryPath ([] (juce::AudioBuffer<float>& signal)
    {
        constexpr float huge = 1.71e38f;
        constexpr float largest = std::numeric_limits<float>::max(); // about 3.4e38

        signal.setSample (1, 1000, -huge);
        signal.setSample (1, 1001, 0.0f);
        signal.setSample (1, 1002, huge);
        for (int i = 2000; i < 2100; ++i)
            signal.setSample (i % 2, i, (i % 4 < 2 ? 1.0f : -1.0f) * (i < 2050 ? 3.0e38f : largest));
    });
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
