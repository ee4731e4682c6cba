// Real-time headroom of the engine: one minute of stereo noise at 48 kHz through TessalineProcessor in
// host-sized blocks of 64 and of 512 samples, on one thread. Reports seconds of audio per CPU second,
// the slowest block and the 99.99th percentile of the block times against the real-time budget.
//
// A block's time as measured includes whatever the operating system (or, on a virtual machine, the
// host) did to the thread meanwhile. The engine is prepared afresh before every run, so block k does the
// same work in every run; interruptions strike different blocks in different runs. The fastest of the
// runs' times for each block is therefore the engine's own cost of that block, and the "engine" figures
// are taken from those. Every block's time is kept in an array sized before the run and examined after it.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <ctime>
#include <memory>
#include <vector>

#include "core/TessalineProcessor.h"

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int programmeSeconds = 60;
constexpr int programmeLength = programmeSeconds * (int) sampleRate;
constexpr float noiseLevel = 0.5f; // about -6 dBFS peak
constexpr int runs = 5;
constexpr double blockTimePercentile = 99.99;

/** The same noise on every run and every machine: a plain linear congruential generator. */
juce::AudioBuffer<float> makeProgramme()
{
    juce::AudioBuffer<float> programme (2, programmeLength);
    std::uint32_t state = 0x2545f491u;

    for (int channel = 0; channel < programme.getNumChannels(); ++channel)
    {
        auto* samples = programme.getWritePointer (channel);
        for (int i = 0; i < programmeLength; ++i)
        {
            state = state * 1664525u + 1013904223u;
            const auto uniform = (float) (state >> 8) / 16777216.0f;
            samples[i] = (uniform * 2.0f - 1.0f) * noiseLevel;
        }
    }

    return programme;
}

double cpuSecondsNow()
{
    return (double) std::clock() / CLOCKS_PER_SEC;
}

/** The block time that all but 0.01 % of the blocks stay within; reorders the times. */
double percentileOf (std::vector<double>& times)
{
    if (times.empty())
        return 0.0;
    const auto rank = (size_t) std::ceil (blockTimePercentile / 100.0 * (double) times.size()) - 1;
    std::nth_element (times.begin(), times.begin() + (std::ptrdiff_t) rank, times.end());
    return times[rank];
}

void EngineOnOneMinuteOfNoise (benchmark::State& state)
{
    const auto blockSize = (int) state.range (0);
    const auto blockBudgetSeconds = blockSize / sampleRate;

    static const auto programme = makeProgramme();
    juce::AudioBuffer<float> work (2, programmeLength);

    auto engine = std::make_unique<tessaline::TessalineProcessor>();

    double cpuSeconds = 0.0;
    double slowestBlockSeconds = 0.0;
    double slowestBlockAt = 0.0; // where in the programme it started, seconds
    std::int64_t runsDone = 0;

    const auto blocksPerRun = (size_t) ((programmeLength + blockSize - 1) / blockSize);
    std::vector<double> blockSeconds (blocksPerRun * (size_t) state.max_iterations);
    size_t blocksTimed = 0;

    for (auto _ : state)
    {
        state.PauseTiming();
        work.makeCopyOf (programme, true);
        engine->prepare ({ sampleRate, (juce::uint32) blockSize, 2 });
        state.ResumeTiming();

        const auto cpuStart = cpuSecondsNow();

        for (int start = 0; start < programmeLength; start += blockSize)
        {
            const auto length = std::min (blockSize, programmeLength - start);
            juce::dsp::AudioBlock<float> block (work.getArrayOfWritePointers(), 2, (size_t) start, (size_t) length);

            const auto blockStart = std::chrono::steady_clock::now();
            // The processor switches denormals off around every block it hands the engine; time the
            // engine under the same conditions.
            juce::ScopedNoDenormals noDenormals;
            engine->process (block);
            const auto blockEnd = std::chrono::steady_clock::now();

            const auto seconds = std::chrono::duration<double> (blockEnd - blockStart).count();
            if (blocksTimed < blockSeconds.size())
                blockSeconds[blocksTimed++] = seconds;
            if (seconds > slowestBlockSeconds)
            {
                slowestBlockSeconds = seconds;
                slowestBlockAt = start / sampleRate;
            }
        }

        cpuSeconds += cpuSecondsNow() - cpuStart;
        ++runsDone;
        benchmark::DoNotOptimize (work.getReadPointer (0));
        benchmark::ClobberMemory();
    }

    blockSeconds.resize (blocksTimed);

    // For looking at where slow blocks come from: TESSALINE_BLOCK_TIMES=path writes every block's time.
    if (const auto* path = std::getenv ("TESSALINE_BLOCK_TIMES"))
        if (auto* file = std::fopen ((std::string (path) + "." + std::to_string (blockSize)).c_str(), "wb"))
        {
            std::fwrite (blockSeconds.data(), sizeof (double), blockSeconds.size(), file);
            std::fclose (file);
        }

    // The engine's own cost of each block: the fastest of the runs.
    std::vector<double> engineBlockSeconds;
    if (runsDone > 0 && blocksTimed == blocksPerRun * (size_t) runsDone)
    {
        engineBlockSeconds.assign (blockSeconds.begin(), blockSeconds.begin() + (std::ptrdiff_t) blocksPerRun);
        for (size_t run = 1; run < (size_t) runsDone; ++run)
            for (size_t block = 0; block < blocksPerRun; ++block)
                engineBlockSeconds[block] = std::min (engineBlockSeconds[block], blockSeconds[run * blocksPerRun + block]);
    }
    const auto engineSlowestBlockSeconds = engineBlockSeconds.empty()
                                               ? 0.0
                                               : *std::max_element (engineBlockSeconds.begin(), engineBlockSeconds.end());

    // The engine's own real-time factor, from those same per-block times: steadier than the CPU time
    // of whole runs on a machine that others share.
    double engineSeconds = 0.0;
    for (const auto seconds : engineBlockSeconds)
        engineSeconds += seconds;

    const auto percentileSeconds = percentileOf (blockSeconds);
    const auto enginePercentileSeconds = percentileOf (engineBlockSeconds);

    state.counters["realTimeFactor"] = (double) programmeSeconds * (double) runsDone / cpuSeconds;
    state.counters["percentileBlockMs"] = percentileSeconds * 1000.0;
    state.counters["percentileBlockShareOfBudget"] = percentileSeconds / blockBudgetSeconds;
    state.counters["slowestBlockMs"] = slowestBlockSeconds * 1000.0;
    state.counters["blockBudgetMs"] = blockBudgetSeconds * 1000.0;
    state.counters["slowestBlockShareOfBudget"] = slowestBlockSeconds / blockBudgetSeconds;
    state.counters["slowestBlockAtSeconds"] = slowestBlockAt;
    state.counters["engineRealTimeFactor"] = engineSeconds > 0.0 ? programmeSeconds / engineSeconds : 0.0;
    state.counters["enginePercentileShareOfBudget"] = enginePercentileSeconds / blockBudgetSeconds;
    state.counters["engineSlowestShareOfBudget"] = engineSlowestBlockSeconds / blockBudgetSeconds;
}
} // namespace

// The argument is the host's block size in samples.
BENCHMARK (EngineOnOneMinuteOfNoise)->Arg (64)->Arg (512)->Unit (benchmark::kMillisecond)->Iterations (runs);

BENCHMARK_MAIN();
