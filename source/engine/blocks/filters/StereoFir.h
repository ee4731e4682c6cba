#pragma once

#include <array>
#include <cstddef>

#include "engine/blocks/lanes/LaneQuad.h"

namespace tessaline
{
/** A stereo FIR filter of N taps (N odd) that are symmetric about their centre, h[j] = h[N - 1 - j]:
    y[n] = sum over j of h[j] x[n - j], j = 0 .. N - 1, formed folded, as the centre term plus
    h[j] (x[n - j] + x[n - (N - 1 - j)]) for the first half, so a sample costs half the multiplies.

    The history is kept twice, newest frame first and oldest frame first, each of them stored twice N
    frames apart, so that both ends of the window lie side by side in the order the fold pairs them. */
template <std::size_t N>
class StereoFir
{
    static_assert (N % 2 == 1, "a centre tap and two mirrored halves");
    static constexpr std::size_t centre = (N - 1) / 2;
    static constexpr std::size_t numQuads = centre / 2; // two frames of the first half per quad
    static constexpr bool hasOddPair = centre % 2 == 1;

public:
    /** The taps as the filter reads them: the first half two taps at a time, each in the lanes of
        both channels, then the odd pair left over and the centre tap in both lanes. */
    struct Taps
    {
        std::array<LaneQuadValues, numQuads> quads {};
        LanePair oddPair = LanePair::both (0.0);
        LanePair centreTap = LanePair::both (0.0);

        /** From symmetric taps (only the first half and the centre are read). */
        static Taps of (const std::array<double, N>& taps) noexcept
        {
            Taps t;
            for (std::size_t k = 0; k < numQuads; ++k)
                t.quads[k] = { { taps[2 * k], taps[2 * k], taps[2 * k + 1], taps[2 * k + 1] } };
            if (hasOddPair)
                t.oddPair = LanePair::both (taps[centre - 1]);
            t.centreTap = LanePair::both (taps[centre]);
            return t;
        }
    };

    void reset() noexcept
    {
        newestFirst.fill (0.0);
        oldestFirst.fill (0.0);
        position = 0;
        steadyRun = 0;
        last = LanePair::both (0.0);
        lastOutput = LanePair::both (0.0);
    }

    /** Takes this sample's pair as x[n] (left in lane 0) and returns the filtered pair. */
    LanePair process (LanePair x, const Taps& taps) noexcept
    {
        // While the whole history holds one repeated pair, the sum is the one already formed from
        // the same values in the same order: hand it back instead of forming it again. Every stored
        // frame is that pair then, wherever the newest one stands, so the pair need not be stored again.
        const auto same = x == last;
        if (same.lane0() && same.lane1())
        {
            if (steadyRun >= N)
                return lastOutput;
            ++steadyRun;
        }
        else
        {
            steadyRun = 1;
            last = x;
        }

        // Newest first: the frame of age a at 2 (newest + a); oldest first: at 2 (position + N - a).
        position = position + 1 == N ? 0 : position + 1;
        const auto newest = N - 1 - position;
        for (const auto frame : { newest, newest + N })
            x.store (newestFirst.data() + 2 * frame);
        for (const auto frame : { position, position + N })
            x.store (oldestFirst.data() + 2 * frame);

        const double* near = newestFirst.data() + 2 * newest;            // ages 0, 1, 2, ...
        const double* far = oldestFirst.data() + 2 * (position + 1);     // ages N - 1, N - 2, ...

        // Two partial sums keep the adds apart; they are added up in a fixed order, so the result is
        // the same on every run.
        auto even = LaneQuad::both (0.0), odd = LaneQuad::both (0.0);
        for (std::size_t k = 0; k < numQuads; ++k)
        {
            const auto term = LaneQuad::load (taps.quads[k]) * (LaneQuad::load (near + 4 * k) + LaneQuad::load (far + 4 * k));
            if (k % 2 == 0)
                even = even + term;
            else
                odd = odd + term;
        }

        const auto sums = even + odd;
        auto sum = sums.first() + sums.second();
        if (hasOddPair)
            sum = sum + taps.oddPair * (LanePair::load (near + 2 * (centre - 1)) + LanePair::load (far + 2 * (centre - 1)));
        sum = sum + taps.centreTap * LanePair::load (near + 2 * centre);

        lastOutput = sum;
        return sum;
    }

private:
    std::array<double, 4 * N> newestFirst {}; // 2 N frames of left, right
    std::array<double, 4 * N> oldestFirst {};
    std::size_t position = 0; // where the newest frame was stored oldest first

    std::size_t steadyRun = 0; // how many of the newest frames equal the last pair
    LanePair last = LanePair::both (0.0);
    LanePair lastOutput = LanePair::both (0.0);
};
} // namespace tessaline
