// Guards the whole chain's behaviour against unintended change while its arithmetic is reworked for
// speed. Seven programmes with their settings run through the model; what comes out (output samples,
// the six meters, the gate flags, the band activity and the three loudness readings) is reduced to
// statistics over 100 ms windows and to two short excerpts of every value, and compared with the
// reference recorded from the straightforward chain, within an absolute tolerance. Rounding may move;
// a changed coefficient, a dropped term or a decision taken on another sample may not.
//
// How the reference was made and how to remake it when the chain's behaviour changes on purpose:
// tests/engine/golden/README.md.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/EngineTestSignals.h"
#include "engine/ProcessingModel.h"
#include "engine/SyntheticMusic.h"
#include "engine/golden/GoldenReference.h"

namespace tessaline
{
namespace
{
    /** The largest difference any recorded value may show: -140 dBFS on the output samples. A
        changed decision (a gate flag, a meter rounded to the other tenth) exceeds it by far.
        The reference was recorded with glibc's mathematics on a processor with AVX and FMA. The
        C library's sines, exponentials, logarithms and powers (of the programmes and of the chain)
        round differently in the last bits on a processor without them, and differently again in the
        Windows build's C library; the hottest programme carries that to 1.1e-8 and 1.6e-8 on the
        output. */
    constexpr double tolerance = 1.0e-7;

    constexpr int windowLength = 4800; // 100 ms at 48 kHz
    constexpr int excerptLength = 32;
    constexpr int numMeters = ProcessingModel::numMeters;
    constexpr int numGates = ProcessingModel::numGates;

    /** Every value the model hands out in one sample, in a fixed order. */
    constexpr int numValues = 2 + numMeters + numGates + 1 + 3;

    std::array<double, numValues> valuesOf (const ProcessingModel& m)
    {
        std::array<double, numValues> v {};
        size_t i = 0;
        v[i++] = m.outputLeft;
        v[i++] = m.outputRight;
        for (const auto& pair : m.meterPairs)
            v[i++] = pair.older;
        for (const auto flag : m.gateFlags)
            v[i++] = (double) flag;
        v[i++] = m.bandActivity;
        v[i++] = m.momentaryPair.older;
        v[i++] = m.shortTermPair.older;
        v[i++] = m.integratedDisplay;
        return v;
    }

    const char* valueName (int index)
    {
        static const char* const names[numValues] { "output left", "output right", "LOW meter", "MID meter",
                                                    "PRES meter", "HIGH meter", "LIM meter", "LU G/R meter",
                                                    "gate 1", "gate 2", "gate 3", "gate 4", "gate 5",
                                                    "band activity", "momentary", "short-term", "integrated" };
        return names[index];
    }

    /** What one 100 ms window keeps of every value: its mean, its root mean square, its largest and
        its smallest. Each moves by no more than the samples do, so the tolerance holds for all. */
    struct WindowStatistics
    {
        std::array<double, numValues> sum {}, sumOfSquares {}, largest {}, smallest {};
        int count = 0;

        void add (const std::array<double, numValues>& v)
        {
            for (size_t i = 0; i < v.size(); ++i)
            {
                sum[i] += v[i];
                sumOfSquares[i] += v[i] * v[i];
                largest[i] = count == 0 ? v[i] : std::max (largest[i], v[i]);
                smallest[i] = count == 0 ? v[i] : std::min (smallest[i], v[i]);
            }
            ++count;
        }

        void appendTo (std::vector<double>& record) const
        {
            for (size_t i = 0; i < sum.size(); ++i)
                record.insert (record.end(), { sum[i] / count, std::sqrt (sumOfSquares[i] / count), largest[i], smallest[i] });
        }
    };
    constexpr int statisticsPerValue = 4;
    const char* const statisticNames[statisticsPerValue] { "mean", "rms", "largest", "smallest" };

    //==============================================================================================
    // The programmes

    using Input = std::function<void (int sample, double& left, double& right)>;
    using Settings = std::function<void (int sample, TunableParameters&)>;

    struct Scenario
    {
        const char* name;
        double seconds;
        std::array<double, 2> excerptsAt; // seconds
        Input input;
        Settings settings; // called before every sample
    };

    /** Coloured noise, three tones at different levels per channel, and bursts with silence between
        them; every half second the settings move (the programme guarded before reference data). */
    class NoiseAndTones
    {
    public:
        void next (int segment, double& left, double& right) noexcept
        {
            state = state * 1664525u + 1013904223u;
            const auto white = (double) (state >> 8) / 8388608.0 - 1.0;
            coloured = 0.9 * coloured + 0.1 * white;

            const auto t = (double) sampleIndex++;
            const auto low = std::sin (2.0 * test::pi * 55.0 * t / test::sampleRate);
            const auto mid = std::sin (2.0 * test::pi * 1000.0 * t / test::sampleRate);
            const auto high = std::sin (2.0 * test::pi * 9000.0 * t / test::sampleRate);

            // 60 ms bursts every 250 ms in segments 4, 5 and 7; silence elsewhere in them.
            const auto inBurst = (sampleIndex % 12000) < 2880;
            const auto burstSegment = segment == 4 || segment == 5 || segment == 7;
            const auto gate = burstSegment ? (inBurst ? 1.0 : 0.0) : 1.0;
            const auto level = segment == 5 ? 0.02 : 1.0; // a quiet passage for the gates

            left = level * gate * (0.5 * coloured + 0.3 * low + 0.1 * mid + 0.02 * high);
            right = level * gate * (0.12 * white + 0.2 * low + 0.15 * mid + 0.05 * high);
        }

    private:
        std::uint32_t state = 0x1234567u;
        double coloured = 0.0;
        std::int64_t sampleIndex = 0;
    };

    constexpr int segmentLength = 24000;

    void setSegmentParameters (TunableParameters& p, int segment)
    {
        switch (segment)
        {
            case 1: p.codec.store (1.0); break;
            case 2:
                p.codec.store (2.0);
                p.tessalineBass.store (1.0);
                break;
            case 3:
                p.codec.store (3.0);
                p.bassTightness.store (0.2);
                break;
            case 4:
                p.codec.store (0.0);
                p.truePeakGain.store (0.707946);
                break;
            case 5:
                p.tessalineBass.store (0.0);
                p.monoBass.store (0.0);
                break;
            case 6:
                p.lufsTargetGain.store (0.446684);
                p.presenceGain.store (1.995262);
                p.brillianceGain.store (0.501187);
                p.driveGain.store (7.943282);
                break;
            case 7:
                p.tessalineBass.store (1.0);
                p.bassTightness.store (1.0);
                p.truePeakGain.store (1.0);
                break;
            default: break;
        }
    }

    Input music (std::function<double (double seconds)> level = {})
    {
        auto source = std::make_shared<test::SyntheticMusic>();
        return [source, level] (int n, double& left, double& right)
        {
            source->next (left, right);
            if (level)
            {
                const auto g = level (n / test::sampleRate);
                left *= g;
                right *= g;
            }
        };
    }

    Settings fixed (std::function<void (TunableParameters&)> apply)
    {
        return [apply] (int n, TunableParameters& p)
        {
            if (n == 0)
            {
                test::setParameterDefaults (p);
                apply (p);
            }
        };
    }

    std::vector<Scenario> scenarios()
    {
        auto noiseAndTones = std::make_shared<NoiseAndTones>();

        return {
            { "noise and tones, settings moving every half second", 4.0, { 1.2, 3.7 },
              [noiseAndTones] (int n, double& left, double& right) { noiseAndTones->next (n / segmentLength, left, right); },
              [] (int n, TunableParameters& p) { if (n % segmentLength == 0) setSegmentParameters (p, n / segmentLength); } },

            { "music, defaults", 3.0, { 0.6, 2.5 }, music(), fixed ([] (TunableParameters&) {}) },

            { "music, a codec chosen and then another", 3.0, { 1.0, 2.2 }, music(),
              [] (int n, TunableParameters& p)
              {
                  if (n == 0)
                  {
                      test::setParameterDefaults (p);
                      p.codec.store (1.0);
                  }
                  if (n == test::seconds (1.5))
                      p.codec.store (3.0);
              } },

            // Hot, with the lows raised, so that the low-frequency clippers work.
            { "music, Tessaline Bass with Drive 35 and Density 100", 3.0, { 0.8, 2.4 },
              music ([] (double) { return 2.5; }),
              fixed ([] (TunableParameters& p)
                     {
                         p.tessalineBass.store (1.0);
                         p.lowsGain.store (test::engineGain (6.0f));
                         p.lufsTargetGain.store (test::engineGain (-6.0f));
                         p.truePeakGain.store (test::engineGain (0.0f));
                         p.driveGain.store (test::engineGain (35.0f));
                         p.density.store (1.0);
                     }) },

            // The music drops below the freeze threshold for a second, so the gate freezes.
            { "music, gate freezing, 60 second window, Bass Tightness 80", 3.0, { 1.1, 2.6 },
              music ([] (double t) { return t > 1.0 && t < 2.0 ? 0.0005 : 1.0; }),
              fixed ([] (TunableParameters& p)
                     {
                         p.gateToZero.store (0.0);
                         p.sixtySecondWindow.store (1.0);
                         p.bassTightness.store ((double) (80.0f * 0.1f));
                     }) },

            { "music, tone controls moved, Master Out -6 dB", 3.0, { 0.7, 2.3 }, music(),
              fixed ([] (TunableParameters& p)
                     {
                         p.lowsGain.store (test::engineGain (4.0f));
                         p.highsGain.store (test::engineGain (3.0f));
                         p.presenceGain.store (test::engineGain (3.0f));
                         p.brillianceGain.store (test::engineGain (-2.0f));
                         p.masterOutGain.store (test::engineGain (-6.0f));
                     }) },

            // A near-silent second, then 100 ms bursts out of silence every half second.
            { "near silence, then hot bass-heavy bursts out of silence", 3.0, { 0.5, 2.0 },
              music ([] (double t)
                     {
                         if (t < 1.0)
                             return 0.0003;
                         return std::fmod (t - 1.0, 0.5) < 0.1 ? 3.0 : 0.0;
                     }),
              // Bass-heavy and loud out of silence: the leveller's gain stands high when each burst
              // starts, so the low-frequency clippers catch what comes through.
              fixed ([] (TunableParameters& p)
                     {
                         p.tessalineBass.store (1.0);
                         p.lowsGain.store (test::engineGain (12.0f));
                         p.lufsTargetGain.store (test::engineGain (-6.0f));
                     }) },
        };
    }

    /** One programme through a fresh model: its windows' statistics, then its excerpts. */
    std::vector<double> record (const Scenario& scenario)
    {
        auto model = std::make_unique<ProcessingModel>();
        TunableParameters parameters;
        model->initialise();

        const auto length = test::seconds (scenario.seconds);
        std::vector<double> statistics, excerpts;
        WindowStatistics window;

        for (int n = 0; n < length; ++n)
        {
            scenario.settings (n, parameters);
            scenario.input (n, model->inputLeft, model->inputRight);
            model->step (parameters);

            const auto values = valuesOf (*model);
            window.add (values);
            if (window.count == windowLength)
            {
                window.appendTo (statistics);
                window = {};
            }

            for (const auto at : scenario.excerptsAt)
                if (n >= test::seconds (at) && n < test::seconds (at) + excerptLength)
                    excerpts.insert (excerpts.end(), values.begin(), values.end());
        }

        model->terminate();
        statistics.insert (statistics.end(), excerpts.begin(), excerpts.end());
        return statistics;
    }

    /** Says where in a scenario's record an index lies, for the failure message. */
    std::string describe (const Scenario& scenario, size_t index)
    {
        const auto numWindows = (size_t) (test::seconds (scenario.seconds) / windowLength);
        const auto perWindow = (size_t) (numValues * statisticsPerValue);
        char text[160];

        if (index < numWindows * perWindow)
        {
            const auto window = index / perWindow;
            const auto value = (int) (index % perWindow) / statisticsPerValue;
            std::snprintf (text, sizeof text, "%s of %s over %.2f-%.2f s", statisticNames[index % statisticsPerValue],
                           valueName (value), window * 0.1, (window + 1) * 0.1);
        }
        else
        {
            const auto excerptIndex = index - numWindows * perWindow;
            const auto sample = excerptIndex / numValues;
            const auto excerpt = sample / excerptLength;
            std::snprintf (text, sizeof text, "%s at sample %zu of the excerpt at %.2f s", valueName ((int) (excerptIndex % numValues)),
                           sample % excerptLength, scenario.excerptsAt[excerpt]);
        }
        return text;
    }

    std::vector<double> readReference()
    {
        std::vector<double> values (golden::referenceSize / sizeof (double));
        std::memcpy (values.data(), golden::referenceBytes, values.size() * sizeof (double));
        return values;
    }

    TEST (EngineGoldenOutput, EveryProgrammeMatchesTheRecordedChainWithinTheTolerance)
    {
        std::vector<double> actual;
        std::vector<size_t> starts;
        const auto all = scenarios();

        for (const auto& scenario : all)
        {
            starts.push_back (actual.size());
            const auto r = record (scenario);
            actual.insert (actual.end(), r.begin(), r.end());
        }
        starts.push_back (actual.size());

        // Remaking the reference after an intended change of behaviour: see golden/README.md.
        if (const auto* path = std::getenv ("TESSALINE_WRITE_GOLDEN_REFERENCE"))
        {
            std::ofstream (path, std::ios::binary).write ((const char*) actual.data(), (std::streamsize) (actual.size() * sizeof (double)));
            GTEST_SKIP() << "reference written to " << path;
        }

        const auto reference = readReference();
        ASSERT_EQ (reference.size(), actual.size()) << "the reference was recorded from other programmes";

        for (size_t s = 0; s < all.size(); ++s)
        {
            double largest = 0.0;
            size_t where = starts[s];
            for (auto i = starts[s]; i < starts[s + 1]; ++i)
            {
                // Equal infinities (a reading of silence) agree; a NaN agrees only with a NaN.
                const auto same = actual[i] == reference[i] || (std::isnan (actual[i]) && std::isnan (reference[i]));
                const auto difference = same ? 0.0 : std::abs (actual[i] - reference[i]);
                if (! (difference <= largest))
                {
                    largest = std::isnan (difference) ? INFINITY : difference;
                    where = i;
                }
            }

            EXPECT_LE (largest, tolerance) << all[s].name << ": " << describe (all[s], where - starts[s])
                                           << " is " << actual[where] << ", recorded " << reference[where];

            // How much of the tolerance rounding has used so far, for whoever changes the chain next.
            std::printf ("largest difference %.3g: %s\n", largest, all[s].name);
        }

        // A reference of silence would guard nothing: the output must carry programme in every run.
        for (size_t s = 0; s < all.size(); ++s)
        {
            double loudest = 0.0;
            const auto perWindow = (size_t) (numValues * statisticsPerValue);
            const auto numWindows = (size_t) (test::seconds (all[s].seconds) / windowLength);
            for (size_t w = 0; w < numWindows; ++w)
                loudest = std::max (loudest, reference[starts[s] + w * perWindow + 2]); // largest left sample
            EXPECT_GT (loudest, 0.05) << all[s].name;
        }
    }
} // namespace
} // namespace tessaline
