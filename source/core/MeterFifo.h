#pragma once

// Lock-free audio history for meters: one writer (the audio thread) and one reader (the
// message thread). The reader always takes the latest samples; the writer never writes more
// than capacity - readLength samples per push, so it cannot overwrite the window the reader
// last asked for.
//
// The storage is allocated once, before any audio runs, for the largest capacity the
// processor will ever ask for. A later prepare (new sample rate or channel count) only
// changes the capacity in use, so a reader polling at that moment never touches memory that
// is being reallocated. Samples are relaxed atomics: on the platforms we build for they are
// plain loads and stores, and reader and writer never formally race on them.

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <memory>

namespace tessaline
{
class MeterFifo
{
public:
    MeterFifo() = default;

    /** Reserves room for up to maxChannels × maxCapacity samples. Call before any audio runs
        and before the reader starts; never call again while either thread may use the fifo. */
    void allocate (int maxChannels, int maxCapacity);

    /** Starts a new history: capacity (limited to the allocation), readLength = capacity - 1,
        write position 0, every sample 0 and channel 0 filled with fillValue. Called while no
        block is being pushed. */
    void prepare (int numChannels, int newCapacity);

    /** Writer: appends the first min (numSamples, capacity - readLength) samples of the
        source range; the rest of that range is dropped. */
    void push (const juce::AudioBuffer<float>& source, int startSample, int numSamples) noexcept;
    void push (const juce::AudioBuffer<float>& source) noexcept { push (source, 0, source.getNumSamples()); }

    /** Reader: copies the latest numSamples samples of one channel (at most the capacity) to
        destination and makes numSamples the length the writer has to leave alone.
        Returns the number of samples copied. */
    int readLatest (float* destination, int channel, int numSamples) noexcept;

    int getCapacity() const noexcept { return capacity.load(); }
    int getReadLength() const noexcept { return readLength.load(); }
    int getWritePosition() const noexcept { return writePosition.load(); }
    int getNumChannels() const noexcept { return numChannels.load(); }

    double fillValue = 0.0;

private:
    float loadSample (int channel, int index) const noexcept;
    void storeSample (int channel, int index, float value) noexcept;

    std::atomic<int> capacity { 0 };
    std::atomic<int> readLength { 0 };
    std::atomic<int> writePosition { 0 };
    std::atomic<int> numChannels { 0 };

    std::unique_ptr<std::atomic<float>[]> storage;
    int allocatedChannels = 0;
    int allocatedCapacity = 0;

    JUCE_DECLARE_NON_COPYABLE (MeterFifo)
};
} // namespace tessaline
