// Real-time headroom of the engine: one minute of stereo noise at 48 kHz through TessalineProcessor in
// host-sized blocks of 64 and of 512 samples, on one thread. Reports seconds of audio per CPU second,
// the slowest block and the 99.99th percentile of the block times against the real-time budget.
//
// A block's time as measured includes whatever the operating system (or, on a virtual machine, the
// host) did to the thread meanwhile. The engine is prepared afresh before every run, so block k does the
// same work in every run; interruptions strike different blocks in different runs. The fastest of the
// runs' times for each block is therefore the engine's own cost of that block, and the "engine" figures
// are taken from those. Every block's time is kept in an array sized before the run and examined after it.
//
// `--busy` runs the busy programme (BusyProgramme.h: the tests' synthetic music pushed hot into a loud
// target while the tone controls move) instead of the noise at the parameters' defaults. The first
// block after a prepare is reported apart (firstBlockMs against the median block, medianBlockMs):
// whatever prepare leaves for the audio thread to set up lands in it.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <memory>
#include <vector>

#include "BusyProgramme.h"
#include "core/TessalineK7vAudioProcessor.h"
#include "core/TessalineProcessor.h"
#include "engine/SyntheticMusic.h"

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

/** The busy programme's music: the synthetic mix pushed hot (its settings are set block by block). */
juce::AudioBuffer<float> makeBusyProgramme()
{
    juce::AudioBuffer<float> programme (2, programmeLength);
    tessaline::test::SyntheticMusic mix;
    auto* left = programme.getWritePointer (0);
    auto* right = programme.getWritePointer (1);

    for (int i = 0; i < programmeLength; ++i)
    {
        double l = 0.0, r = 0.0;
        mix.next (l, r);
        left[i] = (float) (tessaline::bench::busyMusicGain * l);
        right[i] = (float) (tessaline::bench::busyMusicGain * r);
    }

    return programme;
}

bool busyProgramme = false;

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

void EngineOnOneMinute (benchmark::State& state)
{
    const auto blockSize = (int) state.range (0);
    const auto blockBudgetSeconds = blockSize / sampleRate;

    static const auto programme = busyProgramme ? makeBusyProgramme() : makeProgramme();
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
        if (busyProgramme)
            tessaline::bench::setBusySettings (engine->getParameters(), 0);
        state.ResumeTiming();

        const auto cpuStart = cpuSecondsNow();

        for (int start = 0; start < programmeLength; start += blockSize)
        {
            const auto length = std::min (blockSize, programmeLength - start);
            juce::dsp::AudioBlock<float> block (work.getArrayOfWritePointers(), 2, (size_t) start, (size_t) length);
            // A host hands automation over between blocks; the settings stand for every sample of one.
            if (busyProgramme && start > 0)
                tessaline::bench::setBusySettings (engine->getParameters(), start);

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

    // The first block after a prepare against a usual one (the median), both the engine's own.
    const auto firstBlockSeconds = engineBlockSeconds.empty() ? 0.0 : engineBlockSeconds.front();
    auto sortedEngineBlocks = engineBlockSeconds;
    std::nth_element (sortedEngineBlocks.begin(), sortedEngineBlocks.begin() + (std::ptrdiff_t) (sortedEngineBlocks.size() / 2),
                      sortedEngineBlocks.end());
    const auto medianBlockSeconds = sortedEngineBlocks.empty() ? 0.0 : sortedEngineBlocks[sortedEngineBlocks.size() / 2];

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
    state.counters["firstBlockMs"] = firstBlockSeconds * 1000.0;
    state.counters["medianBlockMs"] = medianBlockSeconds * 1000.0;
}
} // namespace

/** The first blocks after a prepare through the whole plug-in processor, as a host runs it: prepared
    afresh many times, each block's fastest time over the preparations, so the machine's interruptions
    drop out. Reports the first block and the usual one (the median of the rest), in milliseconds and
    against the block's budget at the rate the argument names (the engine's work does not depend on it). */
void ProcessorFirstBlocksAfterPrepare (benchmark::State& state)
{
    constexpr int blockSize = 64;
    constexpr int blocksTimed = 64;
    constexpr int preparations = 40;
    const auto rate = (double) state.range (0);
    const auto budgetSeconds = blockSize / rate;

    juce::ScopedJuceInitialiser_GUI framework;
    auto processor = std::make_unique<TessalineK7vAudioProcessor>();
    const auto programme = makeBusyProgramme();
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    std::vector<double> fastest ((size_t) blocksTimed, 1.0e9);

    for (auto _ : state)
    {
        for (int preparation = 0; preparation < preparations; ++preparation)
        {
            processor->prepareToPlay (rate, blockSize);
            for (int b = 0; b < blocksTimed; ++b)
            {
                for (int channel = 0; channel < 2; ++channel)
                    block.copyFrom (channel, 0, programme, channel, b * blockSize, blockSize);
                const auto start = std::chrono::steady_clock::now();
                processor->processBlock (block, midi);
                const auto end = std::chrono::steady_clock::now();
                auto& best = fastest[(size_t) b];
                best = std::min (best, std::chrono::duration<double> (end - start).count());
            }
            processor->releaseResources();
        }
    }

    auto rest = std::vector<double> (fastest.begin() + 1, fastest.end());
    std::nth_element (rest.begin(), rest.begin() + (std::ptrdiff_t) (rest.size() / 2), rest.end());
    const auto usual = rest[rest.size() / 2];
    state.counters["firstBlockMs"] = fastest.front() * 1000.0;
    state.counters["usualBlockMs"] = usual * 1000.0;
    state.counters["firstBlockShareOfBudget"] = fastest.front() / budgetSeconds;
    state.counters["usualBlockShareOfBudget"] = usual / budgetSeconds;
    state.counters["firstOverUsual"] = fastest.front() / usual;
}

int main (int argc, char** argv)
{
    // Our one option, taken out before the benchmark library reads the rest.
    int kept = 1;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp (argv[i], "--busy") == 0)
            busyProgramme = true;
        else
            argv[kept++] = argv[i];
    }
    argc = kept;

    // The argument is the host's block size in samples.
    benchmark::RegisterBenchmark (busyProgramme ? "EngineOnOneMinuteOfBusyMusic" : "EngineOnOneMinuteOfNoise", EngineOnOneMinute)
        ->Arg (64)
        ->Arg (512)
        ->Unit (benchmark::kMillisecond)
        ->Iterations (runs);

    // The argument is the host's sample rate.
    benchmark::RegisterBenchmark ("ProcessorFirstBlocksAfterPrepare", ProcessorFirstBlocksAfterPrepare)
        ->Arg (48000)
        ->Arg (384000)
        ->Unit (benchmark::kMillisecond)
        ->Iterations (1);

    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
