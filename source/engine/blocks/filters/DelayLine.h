#pragma once

#include <array>
#include <cstddef>

namespace tessaline
{
/** A fixed-length delay line of `Length` values (numbers or StereoPair), all storage inside the object.
    Read first, then push: a value pushed at the end of sample n is oldest() in sample n + Length, so
    the pattern "oldest() in step, push() at the end of the sample" (or both in step, read first)
    delays by exactly Length samples. */
template <typename Value, std::size_t Length>
class DelayLine
{
    static_assert (Length > 0);

public:
    static constexpr std::size_t length = Length;

    /** All values back to zero (Value {}). */
    void reset() noexcept
    {
        values.fill (Value {});
        head = 0;
    }

    /** The value pushed Length pushes ago, the next one push() overwrites. */
    const Value& oldest() const noexcept { return values[head]; }

    /** The value pushed `age` pushes ago: age 1 is the newest, age Length the oldest. */
    const Value& pushedAgo (std::size_t age) const noexcept
    {
        const auto ageInLine = age > Length ? Length : (age < 1 ? 1 : age);
        return values[(head + Length - ageInLine) % Length];
    }

    /** Advances by one position, taking `value` as the newest entry. */
    void push (const Value& value) noexcept
    {
        values[head] = value;
        head = head + 1 == Length ? 0 : head + 1;
    }

    /** For an owner that has read oldest() in the sample and has the new value before its end: the
        slot push() would write, to be filled in place, and then the advance push() would make. */
    Value& oldestToOverwrite() noexcept { return values[head]; }
    void advance() noexcept { head = head + 1 == Length ? 0 : head + 1; }

private:
    std::array<Value, Length> values {};
    std::size_t head = 0; // index of the oldest value
};
} // namespace tessaline
