#pragma once

// Counts heap allocations made by the calling thread while armed. The global operator new and
// delete of the test program are replaced to make this possible.

#include <cstddef>

namespace tessaline::test
{
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter();
    ~ScopedAllocationCounter();

    std::size_t getCount() const;

    /** False in sanitizer builds, which keep their own malloc: only operator new is counted. */
    static bool countsMalloc();

    ScopedAllocationCounter (const ScopedAllocationCounter&) = delete;
    ScopedAllocationCounter& operator= (const ScopedAllocationCounter&) = delete;
};
} // namespace tessaline::test
