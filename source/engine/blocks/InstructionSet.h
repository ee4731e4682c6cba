#pragma once

// A stage with an AVX form compiles its step twice, as written (SSE2 on x86-64, plain C++ elsewhere)
// and once more for AVX2 with fused multiply-add, and picks one at run time. The AVX form takes fewer
// instructions: three-operand arithmetic, four lanes where the code asks for them, and a product with
// the sum it feeds in one instruction. That fused product is rounded once with its sum instead of on
// its own first, so the two forms agree to within a few units in the last place at each such step,
// not to the last bit; nothing else differs (no reassociation, no approximate arithmetic).

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    #define TESSALINE_AVX_FORMS 1
    /** Compiles a function for AVX2 with fused multiply-add, with everything it calls inlined into it
        (fusing products into sums is off by default in standard C++: this turns it on for the form). */
    #define TESSALINE_AVX_FORM __attribute__ ((target ("avx2,fma"), flatten, optimize ("fp-contract=fast")))
#else
    #define TESSALINE_AVX_FORMS 0
#endif

#if defined(__GNUC__)
    /** Compiles a function with everything it calls inlined into it (in the baseline instructions). */
    #define TESSALINE_FLATTEN __attribute__ ((flatten))
#else
    #define TESSALINE_FLATTEN
#endif

#if defined(__GNUC__)
    /** Keeps a rarely taken path (a redesign) out of the step it is called from, even from an AVX
        form, so that the step's own code stays small. */
    #define TESSALINE_OUT_OF_LINE __attribute__ ((noinline))
#else
    #define TESSALINE_OUT_OF_LINE
#endif

#include <atomic>

namespace tessaline
{
/** Whether the processor and the operating system run AVX2 and fused multiply-add instructions (what
    the AVX forms are compiled for); checked once. */
bool avxAvailable() noexcept;

namespace detail
{
    extern std::atomic<bool> avxForms;
}

/** Whether stages run their AVX forms: where AVX is available, unless turned off (tests run both
    forms on one machine that way). */
inline bool avxFormsEnabled() noexcept
{
    return detail::avxForms.load (std::memory_order_relaxed);
}

/** Turns the AVX forms off, or on again where AVX is available. */
void enableAvxForms (bool enabled) noexcept;

#if TESSALINE_AVX_FORMS
/** A stage's run compiled for AVX. */
template <typename Stage, typename... Arguments>
TESSALINE_AVX_FORM void runWithAvx (Stage& stage, Arguments&... arguments) noexcept
{
    stage.run (arguments...);
}
#endif

/** A stage's step: its run, in its AVX form where enabled. The stage's run is an inline member
    defined in the file that calls this, so that both forms compile from it. */
template <typename Stage, typename... Arguments>
void runInBestForm (Stage& stage, Arguments&... arguments) noexcept
{
#if TESSALINE_AVX_FORMS
    if (avxFormsEnabled())
        return runWithAvx (stage, arguments...);
#endif
    stage.run (arguments...);
}

/** runInBestForm for a stage whose run takes its four-lane type as a template argument, defaulting to
    the vector form the AVX form runs in: the baseline runs it in BaselineQuad (the quad as lane pairs). */
template <typename BaselineQuad, typename Stage, typename... Arguments>
void runInBestQuadForm (Stage& stage, Arguments&... arguments) noexcept
{
#if TESSALINE_AVX_FORMS
    if (avxFormsEnabled())
        return runWithAvx (stage, arguments...);
#endif
    stage.template run<BaselineQuad> (arguments...);
}
} // namespace tessaline
