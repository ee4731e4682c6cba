#pragma once

// Four doubles handled together: two lane pairs side by side, usually both channels of two filters
// that run on the same signal. On x86 with GNU compilers it is a 32-byte vector, which the wide form
// runs as one operation and the baseline form as two SSE2 operations on its pairs; elsewhere it is
// two lane pairs. Either way every lane rounds exactly as its scalar form would.
//
// The vector keeps the 16-byte alignment of a lane pair, so the structures that hold quads need no
// more alignment than those that hold pairs. It is read and written in memory as one piece at any
// address: built lane by lane from an address the compiler cannot prove aligned, it would take four
// loads and two joins where one load does.
//
// Comparisons, selections, max and min of the vector come apart lane by lane in code compiled for the
// baseline (only arithmetic stays in SSE2 pairs there), so code that leans on them and also runs on
// the baseline takes SplitLaneQuad there: the same lanes and operations as two lane pairs. The vector's
// masks and all() are the wide form's alone (each is one AVX instruction). max and min follow std::max
// and std::min, argument order included, as LanePair's do.

#include <cfloat>
#include <cmath>
#include <limits>
#include <type_traits>

#include "engine/blocks/lanes/InstructionSet.h"
#include "engine/blocks/utilities/FastMath.h"
#include "engine/blocks/lanes/LaneLog.h"
#include "engine/blocks/lanes/LanePair.h"
#include "engine/blocks/utilities/MathConstants.h"

#if defined(__GNUC__)
    // For lane code written once and compiled into each form of the chain with that form's instructions.
    #define TESSALINE_LANES_INLINE __attribute__ ((always_inline)) inline
#else
    #define TESSALINE_LANES_INLINE inline
#endif

namespace tessaline
{
/** Four doubles in memory, as either quad form loads and stores them: plain doubles rather than
    either form's type, because the same state is kept for both forms, read by plain code lane by
    lane, and loaded by the baseline as two aligned lane pairs. */
struct alignas (16) LaneQuadValues
{
    double lanes[4] {};

    /** For lanes that are state words of four filters: each one that is not finite is cleared. */
    void clearIfNotFinite() noexcept
    {
        for (auto& lane : lanes)
            lane = std::isfinite (lane) ? lane : 0.0;
    }
};

/** The four lanes of LaneQuad as two lane pairs, with its operations: for code compiled for the
    baseline that compares and selects (and LaneQuad itself where there is no vector form). */
struct SplitLaneQuad
{
    /** The lane-by-lane truth of a comparison, for select. */
    struct Mask
    {
        LaneMask low, high; // lanes 0, 1 and lanes 2, 3

        friend Mask operator& (Mask a, Mask b) noexcept { return { a.low & b.low, a.high & b.high }; }
        friend Mask operator| (Mask a, Mask b) noexcept { return { a.low | b.low, a.high | b.high }; }
        friend Mask operator! (Mask a) noexcept { return { ! a.low, ! a.high }; }
        friend Mask operator^ (Mask a, Mask b) noexcept { return (a & (! b)) | ((! a) & b); }
        bool any() const noexcept { return low.any() || high.any(); }
        /** The lanes that are set as bits, lane 0 the lowest. */
        int lanesSet() const noexcept { return (low.lane0() ? 1 : 0) | (low.lane1() ? 2 : 0) | (high.lane0() ? 4 : 0) | (high.lane1() ? 8 : 0); }
    };

    LanePair pairs[2];

    static SplitLaneQuad of (LanePair first, LanePair second) noexcept { return { { first, second } }; }
    static SplitLaneQuad both (double x) noexcept { return of (LanePair::both (x), LanePair::both (x)); }
    /** both, as the wide form spells it. */
    static SplitLaneQuad all (double x) noexcept { return both (x); }
    static SplitLaneQuad load (const double* p) noexcept { return of (LanePair::load (p), LanePair::load (p + 2)); }
    static SplitLaneQuad load (const LaneQuadValues& values) noexcept
    {
        return of (LanePair::loadAligned (values.lanes), LanePair::loadAligned (values.lanes + 2));
    }

    void store (double* p) const noexcept
    {
        pairs[0].store (p);
        pairs[1].store (p + 2);
    }

    LanePair first() const noexcept { return pairs[0]; }
    LanePair second() const noexcept { return pairs[1]; }

    friend SplitLaneQuad operator+ (SplitLaneQuad a, SplitLaneQuad b) noexcept { return of (a.pairs[0] + b.pairs[0], a.pairs[1] + b.pairs[1]); }
    friend SplitLaneQuad operator- (SplitLaneQuad a, SplitLaneQuad b) noexcept { return of (a.pairs[0] - b.pairs[0], a.pairs[1] - b.pairs[1]); }
    friend SplitLaneQuad operator* (SplitLaneQuad a, SplitLaneQuad b) noexcept { return of (a.pairs[0] * b.pairs[0], a.pairs[1] * b.pairs[1]); }
    friend SplitLaneQuad operator/ (SplitLaneQuad a, SplitLaneQuad b) noexcept { return of (a.pairs[0] / b.pairs[0], a.pairs[1] / b.pairs[1]); }
    friend SplitLaneQuad max (SplitLaneQuad a, SplitLaneQuad b) noexcept { return of (max (a.pairs[0], b.pairs[0]), max (a.pairs[1], b.pairs[1])); }
    friend SplitLaneQuad min (SplitLaneQuad a, SplitLaneQuad b) noexcept { return of (min (a.pairs[0], b.pairs[0]), min (a.pairs[1], b.pairs[1])); }
    friend SplitLaneQuad abs (SplitLaneQuad a) noexcept { return of (abs (a.pairs[0]), abs (a.pairs[1])); }

    friend Mask operator< (SplitLaneQuad a, SplitLaneQuad b) noexcept { return { a.pairs[0] < b.pairs[0], a.pairs[1] < b.pairs[1] }; }
    friend Mask operator> (SplitLaneQuad a, SplitLaneQuad b) noexcept { return { a.pairs[0] > b.pairs[0], a.pairs[1] > b.pairs[1] }; }
    friend Mask operator!= (SplitLaneQuad a, SplitLaneQuad b) noexcept { return { a.pairs[0] != b.pairs[0], a.pairs[1] != b.pairs[1] }; }
    friend Mask operator== (SplitLaneQuad a, SplitLaneQuad b) noexcept { return { a.pairs[0] == b.pairs[0], a.pairs[1] == b.pairs[1] }; }

    /** Lane by lane: whenTrue's lane where the mask is set, otherwise whenFalse's. */
    friend SplitLaneQuad select (Mask m, SplitLaneQuad whenTrue, SplitLaneQuad whenFalse) noexcept
    {
        return of (select (m.low, whenTrue.pairs[0], whenFalse.pairs[0]), select (m.high, whenTrue.pairs[1], whenFalse.pairs[1]));
    }

    /** log10Lanes in four lanes. */
    friend SplitLaneQuad log10Of (SplitLaneQuad x) noexcept { return of (log10Lanes (x.pairs[0]), log10Lanes (x.pairs[1])); }

    friend SplitLaneQuad selectLess (SplitLaneQuad a, SplitLaneQuad b, SplitLaneQuad whenTrue, SplitLaneQuad whenFalse) noexcept
    {
        return of (selectLess (a.pairs[0], b.pairs[0], whenTrue.pairs[0], whenFalse.pairs[0]),
                   selectLess (a.pairs[1], b.pairs[1], whenTrue.pairs[1], whenFalse.pairs[1]));
    }

    friend SplitLaneQuad whereLess (SplitLaneQuad a, SplitLaneQuad b, SplitLaneQuad x) noexcept
    {
        return of (whereLess (a.pairs[0], b.pairs[0], x.pairs[0]), whereLess (a.pairs[1], b.pairs[1], x.pairs[1]));
    }

    friend SplitLaneQuad whereNotLess (SplitLaneQuad a, SplitLaneQuad b, SplitLaneQuad x) noexcept
    {
        return of (whereNotLess (a.pairs[0], b.pairs[0], x.pairs[0]), whereNotLess (a.pairs[1], b.pairs[1], x.pairs[1]));
    }

    friend bool anyLess (SplitLaneQuad a, SplitLaneQuad b) noexcept
    {
        return ((a.pairs[0] < b.pairs[0]) | (a.pairs[1] < b.pairs[1])).any();
    }

    friend SplitLaneQuad swapPairs (SplitLaneQuad a) noexcept { return of (a.pairs[1], a.pairs[0]); }
    friend SplitLaneQuad swapWithinPairs (SplitLaneQuad a) noexcept
    {
        return of (LanePair::of (a.pairs[0].lane1(), a.pairs[0].lane0()), LanePair::of (a.pairs[1].lane1(), a.pairs[1].lane0()));
    }
    friend SplitLaneQuad firstOfEachPairTwice (SplitLaneQuad a) noexcept
    {
        return of (LanePair::both (a.pairs[0].lane0()), LanePair::both (a.pairs[1].lane0()));
    }
    friend SplitLaneQuad firstPairTwice (SplitLaneQuad a) noexcept { return of (a.pairs[0], a.pairs[0]); }
    friend SplitLaneQuad firstLanesOf (SplitLaneQuad a, SplitLaneQuad b) noexcept
    {
        return of (LanePair::of (a.pairs[0].lane0(), b.pairs[0].lane0()), LanePair::of (a.pairs[1].lane0(), b.pairs[1].lane0()));
    }
    friend SplitLaneQuad secondLanesOf (SplitLaneQuad a, SplitLaneQuad b) noexcept
    {
        return of (LanePair::of (a.pairs[0].lane1(), b.pairs[0].lane1()), LanePair::of (a.pairs[1].lane1(), b.pairs[1].lane1()));
    }
};

#if defined(__GNUC__) && defined(__SSE2__)
struct LaneQuad
{
    typedef double Vector __attribute__ ((vector_size (32), aligned (16)));
    typedef long long Bits __attribute__ ((vector_size (32), aligned (16)));
    /** The four lanes in memory as the loads and stores reach them: at an address of any alignment,
        and in LaneQuadValues, whose alignment lets code for the baseline take them as operands. */
    typedef double InMemory __attribute__ ((vector_size (32), aligned (8), may_alias));
    typedef double InValues __attribute__ ((vector_size (32), aligned (16), may_alias));

    /** The lane-by-lane truth of a comparison, for select (in the wide form). */
    struct Mask
    {
        Bits bits;

        friend Mask operator& (Mask a, Mask b) noexcept { return { a.bits & b.bits }; }
        friend Mask operator| (Mask a, Mask b) noexcept { return { a.bits | b.bits }; }
        friend Mask operator! (Mask a) noexcept { return { ~a.bits }; }
        friend Mask operator^ (Mask a, Mask b) noexcept { return { a.bits ^ b.bits }; }
        bool any() const noexcept { return lanesSet() != 0; }
        /** The lanes that are set as bits, lane 0 the lowest. */
        int lanesSet() const noexcept
        {
            // The lanes' sign bits in one instruction (written out: the generic vector type has no
            // such operation, and a target attribute here would not inline into the lane code
            // written for either form).
            int signs;
            asm ("vmovmskpd %1, %0" : "=r"(signs) : "x"(bits));
            return signs;
        }
    };

    Vector v;

    LaneQuad() = default;
    LaneQuad (Vector x) noexcept : v (x) {}

    // Copied as one vector: the implicit copy of a structure holding this under-aligned vector goes
    // through memory in pieces.
    LaneQuad (const LaneQuad& other) noexcept : v (other.v) {}

    LaneQuad& operator= (const LaneQuad& other) noexcept
    {
        v = other.v;
        return *this;
    }

    static LaneQuad of (LanePair first, LanePair second) noexcept
    {
        return { Vector { first.lane0(), first.lane1(), second.lane0(), second.lane1() } };
    }

    static LaneQuad both (double x) noexcept { return { Vector { x, x, x, x } }; }
    /** x in every lane, in the wide form. */
    static LaneQuad all (double x) noexcept
    {
        if (__builtin_constant_p (x))
            return { Vector { x, x, x, x } };

        // A value worked out in a register, spread by one instruction: left to itself the compiler
        // spreads it in two or three, or through a form of vmovq that valgrind (and so the
        // instruction counts) cannot run.
        Vector lanes;
        asm ("vbroadcastsd %1, %0" : "=x"(lanes) : "xm"(x));
        return { lanes };
    }
    static LaneQuad load (const double* p) noexcept { return { *reinterpret_cast<const InMemory*> (p) }; }
    static LaneQuad load (const LaneQuadValues& values) noexcept { return { *reinterpret_cast<const InValues*> (values.lanes) }; }
    void store (double* p) const noexcept { *reinterpret_cast<InMemory*> (p) = v; }
    LanePair first() const noexcept { return LanePair::of (v[0], v[1]); }
    LanePair second() const noexcept { return LanePair::of (v[2], v[3]); }

    friend LaneQuad operator+ (LaneQuad a, LaneQuad b) noexcept { return { a.v + b.v }; }
    friend LaneQuad operator- (LaneQuad a, LaneQuad b) noexcept { return { a.v - b.v }; }
    friend LaneQuad operator* (LaneQuad a, LaneQuad b) noexcept { return { a.v * b.v }; }
    friend LaneQuad operator/ (LaneQuad a, LaneQuad b) noexcept { return { a.v / b.v }; }
    friend LaneQuad max (LaneQuad a, LaneQuad b) noexcept { return { a.v < b.v ? b.v : a.v }; }
    friend LaneQuad min (LaneQuad a, LaneQuad b) noexcept { return { b.v < a.v ? b.v : a.v }; }
    friend LaneQuad abs (LaneQuad a) noexcept { return { (Vector) ((Bits) a.v & ~(Bits) both (-0.0).v) }; }

    friend Mask operator< (LaneQuad a, LaneQuad b) noexcept { return { a.v < b.v }; }
    friend Mask operator> (LaneQuad a, LaneQuad b) noexcept { return { a.v > b.v }; }
    friend Mask operator!= (LaneQuad a, LaneQuad b) noexcept { return { a.v != b.v }; }
    friend Mask operator== (LaneQuad a, LaneQuad b) noexcept { return { a.v == b.v }; }

    /** Lane by lane: whenTrue's lane where the mask is set, otherwise whenFalse's. */
    friend LaneQuad select (Mask m, LaneQuad whenTrue, LaneQuad whenFalse) noexcept { return { m.bits ? whenTrue.v : whenFalse.v }; }

    /** log10Lanes in four lanes. */
    friend LaneQuad log10Of (LaneQuad x) noexcept
    {
        const Mask normal { (x.v >= DBL_MIN) & (x.v < std::numeric_limits<double>::infinity()) };
        if (! (! normal).any())
        {
            typedef unsigned long long UnsignedBits __attribute__ ((vector_size (32), aligned (16)));
            Vector natural;
            detail::naturalLogOfNormal<Vector, Bits, UnsignedBits> (x.v, natural);
            return { natural * math::inverseLn10 };
        }

        double lanes[4];
        x.store (lanes);
        for (auto& lane : lanes)
            lane = log10Fast (lane);
        return load (lanes);
    }

    /** Lane by lane: whenTrue's lane where a < b, otherwise whenFalse's (also where either is NaN). */
    friend LaneQuad selectLess (LaneQuad a, LaneQuad b, LaneQuad whenTrue, LaneQuad whenFalse) noexcept
    {
        return { a.v < b.v ? whenTrue.v : whenFalse.v };
    }

    /** Lane by lane: x's lane where a < b, otherwise +0. */
    friend LaneQuad whereLess (LaneQuad a, LaneQuad b, LaneQuad x) noexcept { return { (Vector) ((Bits) (a.v < b.v) & (Bits) x.v) }; }

    /** Lane by lane: +0 where a < b, otherwise x's lane (also where either is NaN). */
    friend LaneQuad whereNotLess (LaneQuad a, LaneQuad b, LaneQuad x) noexcept { return { (Vector) (~(Bits) (a.v < b.v) & (Bits) x.v) }; }

    /** Whether a < b in any lane (never where either is NaN). */
    friend bool anyLess (LaneQuad a, LaneQuad b) noexcept
    {
        typedef double Half __attribute__ ((vector_size (16)));
        const auto less = (Vector) (Bits) (a.v < b.v);
        const Half low = __builtin_shufflevector (less, less, 0, 1), high = __builtin_shufflevector (less, less, 2, 3);
        return _mm_movemask_pd (_mm_or_pd ((__m128d) low, (__m128d) high)) != 0;
    }

    /** The pairs swapped: lanes 2, 3, 0, 1. */
    friend LaneQuad swapPairs (LaneQuad a) noexcept { return { __builtin_shuffle (a.v, Bits { 2, 3, 0, 1 }) }; }

    /** The first pair in both places: lanes 0, 1, 0, 1. */
    friend LaneQuad firstPairTwice (LaneQuad a) noexcept { return { __builtin_shuffle (a.v, Bits { 0, 1, 0, 1 }) }; }

    /** Each pair's lanes swapped: lanes 1, 0, 3, 2. */
    friend LaneQuad swapWithinPairs (LaneQuad a) noexcept { return { __builtin_shuffle (a.v, Bits { 1, 0, 3, 2 }) }; }

    /** Each pair's first lane in both of its places: lanes 0, 0, 2, 2. */
    friend LaneQuad firstOfEachPairTwice (LaneQuad a) noexcept { return { __builtin_shuffle (a.v, Bits { 0, 0, 2, 2 }) }; }

    /** The first lane of each pair of a and of b, interleaved: a0, b0, a2, b2 (the left channels of
        four stereo pairs loaded as two quads). */
    friend LaneQuad firstLanesOf (LaneQuad a, LaneQuad b) noexcept { return { __builtin_shuffle (a.v, b.v, Bits { 0, 4, 2, 6 }) }; }

    /** The second lane of each pair of a and of b, interleaved: a1, b1, a3, b3. */
    friend LaneQuad secondLanesOf (LaneQuad a, LaneQuad b) noexcept { return { __builtin_shuffle (a.v, b.v, Bits { 1, 5, 3, 7 }) }; }
};
#else
using LaneQuad = SplitLaneQuad;
#endif
/** A quad's lower and upper pair and the quad of two pairs, as first(), second() and of give them:
    in the vector form as the vector's halves, which the wide form takes and joins in one
    operation or none (the compiler builds first() and of lane by lane). */
template <typename Quad>
LanePair lowerPair (Quad x) noexcept
{
#if defined(__GNUC__) && defined(__SSE2__)
    if constexpr (std::is_same_v<Quad, LaneQuad>)
        return { (__m128d) __builtin_shufflevector (x.v, x.v, 0, 1) };
    else
#endif
        return x.first();
}

template <typename Quad>
LanePair upperPair (Quad x) noexcept
{
#if defined(__GNUC__) && defined(__SSE2__)
    if constexpr (std::is_same_v<Quad, LaneQuad>)
        return { (__m128d) __builtin_shufflevector (x.v, x.v, 2, 3) };
    else
#endif
        return x.second();
}

template <typename Quad>
Quad quadOfPairs (LanePair lower, LanePair upper) noexcept
{
#if defined(__GNUC__) && defined(__SSE2__)
    if constexpr (std::is_same_v<Quad, LaneQuad>)
    {
        typedef double Half __attribute__ ((vector_size (16)));
        return { __builtin_shufflevector ((Half) lower.v, (Half) upper.v, 0, 1, 2, 3) };
    }
    else
#endif
        return Quad::of (lower, upper);
}

/** A quad of either form as LaneQuad, the form the lane sections keep their states in, and back: code
    written for both forms hands its SplitLaneQuad values to such a section this way. */
template <typename Quad>
LaneQuad asLaneQuad (Quad x) noexcept
{
    if constexpr (std::is_same_v<Quad, LaneQuad>)
        return x;
    else
        return LaneQuad::of (x.first(), x.second());
}

template <typename Quad>
Quad fromLaneQuad (LaneQuad x) noexcept
{
    if constexpr (std::is_same_v<Quad, LaneQuad>)
        return x;
    else
        return Quad::of (x.first(), x.second());
}

/** Each form's four-lane type, which the chain is instantiated over (see InstructionSet.h). */
using BaselineQuad = SplitLaneQuad;
#if TESSALINE_WIDE_FORMS
using WideQuad = LaneQuad;
#endif
} // namespace tessaline
