#pragma once

// Two doubles handled by one vector operation: both channels of a stereo signal, or two bands of a
// bank. SSE2 is part of every x86-64 processor, so it is the baseline there; other processors get the
// same arithmetic lane by lane. Every operation rounds each lane exactly as its scalar form would, so
// a block that moves from scalar to lane form keeps its results bit for bit.
//
// min and max follow std::min and std::max, argument order included: max (a, b) is a unless a < b,
// so a NaN in the first argument comes back as it is, as std::max (a, b) would give it.

#include <cmath>

#if defined(__SSE2__)
    #include <emmintrin.h>
#endif

namespace tessaline
{
/** The lane-by-lane truth of a comparison of two LanePairs, as C++ would give it for each lane
    (every comparison with a NaN is false, except !=), for select. */
struct LaneMask
{
#if defined(__SSE2__)
    __m128d bits;

    friend LaneMask operator& (LaneMask a, LaneMask b) noexcept { return { _mm_and_pd (a.bits, b.bits) }; }
    friend LaneMask operator| (LaneMask a, LaneMask b) noexcept { return { _mm_or_pd (a.bits, b.bits) }; }
    friend LaneMask operator! (LaneMask a) noexcept { return { _mm_xor_pd (a.bits, _mm_castsi128_pd (_mm_set1_epi32 (-1))) }; }
    bool any() const noexcept { return _mm_movemask_pd (bits) != 0; }
    bool lane0() const noexcept { return (_mm_movemask_pd (bits) & 1) != 0; }
    bool lane1() const noexcept { return (_mm_movemask_pd (bits) & 2) != 0; }
#else
    bool lanes[2];

    friend LaneMask operator& (LaneMask a, LaneMask b) noexcept { return { { a.lanes[0] && b.lanes[0], a.lanes[1] && b.lanes[1] } }; }
    friend LaneMask operator| (LaneMask a, LaneMask b) noexcept { return { { a.lanes[0] || b.lanes[0], a.lanes[1] || b.lanes[1] } }; }
    friend LaneMask operator! (LaneMask a) noexcept { return { { ! a.lanes[0], ! a.lanes[1] } }; }
    bool any() const noexcept { return lanes[0] || lanes[1]; }
    bool lane0() const noexcept { return lanes[0]; }
    bool lane1() const noexcept { return lanes[1]; }
#endif
};

struct LanePair
{
#if defined(__SSE2__)
    __m128d v;

    static LanePair load (const double* p) noexcept { return { _mm_loadu_pd (p) }; }
    /** load from an address that is a multiple of 16 bytes, which lets the arithmetic read memory directly. */
    static LanePair loadAligned (const double* p) noexcept { return { _mm_load_pd (p) }; }
    static LanePair of (double lane0, double lane1) noexcept { return { _mm_set_pd (lane1, lane0) }; }
    static LanePair both (double x) noexcept { return { _mm_set1_pd (x) }; }
    void store (double* p) const noexcept { _mm_storeu_pd (p, v); }
    double lane0() const noexcept { return _mm_cvtsd_f64 (v); }
    double lane1() const noexcept { return _mm_cvtsd_f64 (_mm_unpackhi_pd (v, v)); }

    friend LanePair operator+ (LanePair a, LanePair b) noexcept { return { _mm_add_pd (a.v, b.v) }; }
    friend LanePair operator- (LanePair a, LanePair b) noexcept { return { _mm_sub_pd (a.v, b.v) }; }
    friend LanePair operator* (LanePair a, LanePair b) noexcept { return { _mm_mul_pd (a.v, b.v) }; }
    friend LanePair operator/ (LanePair a, LanePair b) noexcept { return { _mm_div_pd (a.v, b.v) }; }
    friend LanePair max (LanePair a, LanePair b) noexcept { return { _mm_max_pd (b.v, a.v) }; }
    friend LanePair min (LanePair a, LanePair b) noexcept { return { _mm_min_pd (b.v, a.v) }; }
    friend LanePair sqrt (LanePair a) noexcept { return { _mm_sqrt_pd (a.v) }; }
    friend LanePair abs (LanePair a) noexcept { return { _mm_andnot_pd (_mm_set1_pd (-0.0), a.v) }; }

    /** Each lane's whole part (rounded towards zero), for lanes of magnitude below 2^31. */
    friend LanePair wholePartOfSmall (LanePair a) noexcept { return { _mm_cvtepi32_pd (_mm_cvttpd_epi32 (a.v)) }; }

    /** Lane by lane: whenTrue's lane where a < b, otherwise whenFalse's (also where either is NaN). */
    friend LanePair selectLess (LanePair a, LanePair b, LanePair whenTrue, LanePair whenFalse) noexcept
    {
        const auto mask = _mm_cmplt_pd (a.v, b.v);
        return { _mm_or_pd (_mm_and_pd (mask, whenTrue.v), _mm_andnot_pd (mask, whenFalse.v)) };
    }

    friend LaneMask operator< (LanePair a, LanePair b) noexcept { return { _mm_cmplt_pd (a.v, b.v) }; }
    friend LaneMask operator> (LanePair a, LanePair b) noexcept { return { _mm_cmpgt_pd (a.v, b.v) }; }
    friend LaneMask operator<= (LanePair a, LanePair b) noexcept { return { _mm_cmple_pd (a.v, b.v) }; }
    friend LaneMask operator>= (LanePair a, LanePair b) noexcept { return { _mm_cmpge_pd (a.v, b.v) }; }
    friend LaneMask operator== (LanePair a, LanePair b) noexcept { return { _mm_cmpeq_pd (a.v, b.v) }; }
    friend LaneMask operator!= (LanePair a, LanePair b) noexcept { return { _mm_cmpneq_pd (a.v, b.v) }; }

    /** Lane by lane: whenTrue's lane where the mask is set, otherwise whenFalse's. */
    friend LanePair select (LaneMask mask, LanePair whenTrue, LanePair whenFalse) noexcept
    {
        return { _mm_or_pd (_mm_and_pd (mask.bits, whenTrue.v), _mm_andnot_pd (mask.bits, whenFalse.v)) };
    }

    /** Lane by lane: x's lane where a < b, otherwise +0 (selectLess with a zero, in fewer operations). */
    friend LanePair whereLess (LanePair a, LanePair b, LanePair x) noexcept { return { _mm_and_pd (_mm_cmplt_pd (a.v, b.v), x.v) }; }

    /** Lane by lane: +0 where a < b, otherwise x's lane (also where either is NaN). */
    friend LanePair whereNotLess (LanePair a, LanePair b, LanePair x) noexcept { return { _mm_andnot_pd (_mm_cmplt_pd (a.v, b.v), x.v) }; }
#else
    double v[2];

    static LanePair load (const double* p) noexcept { return { { p[0], p[1] } }; }
    static LanePair loadAligned (const double* p) noexcept { return load (p); }
    static LanePair of (double lane0, double lane1) noexcept { return { { lane0, lane1 } }; }
    static LanePair both (double x) noexcept { return { { x, x } }; }
    void store (double* p) const noexcept { p[0] = v[0]; p[1] = v[1]; }
    double lane0() const noexcept { return v[0]; }
    double lane1() const noexcept { return v[1]; }

    friend LanePair operator+ (LanePair a, LanePair b) noexcept { return { { a.v[0] + b.v[0], a.v[1] + b.v[1] } }; }
    friend LanePair operator- (LanePair a, LanePair b) noexcept { return { { a.v[0] - b.v[0], a.v[1] - b.v[1] } }; }
    friend LanePair operator* (LanePair a, LanePair b) noexcept { return { { a.v[0] * b.v[0], a.v[1] * b.v[1] } }; }
    friend LanePair operator/ (LanePair a, LanePair b) noexcept { return { { a.v[0] / b.v[0], a.v[1] / b.v[1] } }; }
    friend LanePair max (LanePair a, LanePair b) noexcept { return { { a.v[0] < b.v[0] ? b.v[0] : a.v[0], a.v[1] < b.v[1] ? b.v[1] : a.v[1] } }; }
    friend LanePair min (LanePair a, LanePair b) noexcept { return { { b.v[0] < a.v[0] ? b.v[0] : a.v[0], b.v[1] < a.v[1] ? b.v[1] : a.v[1] } }; }
    friend LanePair sqrt (LanePair a) noexcept { return { { std::sqrt (a.v[0]), std::sqrt (a.v[1]) } }; }
    friend LanePair abs (LanePair a) noexcept { return { { std::fabs (a.v[0]), std::fabs (a.v[1]) } }; }
    friend LanePair wholePartOfSmall (LanePair a) noexcept
    {
        return { { static_cast<double> (static_cast<int> (a.v[0])), static_cast<double> (static_cast<int> (a.v[1])) } };
    }

    friend LanePair selectLess (LanePair a, LanePair b, LanePair whenTrue, LanePair whenFalse) noexcept
    {
        return { { a.v[0] < b.v[0] ? whenTrue.v[0] : whenFalse.v[0], a.v[1] < b.v[1] ? whenTrue.v[1] : whenFalse.v[1] } };
    }

    friend LaneMask operator< (LanePair a, LanePair b) noexcept { return { { a.v[0] < b.v[0], a.v[1] < b.v[1] } }; }
    friend LaneMask operator> (LanePair a, LanePair b) noexcept { return { { a.v[0] > b.v[0], a.v[1] > b.v[1] } }; }
    friend LaneMask operator<= (LanePair a, LanePair b) noexcept { return { { a.v[0] <= b.v[0], a.v[1] <= b.v[1] } }; }
    friend LaneMask operator>= (LanePair a, LanePair b) noexcept { return { { a.v[0] >= b.v[0], a.v[1] >= b.v[1] } }; }
    friend LaneMask operator== (LanePair a, LanePair b) noexcept { return { { a.v[0] == b.v[0], a.v[1] == b.v[1] } }; }
    friend LaneMask operator!= (LanePair a, LanePair b) noexcept { return { { a.v[0] != b.v[0], a.v[1] != b.v[1] } }; }

    friend LanePair select (LaneMask mask, LanePair whenTrue, LanePair whenFalse) noexcept
    {
        return { { mask.lanes[0] ? whenTrue.v[0] : whenFalse.v[0], mask.lanes[1] ? whenTrue.v[1] : whenFalse.v[1] } };
    }

    friend LanePair whereLess (LanePair a, LanePair b, LanePair x) noexcept
    {
        return { { a.v[0] < b.v[0] ? x.v[0] : 0.0, a.v[1] < b.v[1] ? x.v[1] : 0.0 } };
    }

    friend LanePair whereNotLess (LanePair a, LanePair b, LanePair x) noexcept
    {
        return { { a.v[0] < b.v[0] ? 0.0 : x.v[0], a.v[1] < b.v[1] ? 0.0 : x.v[1] } };
    }
#endif
};

/** x limited to [lo, hi] in each lane: hi where x > hi, otherwise the larger of lo and x. */
inline LanePair limitTo (LanePair x, LanePair lo, LanePair hi) noexcept
{
    return selectLess (hi, x, hi, max (lo, x));
}
} // namespace tessaline
