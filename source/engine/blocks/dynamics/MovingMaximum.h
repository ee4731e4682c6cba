#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace tessaline
{
/** The largest of the current and the Length - 1 previous values. Keeps the candidates as a
    descending run (each with the sample it came in on), so a sample costs only the removals it
    needs, not a scan of the whole window. Sample stamps are unsigned and compared by difference, so
    the counter may wrap. */
template <std::size_t Length>
class MovingMaximum
{
    static_assert (Length > 0);

public:
    void reset() noexcept
    {
        front = 0;
        count = 0;
        counter = 0;
    }

    double process (double x) noexcept
    {
        // Drop the front when it has left the window.
        if (count > 0 && counter - stamps[front] >= (std::uint32_t) Length)
        {
            front = (front + 1) % Length;
            --count;
        }

        // Drop every candidate at the back that the new value outlasts and exceeds (or equals).
        while (count > 0 && ! (values[(front + count - 1) % Length] > x))
            --count;

        const auto back = (front + count) % Length;
        values[back] = x;
        stamps[back] = counter;
        ++count;
        ++counter;

        return values[front];
    }

private:
    std::array<double, Length> values {};
    std::array<std::uint32_t, Length> stamps {};
    std::size_t front = 0;
    std::size_t count = 0;
    std::uint32_t counter = 0;
};
} // namespace tessaline
