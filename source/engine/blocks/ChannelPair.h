#pragma once

#if defined(__SSE2__)
    #include <emmintrin.h>
#endif

namespace tessaline
{
/** A coefficient held once per channel (left, right), so that both channels of a stereo filter take
    it in one vector operation. Each channel still gets exactly its own scalar arithmetic. */
struct alignas (16) ChannelPair
{
    double value[2] { 0.0, 0.0 };

    static constexpr ChannelPair both (double v) noexcept { return { { v, v } }; }
};
} // namespace tessaline
