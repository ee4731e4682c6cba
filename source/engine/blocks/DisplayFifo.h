#pragma once

#include <array>
#include <cstdint>

namespace tessaline
{
/** Two published display values, the older first. */
struct DisplayPair
{
    double older = 0.0;
    double newer = 0.0;
};

/** A small first-in-first-out queue of display values: one value goes in every sample and two come
    out every second sample, so in the regular rhythm it holds one to three values. A value that
    would overfill it drops the oldest. */
class DisplayFifo
{
public:
    static constexpr int capacity = 4;

    /** Empties the queue and primes it with two zeros, so the first pair taken is (0, 0). */
    void reset() noexcept
    {
        readPosition = 0;
        writePosition = 0;
        fillCount = 0;
        push (0.0);
        push (0.0);
    }

    void push (double value) noexcept
    {
        if (fillCount == capacity)
        {
            readPosition = next (readPosition);
            --fillCount;
        }

        values[(std::size_t) writePosition] = value;
        writePosition = next (writePosition);
        ++fillCount;
    }

    /** The oldest value, removed; 0.0 when the queue is empty (the regular rhythm never empties it). */
    double takeOldest() noexcept
    {
        if (fillCount == 0)
            return 0.0;

        const auto value = values[(std::size_t) readPosition];
        readPosition = next (readPosition);
        --fillCount;
        return value;
    }

    DisplayPair takePair() noexcept
    {
        DisplayPair pair;
        pair.older = takeOldest();
        pair.newer = takeOldest();
        return pair;
    }

    int size() const noexcept { return fillCount; }

private:
    static constexpr std::int32_t next (std::int32_t position) noexcept
    {
        return position + 1 == capacity ? 0 : position + 1;
    }

    std::array<double, capacity> values {};
    std::int32_t readPosition = 0;
    std::int32_t writePosition = 0;
    std::int32_t fillCount = 0;
};
} // namespace tessaline
