/*
 * Keeps a per-channel ring of relaxed atomic floats for one writer and one reader. The storage is
 * a flat, channel-major block: sample i of channel c is at c × allocatedCapacity + i. allocate
 * sizes that block once, and prepare chooses the capacity and channel count in use inside it. push
 * writes at writePosition and wraps at the capacity. readLatest copies the n samples that end at
 * writePosition and stores n as readLength, which limits how much the next push may write.
 */
#include "core/MeterFifo.h"

#include <algorithm>

namespace tessaline
{
void MeterFifo::allocate (int maxChannels, int maxCapacity)
{
    allocatedChannels = std::max (0, maxChannels);
    allocatedCapacity = std::max (0, maxCapacity);
    // The product is taken in size_t so that two large ints cannot overflow int.
    const auto total = (size_t) allocatedChannels * (size_t) allocatedCapacity;
    storage = std::make_unique<std::atomic<float>[]> (total);

    for (size_t i = 0; i < total; ++i)
        storage[i].store (0.0f, std::memory_order_relaxed);

    capacity = 0;
    readLength = 0;
    writePosition = 0;
    numChannels = 0;
}

void MeterFifo::prepare (int newNumChannels, int newCapacity)
{
    const auto cap = std::clamp (newCapacity, 0, allocatedCapacity);
    const auto channels = std::clamp (newNumChannels, 0, allocatedChannels);

    capacity = cap;
    // With capacity 100, readLength 99 lets a push write only 1 sample until readLatest lowers it.
    readLength = cap - 1;
    writePosition = 0;
    numChannels = channels;

    // The whole allocation is cleared, so samples beyond a smaller new capacity cannot reappear if
    // the capacity grows later.
    for (int c = 0; c < allocatedChannels; ++c)
        for (int i = 0; i < allocatedCapacity; ++i)
            storeSample (c, i, 0.0f);

    if (channels > 0)
        for (int i = 0; i < cap; ++i)
            storeSample (0, i, (float) fillValue);
}

void MeterFifo::push (const juce::AudioBuffer<float>& source, int startSample, int numSamples) noexcept
{
    const auto cap = capacity.load();
    // For example, with cap 100 and readLength 60, at most 40 samples are taken and the rest of
    // the range is dropped.
    const auto toWrite = std::min (numSamples, cap - readLength.load());

    if (toWrite <= 0)
        return;

    const auto w = writePosition.load();
    // For example, with cap 100, w 90 and toWrite 25: 10 samples go to 90..99, 15 go to 0..14, and
    // next is 115 - 100 = 15.
    const auto first = std::min (toWrite, cap - w);
    const auto second = toWrite - first;
    const auto channels = numChannels.load();
    const auto silent = source.hasBeenCleared();

    for (int c = 0; c < channels; ++c)
    {
        // A cleared source, or a fifo channel the source lacks, is written as zeros so that
        // positions stay aligned across channels.
        const float* src = (! silent && c < source.getNumChannels()) ? source.getReadPointer (c, startSample)
                                                                    : nullptr;

        for (int i = 0; i < first; ++i)
            storeSample (c, w + i, src != nullptr ? src[i] : 0.0f);

        for (int i = 0; i < second; ++i)
            storeSample (c, i, src != nullptr ? src[first + i] : 0.0f);
    }

    auto next = w + toWrite;

    if (next >= cap)
        next -= cap;

    // This is stored only after every sample, so a reader never sees a position ahead of its data.
    writePosition = next;
}

int MeterFifo::readLatest (float* destination, int channel, int numSamples) noexcept
{
    const auto cap = capacity.load();

    if (destination == nullptr || cap <= 0 || channel < 0 || channel >= numChannels.load())
        return 0;

    const auto n = std::min (numSamples, cap);

    if (n <= 0)
        return 0;

    readLength = n;

    // For example, with w 15, n 40 and cap 100, start is 75: 25 samples come from 75..99, then 15
    // from 0..14, oldest first.
    auto start = writePosition.load() - n;

    if (start < 0)
        start += cap;

    // Only a prepare running at this very moment can leave the two atomics inconsistent;
    // the window is then meaningless but must stay inside the storage.
    if (start < 0 || start >= cap)
        start = 0;

    const auto first = std::min (n, cap - start);

    for (int i = 0; i < first; ++i)
        destination[i] = loadSample (channel, start + i);

    for (int i = first; i < n; ++i)
        destination[i] = loadSample (channel, i - first);

    return n;
}

float MeterFifo::loadSample (int channel, int index) const noexcept
{
    return storage[(size_t) channel * (size_t) allocatedCapacity + (size_t) index].load (std::memory_order_relaxed);
}

void MeterFifo::storeSample (int channel, int index, float value) noexcept
{
    storage[(size_t) channel * (size_t) allocatedCapacity + (size_t) index].store (value, std::memory_order_relaxed);
}
} // namespace tessaline
