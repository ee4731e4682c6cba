#pragma once

// The chain runs in one of two forms, chosen once per sample for the whole chain and nowhere else:
// the wide form, compiled for AVX2 with fused multiply-add, where the processor has both; the baseline
// form (SSE2 on x86-64, plain C++ elsewhere) everywhere else. Both are the same source, the chain's
// one function instantiated over each form's four-lane type: everything the chain calls is inlined
// into it, so each stage and block takes the instructions of the form it is compiled into and never
// asks which one runs.
//
// The wide form takes fewer instructions: three-operand arithmetic, four lanes where the code asks for
// them, and a product with the sum it feeds in one instruction. That fused product is rounded once
// with its sum instead of on its own first, so the two forms agree to within a few units in the last
// place at each such step, not to the last bit; nothing else differs (no reassociation, no
// approximate arithmetic).

#if defined(__GNUC__) && defined(__x86_64__)
    #define TESSALINE_WIDE_FORMS 1
    /** Compiles a function in the wide form, with everything it calls inlined into it (fusing products
        into sums is off by default in standard C++: this turns it on for the form). */
    #define TESSALINE_WIDE_FORM __attribute__ ((target ("avx2,fma"), flatten, optimize ("fp-contract=fast")))
#else
    #define TESSALINE_WIDE_FORMS 0
#endif

#if defined(__GNUC__)
    /** Compiles a function in the baseline form, with everything it calls inlined into it. */
    #define TESSALINE_BASELINE_FORM __attribute__ ((flatten))
    /** Keeps a rarely taken path (a redesign) out of the step it is called from, so that the step's
        own code stays small; it then runs in the baseline instructions in either form. */
    #define TESSALINE_OUT_OF_LINE __attribute__ ((noinline))
#else
    #define TESSALINE_BASELINE_FORM
    #define TESSALINE_OUT_OF_LINE
#endif

#include <atomic>

namespace tessaline
{
/** Whether the processor and the operating system run AVX2 and fused multiply-add instructions (what
    the wide form is compiled for); checked once. */
bool wideFormsAvailable() noexcept;

namespace detail
{
    extern std::atomic<bool> wideForms;
}

/** Whether the chain runs its wide form: where the processor has it, unless turned off (tests run
    both forms on one machine that way). */
inline bool wideFormsEnabled() noexcept
{
    return detail::wideForms.load (std::memory_order_relaxed);
}

/** Turns the wide form off, or on again where the processor has it. */
void enableWideForms (bool enabled) noexcept;
} // namespace tessaline
