#include "engine/blocks/InstructionSet.h"

#include <atomic>

namespace tessaline
{
namespace
{
    bool detectAvx() noexcept
    {
#if TESSALINE_AVX_FORMS
        // Run before any constructor may have done it: this detection runs during static set-up.
        __builtin_cpu_init();
        return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
#else
        return false;
#endif
    }

    const bool avx = detectAvx();
} // namespace

std::atomic<bool> detail::avxForms { avx };

bool avxAvailable() noexcept
{
    return avx;
}

void enableAvxForms (bool enabled) noexcept
{
    detail::avxForms.store (enabled && avx, std::memory_order_relaxed);
}
} // namespace tessaline
