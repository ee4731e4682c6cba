#pragma once

#include "engine/blocks/lanes/LanePair.h"

#if defined(__SSE2__)
    #include <emmintrin.h>
#endif

namespace tessaline
{
/** A coefficient held once per channel (left, right), so that both channels of a stereo filter take
    it in one vector operation. Each channel still gets exactly its own scalar arithmetic.
    A pair of plain doubles rather than a LanePair, because filter designs set it in constant
    expressions and the plain filters read its channels one by one, which LanePair's vector is not
    made for. */
struct alignas (16) ChannelPair
{
    double value[2] { 0.0, 0.0 };

    static constexpr ChannelPair both (double v) noexcept { return { { v, v } }; }

    /** The pair as lanes (left in lane 0). Aligned, so a vector operation can take it straight
        from memory. */
    LanePair lanes() const noexcept
    {
#if defined(__SSE2__)
        return { _mm_load_pd (value) };
#else
        return LanePair::load (value);
#endif
    }

    void set (LanePair x) noexcept
    {
#if defined(__SSE2__)
        _mm_store_pd (value, x.v);
#else
        x.store (value);
#endif
    }
};
} // namespace tessaline
