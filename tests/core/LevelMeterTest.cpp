// MeterFifo and the processor's input/output level meters.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "core/LevelMeter.h"
#include "core/MeterFifo.h"
#include "core/ProcessorTestSupport.h"

using namespace tessaline;
using namespace tessaline::test;

namespace
{
// Builds a one-channel buffer whose samples count up by one from `first`, so a read window's
// values show which pushed samples it holds: counting (4, 1.0f) gives 1, 2, 3, 4.
juce::AudioBuffer<float> counting (int numSamples, float first)
{
    juce::AudioBuffer<float> buffer (1, numSamples);

    for (int i = 0; i < numSamples; ++i)
        buffer.setSample (0, i, first + (float) i);

    return buffer;
}

// Feeds numBlocks * blockSize samples of stereo silence through processInBlocks in blocks of
// blockSize.
void processSilence (TessalineK7vAudioProcessor& p, int numBlocks, int blockSize = testBlockSize)
{
    juce::AudioBuffer<float> silence (2, numBlocks * blockSize);
    silence.clear();
    processInBlocks (p, silence, blockSize);
}
} // namespace

TEST (MeterFifo, StoresOneSamplePerPushUntilTheFirstReadThenWholeBlocks)
{
    MeterFifo fifo;
    fifo.allocate (2, 100);
    fifo.prepare (1, 10);
    // prepare asks for 10 channels' worth of history within the 100 allocated and gets all 10; the
    // read length starts at 9, one below the capacity.
    EXPECT_EQ (fifo.getCapacity(), 10);
    EXPECT_EQ (fifo.getReadLength(), 9);

    fifo.push (counting (4, 1.0f));
    // Before any read, a push of four samples stores just one, the first (1.0), so the write
    // position moves from 0 to 1.
    EXPECT_EQ (fifo.getWritePosition(), 1);

    float window[4] {};
    // The first read sets the read length to the 4 asked for. The newest stored sample lands last
    // in the window, and the history never written reads as zero.
    EXPECT_EQ (fifo.readLatest (window, 0, 4), 4);
    EXPECT_EQ (fifo.getReadLength(), 4);
    EXPECT_EQ (window[3], 1.0f);
    EXPECT_EQ (window[2], 0.0f);

    // capacity - readLength = 6: a block of 8 keeps its first six samples.
    fifo.push (counting (8, 10.0f));
    // Samples 10 to 15 are stored from position 1, so the write position is 1 + 6 = 7, and the
    // latest four are 12 to 15.
    EXPECT_EQ (fifo.getWritePosition(), 7);
    EXPECT_EQ (fifo.readLatest (window, 0, 4), 4);
    EXPECT_EQ (window[0], 12.0f);
    EXPECT_EQ (window[3], 15.0f);

    // Wraps around the end of the history.
    fifo.push (counting (5, 20.0f));
    // Five samples, 20 to 24, go to slots 7, 8, 9, 0 and 1, so the position is 7 + 5 - 10 = 2, and
    // the latest four, 21 to 24, straddle the wrap.
    EXPECT_EQ (fifo.getWritePosition(), 2);
    EXPECT_EQ (fifo.readLatest (window, 0, 4), 4);
    EXPECT_EQ (window[0], 21.0f);
    EXPECT_EQ (window[3], 24.0f);
}

TEST (MeterFifo, ReadsAreLimitedToCapacityAndStorageIsNeverReallocated)
{
    MeterFifo fifo;
    fifo.allocate (2, 16);
    fifo.prepare (2, 1000); // more than was allocated: limited
    EXPECT_EQ (fifo.getCapacity(), 16);

    std::vector<float> window (64, -1.0f);
    // Asking for 64 samples gets at most the capacity, 16, written to the front of the window.
    // Slot 16 and beyond keep the -1 they were filled with.
    EXPECT_EQ (fifo.readLatest (window.data(), 1, 64), 16);
    EXPECT_EQ (window[15], 0.0f);
    EXPECT_EQ (window[16], -1.0f);
    EXPECT_EQ (fifo.readLatest (window.data(), 2, 4), 0); // no such channel

    juce::AudioBuffer<float> cleared (2, 4);
    cleared.clear();
    // A read has already happened, so both blocks are stored whole: three counting samples, then
    // four zeros. The newest of the eight therefore comes from the cleared block.
    fifo.push (counting (3, 5.0f));
    fifo.push (cleared);
    EXPECT_EQ (fifo.readLatest (window.data(), 0, 8), 8);
    EXPECT_EQ (window[7], 0.0f);
}

TEST (LevelMeters, ReportMinus61BeforePrepare)
{
    TessalineK7vAudioProcessor p;

    for (int channel : { 0, 1 })
    {
        EXPECT_EQ (p.getPeakLevel (channel), -61.0f);
        EXPECT_EQ (p.getRmsLevel (channel), -61.0f);
    }

    // After prepareToPlay, silence reads as the -100 floor instead of the -61 shown before it.
    p.prepareToPlay (testSampleRate, testBlockSize);
    EXPECT_EQ (p.getRmsLevel (0), -100.0f);
    EXPECT_EQ (p.getPeakLevel (1), -100.0f);
}

TEST (LevelMeters, FullScaleSineReadsMinus3dBRmsAnd0dBPeak)
{
    TessalineK7vAudioProcessor p;
    p.prepareToPlay (testSampleRate, testBlockSize);

    // The first reading opens the window; from then on whole blocks are stored.
    p.getRmsLevel (0);
    p.getRmsLevel (1);
    p.getPeakLevel (0);
    p.getPeakLevel (1);

    auto sine = makeSine (2, 40 * testBlockSize, 1000.0, testSampleRate);
    processInBlocks (p, sine, testBlockSize);

    for (int channel : { 0, 1 })
    {
        // A full-scale sine has an RMS of 1/sqrt(2), and 20 * log10(0.7071) = -3.0103 dB; its peak
        // touches 1.0, which is 0 dB.
        EXPECT_NEAR (p.getRmsLevel (channel), -3.0103f, 0.005f);
        EXPECT_NEAR (p.getPeakLevel (channel), 0.0f, 0.001f);
    }
}

TEST (LevelMeters, AQuieterReadingFallsLinearlyAtTheBlockRate)
{
    TessalineK7vAudioProcessor p;
    p.prepareToPlay (testSampleRate, testBlockSize);
    p.getPeakLevel (0);

    auto sine = makeSine (2, 4 * testBlockSize, 1000.0, testSampleRate);
    processInBlocks (p, sine, testBlockSize);
    const auto top = p.getPeakLevel (0);
    EXPECT_NEAR (top, 0.0f, 0.001f);

    // One silent block, then the poll that starts the fall towards -100.
    processSilence (p, 1);
    EXPECT_EQ (p.getPeakLevel (0), top);

    // 33599 steps at 48 kHz, each block advancing 512 + 2048 of them.
    const auto perBlock = (-100.0f - top) * 2560.0f / 33599.0f;
    auto previous = top;

    for (int block = 1; block <= 13; ++block)
    {
        processSilence (p, 1);
        const auto level = p.getPeakLevel (0);
        EXPECT_NEAR (level - previous, perBlock, 0.01f) << "block " << block;
        previous = level;
    }

    processSilence (p, 1);
    EXPECT_EQ (p.getPeakLevel (0), -100.0f);
}

TEST (LevelMeters, ALouderReadingShowsAtOnceAndTheLevelsToggleChoosesTheOutput)
{
    TessalineK7vAudioProcessor p;
    p.setBypass (true);
    p.prepareToPlay (testSampleRate, testBlockSize);
    // This first poll opens the window, so later blocks are stored whole.
    p.getPeakLevel (0);
    processSilence (p, 10);
    EXPECT_EQ (p.getPeakLevel (0), -100.0f);

    // Metering the output: the bypassed output is the input 108 samples late, so a loud block
    // shorter than that still leaves silence at the output.
    p.setLevelsToggle (true, 0);
    auto shortLoud = makeSine (2, 64, 1000.0, testSampleRate);
    processInBlocks (p, shortLoud, 64);
    EXPECT_EQ (p.getPeakLevel (0), -100.0f);

    // Back on the input, the same 64-sample burst shows at full scale in the very next reading,
    // with no rise.
    p.setLevelsToggle (false, 0);
    auto again = makeSine (2, 64, 1000.0, testSampleRate);
    processInBlocks (p, again, 64);
    EXPECT_NEAR (p.getPeakLevel (0), 0.0f, 0.001f);
}

TEST (LevelMeters, LowSampleRatesShortenTheRmsWindowSoTheMeterStillMoves)
{
    constexpr double lowRate = 8000.0;
    TessalineK7vAudioProcessor p;
    p.prepareToPlay (lowRate, testBlockSize);
    EXPECT_EQ (p.getRmsLevel (0), -100.0f);

    auto loud = makeSine (2, 40 * testBlockSize, 1000.0, lowRate, 0.5f);
    processInBlocks (p, loud, testBlockSize);
    // A sine of amplitude 0.5 has an RMS of 0.3536, and 20 * log10(0.3536) = -9.0309 dB.
    EXPECT_NEAR (p.getRmsLevel (0), -9.0309f, 0.01f);

    auto louder = makeSine (2, 40 * testBlockSize, 1000.0, lowRate, 1.0f);
    processInBlocks (p, louder, testBlockSize);
    // Doubling the amplitude adds 6.02 dB, giving -3.0103. The reading moves all the way because
    // the new blocks fill the shortened window.
    EXPECT_NEAR (p.getRmsLevel (0), -3.0103f, 0.01f);
}

TEST (LevelMeters, WindowAndRampFollowTheRate)
{
    struct Case
    {
        double rate;
        int blockSize;
        int rmsWindow;
        int rampSteps;
    };

    // The ramp is the rate times the 0.7 passed below, minus one: 48000 * 0.7 - 1 = 33599. The
    // window is 14400 unless the history (rate + 1) minus the block is shorter: at 8 kHz that
    // gives 8001 - 512 = 7489, and a block of 8192 leaves 1. At 384 kHz the history stops at
    // highestSampleRate + 1, but the ramp still follows the full rate.
    const Case cases[] {
        { 48000.0, 512, 14400, 33599 },
        { 44100.0, 512, 14400, 30869 },
        { 8000.0, 512, 8001 - 512, 5599 },
        { 8000.0, 8192, 1, 5599 },
        { 384000.0, 512, 14400, 268799 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        LevelMeter meter (LevelMeter::Measure::rms, 14400, 0.7f);
        meter.prepare (c.rate, 2, c.blockSize);
        EXPECT_EQ (meter.getActiveWindowLength(), c.rmsWindow);
        EXPECT_EQ (meter.getRampSteps(), c.rampSteps);
        EXPECT_EQ (meter.getFifo().getCapacity(), (int) std::min (c.rate, LevelMeter::highestSampleRate) + 1);
    }
}

TEST (LevelMeters, PollingWhilePrepareChangesTheRateStaysInsideTheStorage)
{
    // Run under the sanitizer build this proves more; here it must simply not crash.
    TessalineK7vAudioProcessor p;
    p.prepareToPlay (testSampleRate, testBlockSize);
    std::atomic<bool> done { false };

    std::thread reader ([&]
    {
        while (! done.load())
            for (int channel : { 0, 1 })
            {
                const auto rms = p.getRmsLevel (channel);
                const auto peak = p.getPeakLevel (channel);
                // -61 is the reading before any prepare; otherwise readings stay between the -100
                // floor and just above full scale.
                EXPECT_TRUE (rms == -61.0f || (rms >= -100.0f && rms <= 1.0f));
                EXPECT_TRUE (peak == -61.0f || (peak >= -100.0f && peak <= 1.0f));
            }
    });

    for (int round = 0; round < 20; ++round)
    {
        for (const auto rate : { 8000.0, 192000.0, 44100.0, 96000.0 })
        {
            // Each round alternates block sizes of 64 and 4096, so every prepare changes the rate,
            // the block size or both while the reader keeps polling.
            p.prepareToPlay (rate, round % 2 == 0 ? 64 : 4096);
            auto sine = makeSine (2, 4096, 1000.0, rate);
            processInBlocks (p, sine, 64);
        }
    }

    done = true;
    reader.join();
}
