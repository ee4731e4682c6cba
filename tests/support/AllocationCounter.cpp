/*
 * Every replaced allocation entry point calls countOne before forwarding to glibc's internal
 * functions or the standard allocator, so the count grows only while the calling thread has a
 * ScopedAllocationCounter armed. Constructing a counter resets the thread's count and arms it.
 * Destroying it disarms it, and getCount reads the current total. Frees are forwarded but never
 * counted. All counters on one thread share the same flag and total.
 */
#include "support/AllocationCounter.h"

#include <cerrno>
#include <cstdlib>
#include <new>

// Every allocation of the test program passes through here: operator new and delete are
// replaced, and on glibc so are malloc and friends (the framework's own buffers use malloc).
// Only allocations made by the thread that armed a counter are counted, so the framework's
// timer thread and the like do not disturb a measurement. Sanitizer builds keep their own
// allocator and count operator new only.

#if defined(__GLIBC__) && ! defined(__SANITIZE_ADDRESS__) && ! defined(__SANITIZE_THREAD__)
    #define TESSALINE_COUNT_MALLOC 1
extern "C"
{
    // These are glibc's underlying routines. Forwarding to them keeps the replaced malloc below
    // from calling itself.
    void* __libc_malloc (std::size_t) noexcept;
    void* __libc_calloc (std::size_t, std::size_t) noexcept;
    void* __libc_realloc (void*, std::size_t) noexcept;
    void* __libc_memalign (std::size_t, std::size_t) noexcept;
    void __libc_free (void*) noexcept;
}
#else
    #define TESSALINE_COUNT_MALLOC 0
#endif

namespace
{
// Trivial thread-locals of the executable itself: touching them allocates nothing.
thread_local bool counting = false;
// Kept after disarming, so the total can still be read. Only constructing a counter clears it.
thread_local std::size_t allocationCount = 0;

inline void countOne() noexcept
{
    if (counting)
        ++allocationCount;
}

void* rawAllocate (std::size_t size) noexcept
{
#if TESSALINE_COUNT_MALLOC
    return __libc_malloc (size);
#else
    return std::malloc (size);
#endif
}

void* rawAllocateAligned (std::size_t alignment, std::size_t size) noexcept
{
#if TESSALINE_COUNT_MALLOC
    return __libc_memalign (alignment, size);
#else
    // aligned_alloc needs the size to be a multiple of the alignment: size 10 at alignment 16
    // rounds to 16, and size 0 becomes the alignment itself.
    const auto rounded = (size + alignment - 1) / alignment * alignment;
    return std::aligned_alloc (alignment, rounded == 0 ? alignment : rounded);
#endif
}

void rawFree (void* p) noexcept
{
#if TESSALINE_COUNT_MALLOC
    __libc_free (p);
#else
    std::free (p);
#endif
}

void* newOrThrow (std::size_t size)
{
    countOne();

    // A zero-byte request still asks for one byte, so the result is never a null pointer for size
    // zero.
    if (auto* p = rawAllocate (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}

void* newAlignedOrThrow (std::size_t size, std::align_val_t alignment)
{
    countOne();
    // Small alignments are raised to pointer size: align_val_t (4) becomes 8 where pointers are 8
    // bytes.
    const auto align = (std::size_t) alignment < sizeof (void*) ? sizeof (void*) : (std::size_t) alignment;

    if (auto* p = rawAllocateAligned (align, size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}
} // namespace

namespace tessaline::test
{
ScopedAllocationCounter::ScopedAllocationCounter()
{
    allocationCount = 0;
    counting = true;
}

ScopedAllocationCounter::~ScopedAllocationCounter() { counting = false; }

std::size_t ScopedAllocationCounter::getCount() const { return allocationCount; }

bool ScopedAllocationCounter::countsMalloc() { return TESSALINE_COUNT_MALLOC != 0; }
} // namespace tessaline::test

#if TESSALINE_COUNT_MALLOC
extern "C"
{
    void* malloc (std::size_t size) noexcept
    {
        countOne();
        return __libc_malloc (size);
    }

    void* calloc (std::size_t count, std::size_t size) noexcept
    {
        countOne();
        return __libc_calloc (count, size);
    }

    void* realloc (void* p, std::size_t size) noexcept
    {
        // Counted whether it grows, shrinks or starts from null.
        countOne();
        return __libc_realloc (p, size);
    }

    void* aligned_alloc (std::size_t alignment, std::size_t size) noexcept
    {
        countOne();
        return __libc_memalign (alignment, size);
    }

    void* memalign (std::size_t alignment, std::size_t size) noexcept
    {
        countOne();
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** result, std::size_t alignment, std::size_t size) noexcept
    {
        countOne();

        // The request is counted even when it is rejected for an alignment below pointer size or
        // not a power of two.
        if (alignment < sizeof (void*) || (alignment & (alignment - 1)) != 0)
            return EINVAL;

        auto* p = __libc_memalign (alignment, size);

        if (p == nullptr)
            return ENOMEM;

        *result = p;
        return 0;
    }

    // Releases are forwarded only and never counted.
    void free (void* p) noexcept { __libc_free (p); }
}
#endif

void* operator new (std::size_t size) { return newOrThrow (size); }
void* operator new[] (std::size_t size) { return newOrThrow (size); }
void* operator new (std::size_t size, std::align_val_t a) { return newAlignedOrThrow (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return newAlignedOrThrow (size, a); }

// Same counting as the throwing form, but failure returns null.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    countOne();
    return rawAllocate (size == 0 ? 1 : size);
}

void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    countOne();
    return rawAllocate (size == 0 ? 1 : size);
}

void* operator new (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    // The count happens inside newAlignedOrThrow. The catch turns its bad_alloc into the null
    // result this form must give.
    try { return newAlignedOrThrow (size, a); } catch (...) { return nullptr; }
}

void* operator new[] (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    try { return newAlignedOrThrow (size, a); } catch (...) { return nullptr; }
}

// Every delete form ignores size and alignment, because every allocation above comes from the same
// raw allocator and one free releases them all.
void operator delete (void* p) noexcept { rawFree (p); }
void operator delete[] (void* p) noexcept { rawFree (p); }
void operator delete (void* p, std::size_t) noexcept { rawFree (p); }
void operator delete[] (void* p, std::size_t) noexcept { rawFree (p); }
void operator delete (void* p, std::align_val_t) noexcept { rawFree (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { rawFree (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { rawFree (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { rawFree (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { rawFree (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { rawFree (p); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept { rawFree (p); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { rawFree (p); }
