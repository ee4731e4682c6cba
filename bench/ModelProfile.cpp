// Drives the processing model alone over a few seconds of a synthetic music mix at 48 kHz, with the
// default settings, for instruction counting under callgrind:
//     valgrind --tool=callgrind --toggle-collect='tessaline::ProcessingModel::step*' build/bench/model_profile 4
// (the toggle leaves the mix's own synthesis out of the count). It prints the count's denominator
// (stereo samples) and a checksum so that the work cannot be optimised away. For a quick look at
// whether a change moved the output, `model_profile 4 --write FILE` on one build and
// `model_profile 4 --compare FILE` on another print the largest difference of the output samples,
// meter pairs and loudness readings. The mix has what real programme has and noise lacks: a kick, a bass line, chords, a
// voice-like line with vibrato, hats, stereo placement, and a quiet passage.
// `--codec N` (after the seconds, or after --write/--compare FILE) chooses a codec from the start;
// `--codec N,M` switches to M half-way through.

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

#include "engine/ProcessingModel.h"

namespace
{
constexpr double rate = 48000.0;
constexpr double pi = 3.141592653589793;

double engineGain (double decibels) { return std::pow (10.0, 0.05 * decibels); }

void setDefaults (tessaline::TunableParameters& p)
{
    p.driveGain.store (engineGain (25.0));
    p.freezeGateThresholdGain.store (engineGain (-55.0));
    p.density.store (0.5);
    p.detail.store (0.33);
    p.lowsGain.store (1.0);
    p.highsGain.store (1.0);
    p.tessalineBass.store (0.0);
    p.gateToZero.store (1.0);
    p.lufsTargetGain.store (engineGain (-16.0));
    p.lufsDriveGain.store (1.0);
    p.aesLoudnessMode.store (0.0);
    p.sixtySecondWindow.store (0.0);
    p.truePeakGain.store (engineGain (-1.0));
    p.masterOutGain.store (1.0);
    p.codec.store (0.0);
    p.monoBass.store (0.0);
    p.brillianceGain.store (1.0);
    p.presenceGain.store (engineGain (-1.0));
    p.ituCompliance.store (1.0);
    p.bassTightness.store (1.4);
}

/** A small deterministic arrangement at 120 beats per minute. */
class SyntheticMix
{
public:
    void next (double& left, double& right) noexcept
    {
        const auto t = (double) n / rate;
        const auto beat = std::fmod (t, 0.5);
        const auto bar = (int) (t / 2.0);

        // Kick: a falling sine with a fast decay on every beat.
        const auto kickPhase = 2.0 * pi * (45.0 * beat + 60.0 * (1.0 - std::exp (-beat * 30.0)) / 30.0);
        const auto kick = std::sin (kickPhase) * std::exp (-beat * 9.0);

        // Bass line: a few harmonics on a root that moves every bar.
        static constexpr double roots[] { 55.0, 49.0, 65.41, 41.2 };
        const auto root = roots[bar % 4];
        bassPhase += root / rate;
        auto bass = 0.0;
        for (int h = 1; h <= 6; ++h)
            bass += std::sin (2.0 * pi * h * bassPhase) / h;

        // Chords: three voices an octave and more above, slowly swelling.
        auto chord = 0.0;
        for (const auto ratio : { 4.0, 5.04, 5.99 })
            chord += std::sin (2.0 * pi * root * ratio * t) * (0.6 + 0.4 * std::sin (2.0 * pi * 0.25 * t));

        // A voice-like line with vibrato and a few formant-ish harmonics.
        const auto pitch = 220.0 * (1.0 + 0.01 * std::sin (2.0 * pi * 5.5 * t)) * (bar % 2 ? 1.122 : 1.0);
        voicePhase += pitch / rate;
        const auto voice = 0.5 * std::sin (2.0 * pi * voicePhase) + 0.3 * std::sin (4.0 * pi * voicePhase)
                           + 0.2 * std::sin (6.0 * pi * voicePhase) + 0.1 * std::sin (14.0 * pi * voicePhase);

        // Hats: white noise, high-passed by a first difference, on the off-beats.
        state = state * 1664525u + 1013904223u;
        const auto white = (double) (state >> 8) / 8388608.0 - 1.0;
        const auto hatEnvelope = std::exp (-std::fmod (t + 0.25, 0.5) * 40.0);
        const auto hat = (white - lastWhite) * hatEnvelope;
        lastWhite = white;

        // Every fourth bar is quiet: the gates and followers see both sides.
        const auto level = bar % 4 == 3 ? 0.1 : 1.0;
        left = level * (0.35 * kick + 0.2 * bass + 0.08 * chord + 0.12 * voice + 0.05 * hat);
        right = level * (0.35 * kick + 0.2 * bass + 0.05 * chord + 0.15 * voice + 0.07 * hat);
        ++n;
    }

private:
    std::int64_t n = 0;
    double bassPhase = 0.0;
    double voicePhase = 0.0;
    std::uint32_t state = 0x5eed1234u;
    double lastWhite = 0.0;
};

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
    setDefaults (parameters);
    const auto codec = codecChoice (argc, argv);
    parameters.codec.store (codec.first);
    model->initialise();

    SyntheticMix mix;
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
