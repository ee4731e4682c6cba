// The loudness meter against libebur128, an independent implementation of the same measurement:
// both see the same stereo signal and are read at the same 100 ms boundaries.

#include "engine/loudness/LoudnessMeasurement.h"

#include <ebur128.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tessaline
{
namespace
{
    constexpr double pi = 3.141592653589793;
    // 48000 samples per second, so a hop of 4800 is 100 ms, the momentary window 19200 is 400 ms
    // and the short-term window 144000 is 3 s.
    constexpr unsigned long rate = 48000;
    constexpr int hop = 4800;
    constexpr int momentaryWindow = 19200;
    constexpr int shortTermWindow = 144000;
    // Allowed difference between the two meters in LU at each compared boundary.
    constexpr double toleranceLu = 0.01;

    double dbToGain (double db)
    {
        return std::pow (10.0, db / 20.0);
    }

    using StereoSignal = std::function<std::pair<double, double> (int)>;

    // Returns a generator of sample n; clearing left or right silences that channel. For example,
    // -6 dB gives an amplitude of about 0.501.
    StereoSignal sine (double frequency, double levelDb, bool left = true, bool right = true)
    {
        const auto amplitude = dbToGain (levelDb);
        return [=] (int n)
        {
            const auto x = amplitude * std::sin (2.0 * pi * frequency * n / (double) rate);
            return std::pair { left ? x : 0.0, right ? x : 0.0 };
        };
    }

    // Pink-ish noise: white noise from a fixed-seed generator through a three-pole pinking filter.
    StereoSignal pinkNoise (double levelDb)
    {
        // Filter state for one channel; next advances a 32-bit linear congruential seed, which
        // wraps modulo 2^32, and feeds the resulting white sample through three one-pole filters.
        struct Pink
        {
            std::uint32_t seed;
            double b0 = 0.0, b1 = 0.0, b2 = 0.0;

            double next()
            {
                seed = seed * 1664525u + 1013904223u;
                // Dividing by 2^32 maps the seed into [0, 1), and the scale and offset move it
                // into [-1, 1).
                const auto white = (double) seed / 4294967296.0 * 2.0 - 1.0;
                b0 = 0.99765 * b0 + white * 0.0990460;
                b1 = 0.96300 * b1 + white * 0.2965164;
                b2 = 0.57000 * b2 + white * 1.0526913;
                return b0 + b1 + b2 + white * 0.1848;
            }
        };

        // Held through shared_ptr because the lambda is not mutable: its captures are const, but
        // the pointed-to state can still advance. The two seeds give the channels different
        // sequences.
        auto left = std::make_shared<Pink> (Pink { 1u });
        auto right = std::make_shared<Pink> (Pink { 987654321u });
        const auto gain = dbToGain (levelDb) * 0.2;
        return [=] (int) { return std::pair { gain * left->next(), gain * right->next() }; };
    }

    struct Case
    {
        std::string name;
        StereoSignal signal;
        int numSamples;
    };

    struct EbuState
    {
        // EBUR128_MODE_S enables short-term readings in libebur128, which also include momentary
        // ones; the destructor frees the state once each case is done.
        ebur128_state* state = ebur128_init (2, rate, EBUR128_MODE_S);
        ~EbuState() { ebur128_destroy (&state); }
    };
} // namespace

TEST (LoudnessReference, MomentaryAndShortTermMatchLibebur128)
{
    // 144000 + 96000 = 240000 samples, or 5 s at 48 kHz.
    constexpr int length = shortTermWindow + 20 * hop; // 5 s

    // The step falls at sample 100000, which is 20.83 hops, so it lands inside a hop rather than
    // on a boundary. The right channel is 0.8 of the left.
    const auto levelStep = [] (int n)
    {
        // -30 dBFS, then -6 dBFS from a sample off the hop grid.
        const auto amplitude = dbToGain (n < 100000 ? -30.0 : -6.0);
        const auto x = amplitude * std::sin (2.0 * pi * 440.0 * n / (double) rate);
        return std::pair { x, 0.8 * x };
    };

    const Case cases[] = {
        { "997 Hz at 0 dBFS", sine (997.0, 0.0), length },
        { "997 Hz at -23 dBFS", sine (997.0, -23.0), length },
        { "100 Hz at -12 dBFS", sine (100.0, -12.0), length },
        { "40 Hz at -6 dBFS", sine (40.0, -6.0), length },
        { "5 kHz at -18 dBFS", sine (5000.0, -18.0), length },
        { "12 kHz at -40 dBFS", sine (12000.0, -40.0), length },
        { "1 kHz left only", sine (1000.0, -10.0, true, false), length },
        { "3 kHz right only", sine (3000.0, -20.0, false, true), length },
        { "pink noise", pinkNoise (-20.0), length },
        { "level step", levelStep, length },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        // A fresh meter and reference for each case, so no state carries over from one signal to
        // the next.
        LoudnessMeasurement meter;
        meter.initialise();
        EbuState reference;
        ASSERT_NE (reference.state, nullptr);

        std::vector<double> interleaved;
        interleaved.reserve (2 * hop);
        int compared = 0;

        for (int n = 0; n < c.numSamples; ++n)
        {
            const auto [left, right] = c.signal (n);
            // The meter takes one frame at a time, while the reference gets the same frames in
            // batches of one hop.
            const auto readings = meter.measure (left, right);
            interleaved.push_back (left);
            interleaved.push_back (right);

            const auto count = n + 1;
            // count is the number of frames fed so far, so comparisons happen only at whole 100 ms
            // boundaries.
            if (count % hop != 0)
                continue;

            // At this point interleaved holds exactly hop frames, all fed to the meter already.
            ASSERT_EQ (ebur128_add_frames_double (reference.state, interleaved.data(), (size_t) hop), EBUR128_SUCCESS);
            interleaved.clear();

            double momentary = 0.0, shortTerm = 0.0;
            ASSERT_EQ (ebur128_loudness_momentary (reference.state, &momentary), EBUR128_SUCCESS);
            ASSERT_EQ (ebur128_loudness_shortterm (reference.state, &shortTerm), EBUR128_SUCCESS);

            // The reference reads a partly filled window as if it held silence; this meter waits for a full one.
            if (count >= momentaryWindow)
            {
                EXPECT_NEAR (readings.momentary, momentary, toleranceLu) << "after " << count << " samples";
                ++compared;
            }
            else
            {
                // Until 19200 frames have arrived, the meter must report minus infinity rather
                // than a partial reading.
                EXPECT_EQ (readings.momentary, -INFINITY);
            }

            if (count >= shortTermWindow)
                EXPECT_NEAR (readings.shortTerm, shortTerm, toleranceLu) << "after " << count << " samples";
            else
                EXPECT_EQ (readings.shortTerm, -INFINITY);
        }

        // For 240000 samples, the boundaries run from 19200 to 240000 in steps of 4800: (240000 -
        // 19200) / 4800 + 1 = 47 comparisons.
        EXPECT_EQ (compared, (c.numSamples - momentaryWindow) / hop + 1);
    }
}
} // namespace tessaline
