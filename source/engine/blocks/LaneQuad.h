#pragma once

// Four doubles handled together: two lane pairs side by side, usually both channels of two filters
// that run on the same signal. On x86 with GNU compilers it is a 32-byte vector, which code compiled
// for AVX runs as one operation and other code as two SSE2 operations on its pairs; elsewhere it is
// two lane pairs. Either way every lane rounds exactly as its scalar form would.
//
// The vector keeps the 16-byte alignment of a lane pair, so the structures that hold quads need no
// more alignment than those that hold pairs.

#include "engine/blocks/LanePair.h"

namespace tessaline
{
struct LaneQuad
{
#if defined(__GNUC__) && defined(__SSE2__)
    typedef double Vector __attribute__ ((vector_size (32), aligned (16)));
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
    static LaneQuad load (const double* p) noexcept { return { Vector { p[0], p[1], p[2], p[3] } }; }
    void store (double* p) const noexcept { p[0] = v[0]; p[1] = v[1]; p[2] = v[2]; p[3] = v[3]; }
    LanePair first() const noexcept { return LanePair::of (v[0], v[1]); }
    LanePair second() const noexcept { return LanePair::of (v[2], v[3]); }

    friend LaneQuad operator+ (LaneQuad a, LaneQuad b) noexcept { return { a.v + b.v }; }
    friend LaneQuad operator- (LaneQuad a, LaneQuad b) noexcept { return { a.v - b.v }; }
    friend LaneQuad operator* (LaneQuad a, LaneQuad b) noexcept { return { a.v * b.v }; }
#else
    LanePair pairs[2];

    static LaneQuad of (LanePair first, LanePair second) noexcept { return { { first, second } }; }
    static LaneQuad both (double x) noexcept { return of (LanePair::both (x), LanePair::both (x)); }
    static LaneQuad load (const double* p) noexcept { return of (LanePair::load (p), LanePair::load (p + 2)); }

    void store (double* p) const noexcept
    {
        pairs[0].store (p);
        pairs[1].store (p + 2);
    }

    LanePair first() const noexcept { return pairs[0]; }
    LanePair second() const noexcept { return pairs[1]; }

    friend LaneQuad operator+ (LaneQuad a, LaneQuad b) noexcept { return of (a.pairs[0] + b.pairs[0], a.pairs[1] + b.pairs[1]); }
    friend LaneQuad operator- (LaneQuad a, LaneQuad b) noexcept { return of (a.pairs[0] - b.pairs[0], a.pairs[1] - b.pairs[1]); }
    friend LaneQuad operator* (LaneQuad a, LaneQuad b) noexcept { return of (a.pairs[0] * b.pairs[0], a.pairs[1] * b.pairs[1]); }
#endif
};
} // namespace tessaline
