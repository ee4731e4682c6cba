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
// that has the wide one.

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

#include "engine/EngineTestSignals.h"
#include "engine/ProcessingModel.h"
#include "engine/blocks/InstructionSet.h"
#include "engine/SyntheticMusic.h"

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
} // namespace

int main (int argc, char** argv)
{
    const auto seconds = argc > 1 ? std::atof (argv[1]) : 4.0;
    const auto length = (std::int64_t) (seconds * rate);
    const auto* writePath = argc > 3 && std::strcmp (argv[2], "--write") == 0 ? argv[3] : nullptr;
    const auto* comparePath = argc > 3 && std::strcmp (argv[2], "--compare") == 0 ? argv[3] : nullptr;
    std::vector<double> record;

    auto model = std::make_unique<tessaline::ProcessingModel>();
    tessaline::TunableParameters parameters;
    tessaline::test::setParameterDefaults (parameters);
    for (int i = 2; i < argc; ++i)
        if (std::strcmp (argv[i], "--baseline") == 0 || std::strcmp (argv[i], "--no-avx") == 0) // the second: its earlier name
            tessaline::enableWideForms (false);
    const auto codec = codecChoice (argc, argv);
    parameters.codec.store (codec.first);
    model->initialise();

    tessaline::test::SyntheticMusic mix;
    double checksum = 0.0;

    for (std::int64_t i = 0; i < length; ++i)
    {
        if (i == length / 2)
            parameters.codec.store (codec.second);
        mix.next (model->inputLeft, model->inputRight);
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
    std::printf ("%lld stereo samples, checksum %.17g\n", (long long) length, checksum);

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
