#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace tessaline
{
/** Two published display values, the older first. */
struct DisplayPair
{
    double older = 0.0;
    double newer = 0.0;
};

/** Small first-in-first-out queues of display values that always move together (the meters of one
    stage), so that they share their positions: one value per queue goes in every sample and two per
    queue come out every second sample, so in the regular rhythm each holds one to three values. A
    push that would overfill them drops the oldest values. */
template <std::size_t Count>
class DisplayQueues
{
public:
    static constexpr int capacity = 4;
    using Values = std::array<double, Count>;

    /** Empties the queues and primes them with two zeros each, so the first pairs taken are (0, 0). */
    void reset() noexcept
    {
        readPosition = 0;
        writePosition = 0;
        fillCount = 0;
        push (Values {});
        push (Values {});
    }

    void push (const Values& values) noexcept
    {
        // Full: the oldest values make room.
        const auto full = fillCount == capacity ? 1 : 0;
        readPosition = (readPosition + full) & positionMask;
        fillCount += 1 - full;

        slots[(std::size_t) writePosition] = values;
        writePosition = (writePosition + 1) & positionMask;
    }

    /** The oldest values, removed; zeros when the queues are empty (the regular rhythm never empties them). */
    Values takeOldest() noexcept
    {
        if (fillCount == 0)
            return {};

        const auto values = slots[(std::size_t) readPosition];
        readPosition = (readPosition + 1) & positionMask;
        --fillCount;
        return values;
    }

    void takePairs (std::array<DisplayPair, Count>& pairs) noexcept
    {
        const auto older = takeOldest();
        const auto newer = takeOldest();
        for (std::size_t i = 0; i < Count; ++i)
            pairs[i] = { older[i], newer[i] };
    }

    int size() const noexcept { return fillCount; }

private:
    static_assert ((capacity & (capacity - 1)) == 0, "positions wrap by masking");
    static constexpr std::int32_t positionMask = capacity - 1;

    std::array<Values, capacity> slots {};
    std::int32_t readPosition = 0;
    std::int32_t writePosition = 0;
    std::int32_t fillCount = 0;
};

/** One such queue. */
class DisplayFifo
{
public:
    static constexpr int capacity = DisplayQueues<1>::capacity;

    /** Empties the queue and primes it with two zeros, so the first pair taken is (0, 0). */
    void reset() noexcept { queue.reset(); }
    void push (double value) noexcept { queue.push ({ value }); }

    /** The oldest value, removed; 0.0 when the queue is empty (the regular rhythm never empties it). */
    double takeOldest() noexcept { return queue.takeOldest()[0]; }

    DisplayPair takePair() noexcept
    {
        std::array<DisplayPair, 1> pair;
        queue.takePairs (pair);
        return pair[0];
    }

    int size() const noexcept { return queue.size(); }

private:
    DisplayQueues<1> queue;
};
} // namespace tessaline
