#pragma once

// Four doubles handled as one value: the two channels of two bands, say, laid out as two halves of
// two lanes. Two forms with the same operations, each lane rounding exactly as its scalar expression
// (max and min follow std::max and std::min, argument order included, as LanePair's do):
//
// - LaneQuad, two LanePairs: SSE2 on every x86-64 processor, plain arithmetic elsewhere.
// - WideLaneQuad, one 256-bit vector of the compiler's generic vectors, where the compiler has them.
//   Inside a function built for AVX each operation is one instruction. Elsewhere the compiler takes
//   it apart lane by lane, correct but slow: it is meant only for code that runs after a check that
//   the processor has AVX.
//
// Code written once as a template over the quad type serves both; its helpers must be inlined into
// the function built for AVX (hence TESSALINE_LANES_INLINE), or they would be compiled for the
// baseline.

#include <cmath>

#include "engine/blocks/LanePair.h"

#if defined(__GNUC__)
    #define TESSALINE_LANES_INLINE inline __attribute__ ((always_inline))
#else
    #define TESSALINE_LANES_INLINE inline
#endif

// TESSALINE_BASELINE_ONLY (a compiler definition) leaves the AVX forms out, to measure or check the
// baseline on a processor that has AVX. Windows builds leave them out too: the compiler there does not
// align its stack for 256-bit values it sets aside.
#if defined(__GNUC__) && ! defined(__clang__) && defined(__x86_64__) && ! defined(_WIN32) && ! defined(TESSALINE_BASELINE_ONLY)
    #define TESSALINE_HAS_WIDE_LANES 1
#else
    #define TESSALINE_HAS_WIDE_LANES 0
#endif

// A function marked TESSALINE_ALSO_BUILT_FOR_AVX is built twice, for the baseline and for AVX, and the
// loader picks the build the processor can run (where the platform has a loader that can: ELF). The
// AVX build encodes the same operations with three operands, which spares most register copies, and
// widens nothing on its own account that would change a result (no fused multiply-add is used), so
// both builds give the same results.
#if TESSALINE_HAS_WIDE_LANES && defined(__ELF__)
    #define TESSALINE_ALSO_BUILT_FOR_AVX __attribute__ ((target_clones ("avx", "default")))
#else
    #define TESSALINE_ALSO_BUILT_FOR_AVX
#endif

namespace tessaline
{
/** Four doubles in memory, aligned for either quad form: lanes 0 and 1 are the low half, 2 and 3 the
    high half. */
struct alignas (32) LaneQuadValues
{
    double lanes[4] {};

    /** For lanes that are state words of four filters: each one that is not finite is cleared. */
    void clearIfNotFinite() noexcept
    {
        for (auto& lane : lanes)
            lane = std::isfinite (lane) ? lane : 0.0;
    }
};

struct LaneQuad
{
    LanePair low, high;

    static TESSALINE_LANES_INLINE LaneQuad load (const LaneQuadValues& p) noexcept
    {
        return { LanePair::loadAligned (p.lanes), LanePair::loadAligned (p.lanes + 2) };
    }
    static TESSALINE_LANES_INLINE LaneQuad of (double a, double b, double c, double d) noexcept { return { LanePair::of (a, b), LanePair::of (c, d) }; }
    static TESSALINE_LANES_INLINE LaneQuad all (double x) noexcept { return { LanePair::both (x), LanePair::both (x) }; }
    TESSALINE_LANES_INLINE void store (LaneQuadValues& p) const noexcept
    {
        low.store (p.lanes);
        high.store (p.lanes + 2);
    }

    friend TESSALINE_LANES_INLINE LaneQuad operator+ (LaneQuad a, LaneQuad b) noexcept { return { a.low + b.low, a.high + b.high }; }
    friend TESSALINE_LANES_INLINE LaneQuad operator- (LaneQuad a, LaneQuad b) noexcept { return { a.low - b.low, a.high - b.high }; }
    friend TESSALINE_LANES_INLINE LaneQuad operator* (LaneQuad a, LaneQuad b) noexcept { return { a.low * b.low, a.high * b.high }; }
    friend TESSALINE_LANES_INLINE LaneQuad operator/ (LaneQuad a, LaneQuad b) noexcept { return { a.low / b.low, a.high / b.high }; }
    friend TESSALINE_LANES_INLINE LaneQuad max (LaneQuad a, LaneQuad b) noexcept { return { max (a.low, b.low), max (a.high, b.high) }; }
    friend TESSALINE_LANES_INLINE LaneQuad min (LaneQuad a, LaneQuad b) noexcept { return { min (a.low, b.low), min (a.high, b.high) }; }
    friend TESSALINE_LANES_INLINE LaneQuad abs (LaneQuad a) noexcept { return { abs (a.low), abs (a.high) }; }

    /** Lane by lane: whenTrue's lane where a < b, otherwise whenFalse's (also where either is NaN). */
    friend TESSALINE_LANES_INLINE LaneQuad selectLess (LaneQuad a, LaneQuad b, LaneQuad whenTrue, LaneQuad whenFalse) noexcept
    {
        return { selectLess (a.low, b.low, whenTrue.low, whenFalse.low), selectLess (a.high, b.high, whenTrue.high, whenFalse.high) };
    }

    /** Lane by lane: x's lane where a < b, otherwise +0. */
    friend TESSALINE_LANES_INLINE LaneQuad whereLess (LaneQuad a, LaneQuad b, LaneQuad x) noexcept
    {
        return { whereLess (a.low, b.low, x.low), whereLess (a.high, b.high, x.high) };
    }

    /** Lane by lane: +0 where a < b, otherwise x's lane (also where either is NaN). */
    friend TESSALINE_LANES_INLINE LaneQuad whereNotLess (LaneQuad a, LaneQuad b, LaneQuad x) noexcept
    {
        return { whereNotLess (a.low, b.low, x.low), whereNotLess (a.high, b.high, x.high) };
    }

    /** The halves swapped: lanes 2, 3, 0, 1. */
    friend TESSALINE_LANES_INLINE LaneQuad swapHalves (LaneQuad a) noexcept { return { a.high, a.low }; }

    /** The low half in both halves: lanes 0, 1, 0, 1. */
    friend TESSALINE_LANES_INLINE LaneQuad lowHalfTwice (LaneQuad a) noexcept { return { a.low, a.low }; }
};

#if TESSALINE_HAS_WIDE_LANES
struct WideLaneQuad
{
    using Vector = double __attribute__ ((vector_size (32)));
    using Mask = long long __attribute__ ((vector_size (32)));

    Vector v;

    static TESSALINE_LANES_INLINE WideLaneQuad load (const LaneQuadValues& p) noexcept { return { *reinterpret_cast<const Vector*> (p.lanes) }; }
    static TESSALINE_LANES_INLINE WideLaneQuad of (double a, double b, double c, double d) noexcept { return { Vector { a, b, c, d } }; }
    static TESSALINE_LANES_INLINE WideLaneQuad all (double x) noexcept { return { Vector { x, x, x, x } }; }
    TESSALINE_LANES_INLINE void store (LaneQuadValues& p) const noexcept { *reinterpret_cast<Vector*> (p.lanes) = v; }

    friend TESSALINE_LANES_INLINE WideLaneQuad operator+ (const WideLaneQuad& a, const WideLaneQuad& b) noexcept { return { a.v + b.v }; }
    friend TESSALINE_LANES_INLINE WideLaneQuad operator- (const WideLaneQuad& a, const WideLaneQuad& b) noexcept { return { a.v - b.v }; }
    friend TESSALINE_LANES_INLINE WideLaneQuad operator* (const WideLaneQuad& a, const WideLaneQuad& b) noexcept { return { a.v * b.v }; }
    friend TESSALINE_LANES_INLINE WideLaneQuad operator/ (const WideLaneQuad& a, const WideLaneQuad& b) noexcept { return { a.v / b.v }; }
    friend TESSALINE_LANES_INLINE WideLaneQuad max (const WideLaneQuad& a, const WideLaneQuad& b) noexcept { return { a.v < b.v ? b.v : a.v }; }
    friend TESSALINE_LANES_INLINE WideLaneQuad min (const WideLaneQuad& a, const WideLaneQuad& b) noexcept { return { b.v < a.v ? b.v : a.v }; }
    friend TESSALINE_LANES_INLINE WideLaneQuad abs (const WideLaneQuad& a) noexcept
    {
        return { (Vector) ((Mask) a.v & ~(Mask) Vector { -0.0, -0.0, -0.0, -0.0 }) };
    }

    friend TESSALINE_LANES_INLINE WideLaneQuad selectLess (const WideLaneQuad& a, const WideLaneQuad& b, const WideLaneQuad& whenTrue, const WideLaneQuad& whenFalse) noexcept
    {
        return { a.v < b.v ? whenTrue.v : whenFalse.v };
    }

    friend TESSALINE_LANES_INLINE WideLaneQuad whereLess (const WideLaneQuad& a, const WideLaneQuad& b, const WideLaneQuad& x) noexcept
    {
        return { (Vector) ((a.v < b.v) & (Mask) x.v) };
    }

    friend TESSALINE_LANES_INLINE WideLaneQuad whereNotLess (const WideLaneQuad& a, const WideLaneQuad& b, const WideLaneQuad& x) noexcept
    {
        return { (Vector) (~(a.v < b.v) & (Mask) x.v) };
    }

    friend TESSALINE_LANES_INLINE WideLaneQuad swapHalves (const WideLaneQuad& a) noexcept { return { __builtin_shuffle (a.v, Mask { 2, 3, 0, 1 }) }; }
    friend TESSALINE_LANES_INLINE WideLaneQuad lowHalfTwice (const WideLaneQuad& a) noexcept { return { __builtin_shuffle (a.v, Mask { 0, 1, 0, 1 }) }; }
};
#endif
} // namespace tessaline
