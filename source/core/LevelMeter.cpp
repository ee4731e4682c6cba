/*
 * Meters one signal for the message thread while the audio thread only pushes samples and counts
 * steps. pushBlock adds each block's length plus extraStepsPerBlock to a per-channel pending count
 * and copies the samples into the fifo. getLevel resets the smoothers once per prepare (seen
 * through the generation), advances the smoother by the pending count, measures the latest window
 * as peak or RMS in dB, and shows rises at once but falls along the ramp. prepare clears ready
 * first and sets it last, so readings taken meanwhile return notMeasuring.
 */
#include "core/LevelMeter.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tessaline
{
LevelMeter::LevelMeter (Measure measureToUse, int windowLengthToUse, float releaseSecondsToUse)
    : measure (measureToUse),
      windowLength (std::max (1, windowLengthToUse)),
      releaseSeconds (releaseSecondsToUse)
{
    // Sized for highestSampleRate + 1 samples, the largest capacity prepare can ask for, since it
    // clamps the rate to that.
    fifo.allocate (maxChannels, (int) highestSampleRate + 1);
    scratch.assign ((size_t) windowLength, 0.0f);
}

void LevelMeter::prepare (double sampleRate, int numChannels, int maximumBlockSize)
{
    ready = false;

    // A non-finite or non-positive rate gives a one-sample history and a ramp of zero steps.
    const auto usableRate = (std::isfinite (sampleRate) && sampleRate > 0.0) ? sampleRate : 0.0;
    const auto capacity = (int) std::min (usableRate, highestSampleRate) + 1;
    fifo.prepare (std::min (numChannels, maxChannels), capacity);

    // The writer may store capacity - window samples per push; leave room for a whole block
    // so that a short history (low sample rates) still moves with every block.
    const auto room = capacity - std::max (1, maximumBlockSize);
    // At 48 kHz with 512-sample blocks, room is 48001 - 512 = 47489, so a 4800-sample window
    // stands; at 1 kHz, room is 1001 - 512 = 489 and the window shrinks to 489.
    activeWindowLength = std::max (1, std::min (windowLength, room));

    const auto steps = std::floor ((double) releaseSeconds * usableRate);
    // A release of 0.3 s at 48 kHz gives 14400 steps; the clamp guards very long releases.
    rampSteps = (int) std::min (steps, (double) std::numeric_limits<int>::max());

    for (auto& p : pendingSteps)
        p = 0;

    // The reader compares this with seenGeneration and restarts its smoothers at -100 dB with the
    // new ramp length.
    ++generation;
    ready = true;
}

void LevelMeter::pushBlock (const juce::AudioBuffer<float>& source, int startSample, int numSamples) noexcept
{
    const auto channels = fifo.getNumChannels();

    for (int c = 0; c < channels; ++c)
        pendingSteps[(size_t) c].fetch_add (numSamples + extraStepsPerBlock, std::memory_order_relaxed);

    fifo.push (source, startSample, numSamples);
}

float LevelMeter::getLevel (int channel)
{
    if (! ready.load())
        return notMeasuring;

    const auto currentGeneration = generation.load();

    if (currentGeneration != seenGeneration)
    {
        seenGeneration = currentGeneration;

        for (auto& s : smoothers)
        {
            s.reset (rampSteps.load());
            s.setCurrentAndTargetValue (silenceDecibels);
        }
    }

    if (channel < 0 || channel >= fifo.getNumChannels())
        return notMeasuring;

    auto& smoother = smoothers[(size_t) channel];

    // The advance the audio thread would have applied block by block since the last reading.
    const auto pending = pendingSteps[(size_t) channel].exchange (0);

    if (pending > 0)
        smoother.skip ((int) std::min<std::int64_t> (pending, std::numeric_limits<int>::max()));

    const auto numRead = fifo.readLatest (scratch.data(), channel, getActiveWindowLength());
    const auto value = measureWindow (numRead);
    // A window of 0.5 reads about -6.02 dB; silence reads -100 dB.
    const auto level = value > 0.0f ? std::max (silenceDecibels, 20.0f * std::log10 (value))
                                    : silenceDecibels;

    if (level < smoother.getCurrentValue())
    {
        // A new quieter reading restarts the fall; the same target keeps the running ramp.
        if (! isSameTarget (level, smoother.getTargetValue()))
            smoother.setTargetValue (level);
    }
    else
    {
        smoother.setCurrentAndTargetValue (level);
    }

    return smoother.getCurrentValue();
}

float LevelMeter::measureWindow (int numSamples) const noexcept
{
    if (numSamples <= 0)
        return 0.0f;

    if (measure == Measure::peak)
    {
        auto largest = 0.0f;

        for (int i = 0; i < numSamples; ++i)
            largest = std::max (largest, std::abs (scratch[(size_t) i]));

        return largest;
    }

    auto sum = 0.0;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto s = (double) scratch[(size_t) i];
        sum += s * s;
    }

    // Squares are summed in double so long windows keep their precision.
    return (float) std::sqrt (sum / numSamples);
}

bool LevelMeter::isSameTarget (float a, float b) noexcept
{
    if (! (std::isfinite (a) && std::isfinite (b)))
        return a == b;

    const auto difference = std::abs (a - b);
    // A relative tolerance of one epsilon, plus an absolute floor for values near zero.
    return difference < std::numeric_limits<float>::min()
           || difference <= std::numeric_limits<float>::epsilon() * std::max (std::abs (a), std::abs (b));
}
} // namespace tessaline
