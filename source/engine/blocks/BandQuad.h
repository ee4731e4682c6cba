#pragma once

// Four doubles handled together: the four bands of one channel of a bank of per-band blocks (band 1
// first). Every operation rounds each lane exactly as its scalar form; max and min follow std::max
// and std::min, argument order included, and comparisons give what C++ gives for each lane.
//
// BandQuad is the baseline form's: two LanePairs. WideBandQuad is the wide form's.

#include "engine/blocks/FastMath.h"
#include "engine/blocks/InstructionSet.h"
#include "engine/blocks/LaneLog.h"
#include "engine/blocks/LanePair.h"
#include "engine/blocks/LaneQuad.h"

#if defined(__GNUC__)
    // For code written once and compiled into each entry point with that entry point's instructions.
    #define TESSALINE_LANES_INLINE __attribute__ ((always_inline)) inline
#else
    #define TESSALINE_LANES_INLINE inline
#endif

namespace tessaline
{
struct BandQuadMask
{
    LaneMask low, high;

    friend BandQuadMask operator& (BandQuadMask a, BandQuadMask b) noexcept { return { a.low & b.low, a.high & b.high }; }
    friend BandQuadMask operator| (BandQuadMask a, BandQuadMask b) noexcept { return { a.low | b.low, a.high | b.high }; }
    friend BandQuadMask operator! (BandQuadMask a) noexcept { return { ! a.low, ! a.high }; }
    friend BandQuadMask operator^ (BandQuadMask a, BandQuadMask b) noexcept { return (a & (! b)) | ((! a) & b); }
    bool any() const noexcept { return low.any() || high.any(); }
    /** The lanes that are set as bits, lane 0 the lowest. */
    int lanesSet() const noexcept { return (low.lane0() ? 1 : 0) | (low.lane1() ? 2 : 0) | (high.lane0() ? 4 : 0) | (high.lane1() ? 8 : 0); }
};

struct BandQuad
{
    using Mask = BandQuadMask;

    LanePair low, high; // lanes 0, 1 and lanes 2, 3

    static BandQuad load (const double* p) noexcept { return { LanePair::load (p), LanePair::load (p + 2) }; }
    static BandQuad all (double x) noexcept { return { LanePair::both (x), LanePair::both (x) }; }
    void store (double* p) const noexcept
    {
        low.store (p);
        high.store (p + 2);
    }

    friend BandQuad operator+ (BandQuad a, BandQuad b) noexcept { return { a.low + b.low, a.high + b.high }; }
    friend BandQuad operator- (BandQuad a, BandQuad b) noexcept { return { a.low - b.low, a.high - b.high }; }
    friend BandQuad operator* (BandQuad a, BandQuad b) noexcept { return { a.low * b.low, a.high * b.high }; }
    friend BandQuad operator/ (BandQuad a, BandQuad b) noexcept { return { a.low / b.low, a.high / b.high }; }
    friend BandQuad max (BandQuad a, BandQuad b) noexcept { return { max (a.low, b.low), max (a.high, b.high) }; }
    friend BandQuad min (BandQuad a, BandQuad b) noexcept { return { min (a.low, b.low), min (a.high, b.high) }; }
    friend BandQuad abs (BandQuad a) noexcept { return { abs (a.low), abs (a.high) }; }

    friend Mask operator< (BandQuad a, BandQuad b) noexcept { return { a.low < b.low, a.high < b.high }; }
    friend Mask operator> (BandQuad a, BandQuad b) noexcept { return { a.low > b.low, a.high > b.high }; }
    friend Mask operator!= (BandQuad a, BandQuad b) noexcept { return { a.low != b.low, a.high != b.high }; }
    friend Mask operator== (BandQuad a, BandQuad b) noexcept { return { a.low == b.low, a.high == b.high }; }

    friend BandQuad select (Mask m, BandQuad whenTrue, BandQuad whenFalse) noexcept
    {
        return { select (m.low, whenTrue.low, whenFalse.low), select (m.high, whenTrue.high, whenFalse.high) };
    }

    friend BandQuad log10Of (BandQuad x) noexcept { return { log10Lanes (x.low), log10Lanes (x.high) }; }

};

#if TESSALINE_WIDE_FORMS
// The wide form's four lanes in one value of the compiler's generic vector type, which the wide form
// runs as one instruction per operation (the baseline form would take it apart). AVX alone has no
// 256-bit integer operations (the logarithm steps use them), so the wide form takes AVX2. A value the
// wide form spreads over the lanes is best read from memory: the compiler may keep a broadcast
// register argument by widening it with a form of vmovq that valgrind (and so the instruction counts)
// cannot run.
struct WideBandQuad
{
    typedef double Lanes __attribute__ ((vector_size (32)));
    typedef long long Bits __attribute__ ((vector_size (32)));

    struct Mask
    {
        Bits bits;

        friend TESSALINE_LANES_INLINE Mask operator& (const Mask& a, const Mask& b) noexcept { return { a.bits & b.bits }; }
        friend TESSALINE_LANES_INLINE Mask operator| (const Mask& a, const Mask& b) noexcept { return { a.bits | b.bits }; }
        friend TESSALINE_LANES_INLINE Mask operator! (const Mask& a) noexcept { return { ~a.bits }; }
        friend TESSALINE_LANES_INLINE Mask operator^ (const Mask& a, const Mask& b) noexcept { return { a.bits ^ b.bits }; }
        // The lanes' sign bits in one instruction, rather than the four lanes moved out one by one
        // (written out: the generic vector type has no such operation, and a target attribute here
        // would not inline into the lane code written for either form).
        TESSALINE_LANES_INLINE bool any() const noexcept
        {
            int signs;
            asm ("vmovmskpd %1, %0" : "=r"(signs) : "x"(bits));
            return signs != 0;
        }
        /** The lanes that are set as bits, lane 0 the lowest. */
        TESSALINE_LANES_INLINE int lanesSet() const noexcept
        {
            int signs;
            asm ("vmovmskpd %1, %0" : "=r"(signs) : "x"(bits));
            return signs;
        }
    };

    Lanes v;

    static TESSALINE_LANES_INLINE WideBandQuad load (const double* p) noexcept
    {
        WideBandQuad q;
        __builtin_memcpy (&q.v, p, sizeof q.v);
        return q;
    }
    static TESSALINE_LANES_INLINE WideBandQuad all (double x) noexcept
    {
        if (__builtin_constant_p (x))
            return { Lanes { x, x, x, x } };

        // A value worked out in a register, spread by one instruction: left to itself the compiler
        // may assemble the lanes with a form of vmovq that valgrind (and so the counts) cannot run.
        Lanes lanes;
        asm ("vbroadcastsd %1, %0" : "=x"(lanes) : "xm"(x));
        return { lanes };
    }
    TESSALINE_LANES_INLINE void store (double* p) const noexcept { __builtin_memcpy (p, &v, sizeof v); }

    friend TESSALINE_LANES_INLINE WideBandQuad operator+ (const WideBandQuad& a, const WideBandQuad& b) noexcept { return { a.v + b.v }; }
    friend TESSALINE_LANES_INLINE WideBandQuad operator- (const WideBandQuad& a, const WideBandQuad& b) noexcept { return { a.v - b.v }; }
    friend TESSALINE_LANES_INLINE WideBandQuad operator* (const WideBandQuad& a, const WideBandQuad& b) noexcept { return { a.v * b.v }; }
    friend TESSALINE_LANES_INLINE WideBandQuad operator/ (const WideBandQuad& a, const WideBandQuad& b) noexcept { return { a.v / b.v }; }
    friend TESSALINE_LANES_INLINE WideBandQuad max (const WideBandQuad& a, const WideBandQuad& b) noexcept { return { a.v < b.v ? b.v : a.v }; }
    friend TESSALINE_LANES_INLINE WideBandQuad min (const WideBandQuad& a, const WideBandQuad& b) noexcept { return { b.v < a.v ? b.v : a.v }; }
    friend TESSALINE_LANES_INLINE WideBandQuad abs (const WideBandQuad& a) noexcept
    {
        return { (Lanes) ((Bits) a.v & magnitudeBits) };
    }

    friend TESSALINE_LANES_INLINE Mask operator< (const WideBandQuad& a, const WideBandQuad& b) noexcept { return { a.v < b.v }; }
    friend TESSALINE_LANES_INLINE Mask operator> (const WideBandQuad& a, const WideBandQuad& b) noexcept { return { a.v > b.v }; }
    friend TESSALINE_LANES_INLINE Mask operator!= (const WideBandQuad& a, const WideBandQuad& b) noexcept { return { a.v != b.v }; }
    friend TESSALINE_LANES_INLINE Mask operator== (const WideBandQuad& a, const WideBandQuad& b) noexcept { return { a.v == b.v }; }

    friend TESSALINE_LANES_INLINE WideBandQuad select (const Mask& m, const WideBandQuad& whenTrue, const WideBandQuad& whenFalse) noexcept
    {
        return { m.bits ? whenTrue.v : whenFalse.v };
    }

    /** log10Lanes in four lanes. */
    friend TESSALINE_LANES_INLINE WideBandQuad log10Of (const WideBandQuad& x) noexcept
    {
        const Mask normal { (x.v >= DBL_MIN) & (x.v < std::numeric_limits<double>::infinity()) };
        if (! (! normal).any())
        {
            typedef unsigned long long UnsignedBits __attribute__ ((vector_size (32)));
            constexpr double inverseLn10 = 0.43429448190325182765;
            Lanes natural;
            detail::naturalLogOfNormal<Lanes, Bits, UnsignedBits> (x.v, natural);
            return { natural * inverseLn10 };
        }

        double lanes[4];
        x.store (lanes);
        for (auto& lane : lanes)
            lane = log10Fast (lane);
        return load (lanes);
    }

private:
    static constexpr long long magnitudeBits = 0x7fffffffffffffffll;
};

#endif

/** The band quad of a form's four-lane type. */
template <typename Quad>
struct BandQuadOfForm
{
    using Type = BandQuad;
};

#if TESSALINE_WIDE_FORMS
template <>
struct BandQuadOfForm<LaneQuad>
{
    using Type = WideBandQuad;
};
#endif
} // namespace tessaline
