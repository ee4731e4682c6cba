/*
 * Wraps a two-channel libebur128 state, opened at a given rate and mode and destroyed with the
 * object, which is why copying is deleted. Each free function builds a fresh reading in the mode
 * its result needs, adds the range from to to (end excluded) and reads one figure, so successive
 * readings never share history.
 */
#pragma once

// Loudness and true-peak readings of engine output taken with libebur128, independently of the
// engine's own meters.

#include <ebur128.h>

#include <algorithm>
#include <vector>

#include "engine/EngineTestSignals.h"

namespace tessaline::test
{
/** libebur128 over a stretch of a signal. */
class Ebur128Reading
{
public:
    explicit Ebur128Reading (int mode, double rate = sampleRate)
        : state (ebur128_init (2, (unsigned long) rate, mode)) {}
    ~Ebur128Reading() { ebur128_destroy (&state); }
    Ebur128Reading (const Ebur128Reading&) = delete;
    Ebur128Reading& operator= (const Ebur128Reading&) = delete;

    void add (const Stereo& s, int from, int to)
    {
        // libebur128 takes interleaved frames, so left and right alternate; from 0 to 3 gives six
        // doubles but three frames.
        std::vector<double> frames;
        frames.reserve ((size_t) (to - from) * 2);
        for (int i = from; i < to; ++i)
        {
            frames.push_back (s.left[(size_t) i]);
            frames.push_back (s.right[(size_t) i]);
        }
        ebur128_add_frames_double (state, frames.data(), (size_t) (to - from));
    }

    /** The larger channel's true peak in dBTP (4x oversampled). */
    double truePeakDb() const
    {
        // The peaks come back as linear gains; the larger becomes dBTP, so 0.891 reads about -1.0.
        double left = 0.0, right = 0.0;
        ebur128_true_peak (state, 0, &left);
        ebur128_true_peak (state, 1, &right);
        return gainToDb (std::max (left, right));
    }

    double integratedLufs() const
    {
        double lufs = 0.0;
        ebur128_loudness_global (state, &lufs);
        return lufs;
    }

private:
    ebur128_state* state;
};

inline double truePeakDb (const Stereo& s, int from, int to, double rate = sampleRate)
{
    Ebur128Reading reading (EBUR128_MODE_TRUE_PEAK, rate);
    reading.add (s, from, to);
    return reading.truePeakDb();
}

inline double integratedLufs (const Stereo& s, int from, int to, double rate = sampleRate)
{
    Ebur128Reading reading (EBUR128_MODE_I, rate);
    reading.add (s, from, to);
    return reading.integratedLufs();
}

} // namespace tessaline::test
