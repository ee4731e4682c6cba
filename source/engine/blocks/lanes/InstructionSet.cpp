#include "engine/blocks/lanes/InstructionSet.h"

#include <atomic>

namespace tessaline
{
namespace
{
    bool detectWideForms() noexcept
    {
#if TESSALINE_WIDE_FORMS
        // Run before any constructor may have done it: this detection runs during static set-up.
        __builtin_cpu_init();
        return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
#else
        return false;
#endif
    }

    const bool wideFormsHere = detectWideForms();
} // namespace

std::atomic<bool> detail::wideForms { wideFormsHere };

bool wideFormsAvailable() noexcept
{
    return wideFormsHere;
}

void enableWideForms (bool enabled) noexcept
{
    detail::wideForms.store (enabled && wideFormsHere, std::memory_order_relaxed);
}
} // namespace tessaline
