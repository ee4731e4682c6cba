// Drives the processing model alone over a few seconds of the tests' synthetic music at 48 kHz, with
// the parameters' defaults, for instruction counting under callgrind:
//     valgrind --tool=callgrind --toggle-collect='tessaline::ProcessingModel::step(*' build/bench/model_profile 4
// (the toggle leaves the music's own synthesis out of the count). It prints the count's denominator
// (stereo samples) and a checksum so that the work cannot be optimised away. For a quick look at
// whether a change moved the output, `model_profile 4 --write FILE` on one build and
// `model_profile 4 --compare FILE` on another print the largest difference of the output samples,
// meter pairs and loudness readings.
// `--codec N` (after the seconds, or after --write/--compare FILE) chooses a codec from the start;
// `--codec N,M` switches to M half-way through. `--baseline` runs the chain's baseline form on a processor
// that has the wide one. `--busy` runs the busy programme instead (BusyProgramme.h: the music pushed hot
// into a loud target, so the peak limiter works, while the tone controls move); without it the
// programme is the music at the parameters' defaults, as the figures recorded so far were counted on.
// `--skip S` runs S seconds of the programme before the counted seconds without callgrind's
// instrumentation (run it with --instr-atstart=no; the program starts the instrumentation itself), so
// a count can start where the engine has settled. Valgrind still runs those seconds slowly: with
// `--save-lead-in FILE` the program runs them alone at full speed and keeps where they left the model
// and the music in FILE (the model is plain data, its bytes are its state), and `--lead-in FILE` in a
// run of the same build with the same options starts the counted seconds from there.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <utility>
#include <vector>

#include "BusyProgramme.h"
#include "engine/EngineTestSignals.h"
#include "engine/ProcessingModel.h"
#include "engine/blocks/lanes/InstructionSet.h"
#include "engine/SyntheticMusic.h"

#if defined(__has_include)
    #if __has_include(<valgrind/callgrind.h>)
        #include <valgrind/callgrind.h>
    #endif
#endif
#if ! defined(CALLGRIND_START_INSTRUMENTATION)
    #define CALLGRIND_START_INSTRUMENTATION
#endif

namespace
{
constexpr double rate = 48000.0;

/** The codec before and after half-way, from `--codec N` or `--codec N,M`; off without the option. */
std::pair<double, double> codecChoice (int argc, char** argv)
{
    for (int i = 2; i + 1 < argc; ++i)
    {
        if (std::strcmp (argv[i], "--codec") == 0)
        {
            char* rest = nullptr;
            const auto first = std::strtod (argv[i + 1], &rest);
            return { first, rest != nullptr && *rest == ',' ? std::atof (rest + 1) : first };
        }
    }
    return { 0.0, 0.0 };
}

/** The text after `option`, or nullptr without it. */
const char* optionText (int argc, char** argv, const char* option)
{
    for (int i = 2; i + 1 < argc; ++i)
        if (std::strcmp (argv[i], option) == 0)
            return argv[i + 1];
    return nullptr;
}

/** The value after `option`, or fallback without it. */
double optionValue (int argc, char** argv, const char* option, double fallback)
{
    for (int i = 2; i + 1 < argc; ++i)
        if (std::strcmp (argv[i], option) == 0)
            return std::atof (argv[i + 1]);
    return fallback;
}

bool hasFlag (int argc, char** argv, const char* flag)
{
    for (int i = 2; i < argc; ++i)
        if (std::strcmp (argv[i], flag) == 0)
            return true;
    return false;
}
} // namespace

int main (int argc, char** argv)
{
    const auto seconds = argc > 1 ? std::atof (argv[1]) : 4.0;
    const auto skipped = (std::int64_t) (optionValue (argc, argv, "--skip", 0.0) * rate);
    const auto length = skipped + (std::int64_t) (seconds * rate);
    const auto* writePath = argc > 3 && std::strcmp (argv[2], "--write") == 0 ? argv[3] : nullptr;
    const auto* comparePath = argc > 3 && std::strcmp (argv[2], "--compare") == 0 ? argv[3] : nullptr;
    std::vector<double> record;

    auto model = std::make_unique<tessaline::ProcessingModel>();
    tessaline::TunableParameters parameters;
    tessaline::test::setParameterDefaults (parameters);
    if (hasFlag (argc, argv, "--baseline") || hasFlag (argc, argv, "--no-avx")) // the second: its earlier name
        tessaline::enableWideForms (false);
    const auto busy = hasFlag (argc, argv, "--busy");
    if (busy)
        tessaline::bench::setBusySettings (parameters, 0);
    const auto codec = codecChoice (argc, argv);
    parameters.codec.store (codec.first);
    model->initialise();

    tessaline::test::SyntheticMusic mix;
    double checksum = 0.0;
    std::int64_t first = 0;

    // The lead-in's end state: the model's and the music's bytes, both plain data.
    const auto* saveLeadIn = optionText (argc, argv, "--save-lead-in");
    const auto* leadIn = optionText (argc, argv, "--lead-in");
    if (leadIn != nullptr)
    {
        std::ifstream file (leadIn, std::ios::binary);
        file.read ((char*) model.get(), sizeof (tessaline::ProcessingModel));
        file.read ((char*) &mix, sizeof mix);
        if (! file)
        {
            std::fprintf (stderr, "cannot read the lead-in %s\n", leadIn);
            return 1;
        }
        first = skipped;
        if (first > length / 2)
            parameters.codec.store (codec.second);
        if (busy && first > 0)
            tessaline::bench::setBusySettings (parameters, first - first % tessaline::bench::busySettingsInterval);
    }

    for (std::int64_t i = first; i < length; ++i)
    {
        if (i == skipped)
        {
            if (saveLeadIn != nullptr)
            {
                std::ofstream file (saveLeadIn, std::ios::binary);
                file.write ((const char*) model.get(), sizeof (tessaline::ProcessingModel));
                file.write ((const char*) &mix, sizeof mix);
                return file ? 0 : 1;
            }
            CALLGRIND_START_INSTRUMENTATION;
        }
        if (i == length / 2)
            parameters.codec.store (codec.second);
        if (busy && i > 0 && i % tessaline::bench::busySettingsInterval == 0)
            tessaline::bench::setBusySettings (parameters, i);
        mix.next (model->inputLeft, model->inputRight);
        if (busy)
        {
            model->inputLeft *= tessaline::bench::busyMusicGain;
            model->inputRight *= tessaline::bench::busyMusicGain;
        }
        model->step (parameters);
        checksum += model->outputLeft - model->outputRight;

        if (writePath != nullptr || comparePath != nullptr)
        {
            record.insert (record.end(), { model->outputLeft, model->outputRight, model->momentaryPair.older,
                                           model->shortTermPair.older, model->integratedDisplay });
            for (const auto& pair : model->meterPairs)
                record.push_back (pair.older);
        }
    }

    model->terminate();
    std::printf ("%lld stereo samples counted, checksum %.17g\n", (long long) (length - skipped), checksum);

    if (writePath != nullptr)
        std::ofstream (writePath, std::ios::binary).write ((const char*) record.data(), (std::streamsize) (record.size() * sizeof (double)));

    if (comparePath != nullptr)
    {
        std::vector<double> reference (record.size());
        std::ifstream (comparePath, std::ios::binary).read ((char*) reference.data(), (std::streamsize) (reference.size() * sizeof (double)));
        constexpr int perSample = 11;
        double largest = 0.0, largestOutput = 0.0;
        for (size_t i = 0; i < record.size(); ++i)
        {
            const auto d = std::abs (record[i] - reference[i]);
            largest = std::max (largest, d);
            if (i % perSample < 2)
                largestOutput = std::max (largestOutput, d);
        }
        std::printf ("largest difference: output samples %.3g, all values %.3g\n", largestOutput, largest);
    }
    return 0;
}
