#pragma once

// A function marked TESSALINE_ALSO_BUILT_FOR_AVX is built twice, for the baseline and for AVX, and the
// loader picks the build the processor can run (where the platform has a loader that can: ELF). The
// AVX build encodes the same operations with three operands, which spares most register copies, and
// widens nothing on its own account that would change a result (no fused multiply-add is used), so
// both builds give the same results. TESSALINE_BASELINE_ONLY (a compiler definition) leaves the AVX
// builds out, to measure or check the baseline on a processor that has AVX.
#ifndef TESSALINE_ALSO_BUILT_FOR_AVX
    #if defined(__GNUC__) && ! defined(__clang__) && defined(__x86_64__) && defined(__ELF__) && ! defined(TESSALINE_BASELINE_ONLY)
        #define TESSALINE_ALSO_BUILT_FOR_AVX __attribute__ ((target_clones ("avx", "default")))
    #else
        #define TESSALINE_ALSO_BUILT_FOR_AVX
    #endif
#endif
