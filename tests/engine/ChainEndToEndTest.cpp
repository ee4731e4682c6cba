// The whole chain through the processing model, measured from outside: the output's true peak with
// an independent 4x-oversampled meter (libebur128's true-peak mode) against the True Peak setting,
// the output loudness against the LUFS Target, and Master Out. Stages that are not built yet pass
// their signals through, so these hold for the chain as it stands.

#include <gtest/gtest.h>

#include <ebur128.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/ProcessingModel.h"

namespace tessaline
{
namespace
{
    constexpr double pi = 3.14159265358979323846;
    constexpr int rate = 48000;

    double dbToGain (double db) { return std::pow (10.0, db / 20.0); }
    double gainToDb (double gain) { return 20.0 * std::log10 (gain); }

    using Signal = std::function<StereoPair (int)>;

    /** Independent pink noise per channel (a three-pole approximation), about unit RMS. */
    Signal pinkNoise (double rmsDb, std::uint32_t seed = 1)
    {
        struct Pink
        {
            std::uint32_t state;
            double b0 = 0.0, b1 = 0.0, b2 = 0.0;
            double next()
            {
                state = state * 1664525u + 1013904223u;
                const auto white = (double) (state >> 8) / 8388608.0 - 1.0;
                b0 = 0.99765 * b0 + white * 0.0990460;
                b1 = 0.96300 * b1 + white * 0.2965164;
                b2 = 0.57000 * b2 + white * 1.0526913;
                return (b0 + b1 + b2 + white * 0.1848) * 0.2; // about unit RMS
            }
        };
        auto left = std::make_shared<Pink> (Pink { seed });
        auto right = std::make_shared<Pink> (Pink { seed * 2654435761u + 1u });
        const auto gain = dbToGain (rmsDb);
        return [=] (int) { return StereoPair { gain * left->next(), gain * right->next() }; };
    }

    /** A logarithmic sweep from 20 Hz to 20 kHz and back, every 10 s. */
    Signal sweep (double peakDb)
    {
        const auto amplitude = dbToGain (peakDb);
        return [amplitude] (int n)
        {
            constexpr double period = 10.0 * rate;
            const auto position = std::fmod ((double) n, period) / period;
            const auto up = position < 0.5 ? position * 2.0 : 2.0 - position * 2.0;
            const auto frequency = 20.0 * std::pow (1000.0, up);
            static thread_local double phase = 0.0;
            if (n == 0)
                phase = 0.0;
            phase += 2.0 * pi * frequency / rate;
            const auto x = amplitude * std::sin (phase);
            return StereoPair { x, x };
        };
    }

    /** 1 kHz bursts, 50 ms on and 150 ms off, with a 60 Hz tone under them. */
    Signal toneBursts (double peakDb)
    {
        const auto amplitude = dbToGain (peakDb);
        return [amplitude] (int n)
        {
            const auto on = n % (rate / 5) < rate / 20;
            const auto x = (on ? 0.7 * std::sin (2.0 * pi * 1000.0 * n / rate) : 0.0) + 0.3 * std::sin (2.0 * pi * 60.0 * n / rate);
            return StereoPair { amplitude * x, -amplitude * x };
        };
    }

    struct Chain
    {
        Chain() { model->initialise(); }
        ~Chain() { model->terminate(); }

        /** Runs `seconds` of the signal; the output after `from` seconds is handed to `take`. */
        void run (double seconds, const Signal& signal, double from, const std::function<void (StereoPair)>& take)
        {
            const auto length = (int) (seconds * rate);
            for (int i = 0; i < length; ++i, ++n)
            {
                const auto x = signal (n);
                model->inputLeft = x.left;
                model->inputRight = x.right;
                model->step (parameters);
                if (i >= (int) (from * rate))
                    take ({ model->outputLeft, model->outputRight });
            }
        }

        std::unique_ptr<ProcessingModel> model = std::make_unique<ProcessingModel>();
        TunableParameters parameters;
        int n = 0;
    };

    /** Feeds pairs to libebur128 in blocks and reads its measurements. */
    struct Meter
    {
        explicit Meter (int mode) : state (ebur128_init (2, rate, mode)) {}
        ~Meter() { ebur128_destroy (&state); }

        void add (StereoPair x)
        {
            buffer.push_back (x.left);
            buffer.push_back (x.right);
            if (buffer.size() >= 2 * 4800)
                flush();
        }

        void flush()
        {
            if (! buffer.empty())
                ebur128_add_frames_double (state, buffer.data(), buffer.size() / 2);
            buffer.clear();
        }

        double truePeak()
        {
            flush();
            double left = 0.0, right = 0.0;
            ebur128_true_peak (state, 0, &left);
            ebur128_true_peak (state, 1, &right);
            return std::max (left, right);
        }

        double integrated()
        {
            flush();
            double lufs = 0.0;
            ebur128_loudness_global (state, &lufs);
            return lufs;
        }

        ebur128_state* state;
        std::vector<double> buffer;
    };

    constexpr double settleSeconds = 15.0; // the leveller's drive and trim fade in after construction

    TEST (ChainEndToEnd, TruePeakStaysAtOrBelowTheSettingOnHotMaterial)
    {
        struct Case
        {
            const char* name;
            Signal signal;
            double truePeakDb;
        };
        const Case cases[] = {
            { "pink noise +12 dB, -1 dBTP", pinkNoise (0.0), -1.0 },
            { "pink noise +12 dB, -3 dBTP", pinkNoise (0.0, 7), -3.0 },
            { "sine sweep +6 dBFS, -1 dBTP", sweep (6.0), -1.0 },
            { "tone bursts +12 dBFS, -1 dBTP", toneBursts (12.0), -1.0 },
        };

        for (const auto& c : cases)
        {
            Chain chain;
            chain.parameters.truePeakGain.store (dbToGain (c.truePeakDb));
            Meter meter (EBUR128_MODE_TRUE_PEAK);
            chain.run (settleSeconds + 6.0, c.signal, settleSeconds, [&] (StereoPair y) { meter.add (y); });

            const auto peakDb = gainToDb (meter.truePeak());
            RecordProperty (c.name, std::to_string (peakDb));
            std::printf ("  %s: output true peak %.2f dBTP\n", c.name, peakDb);
            EXPECT_LE (peakDb, c.truePeakDb + 0.1) << c.name;
            EXPECT_GT (peakDb, c.truePeakDb - 12.0) << c.name; // levelled and limited, not silenced
        }
    }

    TEST (ChainEndToEnd, ShortNoiseBurstsOutOfSilenceOvershootLittle)
    {
        // 20 ms bursts of hot noise every 2 s, after the chain has settled in silence: the slow
        // stages have no time to react, so the limiter alone holds the peaks.
        Chain chain;
        chain.run (settleSeconds, [] (int) { return StereoPair {}; }, settleSeconds, [] (StereoPair) {});
        const auto noise = pinkNoise (6.0, 99);
        Meter meter (EBUR128_MODE_TRUE_PEAK);
        double largest = -200.0;
        for (int burst = 0; burst < 5; ++burst)
        {
            chain.run (2.0, [&] (int n) { return n % (2 * rate) < rate / 50 ? noise (n) : StereoPair {}; }, 0.0,
                       [&] (StereoPair y) { meter.add (y); });
        }
        largest = gainToDb (meter.truePeak());
        const auto setting = gainToDb (0.891251);
        RecordProperty ("largestOvershootDb", std::to_string (largest - setting));
        std::printf ("  bursts out of silence: output true peak %.2f dBTP, %.2f dB over the setting\n", largest, largest - setting);
        EXPECT_LE (largest, setting + 1.0);
    }

    TEST (ChainEndToEnd, MasterOutScalesTheOutputExactly)
    {
        Chain full, half;
        half.parameters.masterOutGain.store (0.5);
        const auto a = pinkNoise (0.0, 3), b = pinkNoise (0.0, 3);
        std::vector<StereoPair> fullOut, halfOut;
        full.run (3.0, a, 0.0, [&] (StereoPair y) { fullOut.push_back (y); });
        half.run (3.0, b, 0.0, [&] (StereoPair y) { halfOut.push_back (y); });

        bool sawSignal = false;
        for (size_t n = 0; n < fullOut.size(); ++n)
        {
            ASSERT_EQ (halfOut[n].left, 0.5 * fullOut[n].left) << n;
            ASSERT_EQ (halfOut[n].right, 0.5 * fullOut[n].right) << n;
            sawSignal = sawSignal || fullOut[n].left != 0.0;
        }
        EXPECT_TRUE (sawSignal);
    }

    TEST (ChainEndToEnd, OutputLoudnessMovesOneToOneWithTheLufsTarget)
    {
        double measured[2] {};
        const double targets[2] { -23.0, -16.0 };
        for (int k = 0; k < 2; ++k)
        {
            Chain chain;
            chain.parameters.lufsTargetGain.store (dbToGain (targets[k]));
            Meter meter (EBUR128_MODE_I);
            chain.run (settleSeconds + 15.0, pinkNoise (-12.0, 11), settleSeconds, [&] (StereoPair y) { meter.add (y); });
            measured[k] = meter.integrated();
            RecordProperty (k == 0 ? "at-23" : "at-16", std::to_string (measured[k]));
            std::printf ("  LUFS Target %.0f: output %.2f LUFS\n", targets[k], measured[k]);
        }
        EXPECT_NEAR (measured[1] - measured[0], targets[1] - targets[0], 0.5);
    }
} // namespace
} // namespace tessaline
