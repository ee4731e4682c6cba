#pragma once

// Deterministic programme for the tests that run the whole engine: pink noise, sweeps, tone bursts,
// silence; the parameters' defaults in engine units; a model run sample by sample.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/ProcessingModel.h"
#include "engine/TunableParameters.h"

namespace tessaline::test
{
constexpr double sampleRate = 48000.0;
constexpr double pi = 3.141592653589793;

inline int seconds (double s) { return (int) std::lround (s * sampleRate); }
inline double dbToGain (double db) { return std::pow (10.0, db / 20.0); }
inline double gainToDb (double gain) { return 20.0 * std::log10 (gain); }

/** A parameter's decibels as the parameter push hands them to the engine (single precision). */
inline double engineGain (float decibels)
{
    return (double) std::pow (10.0f, 0.05f * decibels);
}

/** The values the processor pushes for its parameters' defaults. */
inline void setParameterDefaults (TunableParameters& p)
{
    p.driveGain.store (engineGain (25.0f));
    p.freezeGateThresholdGain.store (engineGain (-55.0f));
    p.density.store ((double) (50.0f / 100.0f));
    p.detail.store ((double) (33.0f / 100.0f));
    p.lowsGain.store (engineGain (0.0f));
    p.highsGain.store (engineGain (0.0f));
    p.tessalineBass.store (0.0);
    p.gateToZero.store (1.0);
    p.lufsTargetGain.store (engineGain (-16.0f));
    p.lufsDriveGain.store (engineGain (0.0f));
    p.aesLoudnessMode.store (0.0);
    p.sixtySecondWindow.store (0.0);
    p.truePeakGain.store (engineGain (-1.0f));
    p.masterOutGain.store (engineGain (0.0f));
    p.codec.store (0.0);
    p.monoBass.store (0.0);
    p.brillianceGain.store (engineGain (0.0f));
    p.presenceGain.store (engineGain (-1.0f));
    p.ituCompliance.store ((double) (100.0f / 100.0f));
    p.bassTightness.store ((double) (14.0f * 0.1f));
}

/** Two channels of samples. */
struct Stereo
{
    std::vector<double> left, right;

    Stereo() = default;
    explicit Stereo (int numSamples) : left ((size_t) numSamples), right ((size_t) numSamples) {}

    int size() const { return (int) left.size(); }

    void append (const Stereo& other)
    {
        left.insert (left.end(), other.left.begin(), other.left.end());
        right.insert (right.end(), other.right.begin(), other.right.end());
    }

    Stereo scaled (double gain) const
    {
        auto s = *this;
        for (int i = 0; i < size(); ++i)
        {
            s.left[(size_t) i] *= gain;
            s.right[(size_t) i] *= gain;
        }
        return s;
    }
};

/** White noise from a 32-bit linear congruential generator, through a three-pole pinking filter. */
class PinkNoise
{
public:
    explicit PinkNoise (std::uint32_t seed) : state (seed) {}

    double next()
    {
        state = state * 1664525u + 1013904223u;
        const auto white = (double) state / 4294967296.0 * 2.0 - 1.0;
        b0 = 0.99765 * b0 + white * 0.0990460;
        b1 = 0.96300 * b1 + white * 0.2965164;
        b2 = 0.57000 * b2 + white * 1.0526913;
        return (b0 + b1 + b2 + white * 0.1848) * rmsNormaliser;
    }

private:
    // Brings the filter's output to 1.0 RMS (1.7203 RMS before, measured over ten minutes).
    static constexpr double rmsNormaliser = 0.5813;

    std::uint32_t state;
    double b0 = 0.0, b1 = 0.0, b2 = 0.0;
};

/** Pink noise at an RMS level in dBFS: two independent channels, or the same noise on both. */
inline Stereo pinkNoise (int numSamples, double rmsDb, bool mono = false, std::uint32_t seed = 1)
{
    Stereo s (numSamples);
    PinkNoise left (seed), right (seed * 2654435761u + 12345u);
    const auto gain = dbToGain (rmsDb);
    for (int i = 0; i < numSamples; ++i)
    {
        s.left[(size_t) i] = gain * left.next();
        s.right[(size_t) i] = mono ? s.left[(size_t) i] : gain * right.next();
    }
    return s;
}

/** A logarithmic sine sweep on both channels, the right one a quarter turn behind. */
inline Stereo sineSweep (int numSamples, double fromHz, double toHz, double peakDb)
{
    Stereo s (numSamples);
    const auto amplitude = dbToGain (peakDb);
    const auto ratio = std::log (toHz / fromHz);
    const auto duration = numSamples / sampleRate;
    for (int i = 0; i < numSamples; ++i)
    {
        const auto t = i / sampleRate;
        const auto phase = 2.0 * pi * fromHz * duration / ratio * (std::exp (t / duration * ratio) - 1.0);
        s.left[(size_t) i] = amplitude * std::sin (phase);
        s.right[(size_t) i] = amplitude * std::sin (phase - 0.5 * pi);
    }
    return s;
}

/** Sine bursts that start and stop abruptly: onSamples of tone every periodSamples. */
inline Stereo toneBursts (int numSamples, double frequency, double peakDb, int onSamples, int periodSamples)
{
    Stereo s (numSamples);
    const auto amplitude = dbToGain (peakDb);
    for (int i = 0; i < numSamples; ++i)
    {
        const auto on = i % periodSamples < onSamples;
        const auto x = on ? amplitude * std::sin (2.0 * pi * frequency * i / sampleRate) : 0.0;
        s.left[(size_t) i] = x;
        s.right[(size_t) i] = x;
    }
    return s;
}

/** A model with its own engine inputs, set to the parameters' defaults, run sample by sample. */
struct Engine
{
    Engine()
    {
        setParameterDefaults (parameters);
        model->initialise();
    }

    /** Carries on from another engine's state (the model is plain data); the inputs start at the
        defaults again. */
    explicit Engine (const ProcessingModel& from)
        : model (std::make_unique<ProcessingModel> (from))
    {
        setParameterDefaults (parameters);
    }

    ~Engine() { model->terminate(); }

    void step (double left, double right)
    {
        model->inputLeft = left;
        model->inputRight = right;
        model->step (parameters);
    }

    /** Runs the programme through and returns the output. */
    Stereo run (const Stereo& input)
    {
        Stereo out (input.size());
        for (int i = 0; i < input.size(); ++i)
        {
            step (input.left[(size_t) i], input.right[(size_t) i]);
            out.left[(size_t) i] = model->outputLeft;
            out.right[(size_t) i] = model->outputRight;
        }
        return out;
    }

    std::unique_ptr<ProcessingModel> model = std::make_unique<ProcessingModel>();
    TunableParameters parameters;
};

inline double rmsDb (const std::vector<double>& x, int from, int to)
{
    double sum = 0.0;
    for (int i = from; i < to; ++i)
        sum += x[(size_t) i] * x[(size_t) i];
    return 10.0 * std::log10 (sum / (to - from) + 1e-300);
}
} // namespace tessaline::test
