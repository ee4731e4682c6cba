#pragma once

#include <array>
#include <cstddef>

namespace tessaline
{
/** The history of a stereo FIR filter of N taps, y[n] = sum over j of h[j] x[n - j], j = 0 .. N - 1,
    with the taps handed in. Every frame is stored twice, N frames apart, so the N newest frames
    always lie side by side (newest first) and a sample costs one write and one pass over the taps. */
template <std::size_t N>
class StereoFir
{
public:
    struct Output
    {
        double left = 0.0;
        double right = 0.0;
    };

    void reset() noexcept
    {
        history.fill (0.0);
        newest = 0;
        steadyRun = 0;
        lastLeft = lastRight = 0.0;
        lastOutput = {};
    }

    /** Takes this sample's pair as x[n] and returns the filtered pair. */
    Output process (double left, double right, const std::array<double, N>& taps) noexcept
    {
        // While the whole history holds one repeated pair, the sum is the one already formed from
        // the same values in the same order: hand it back instead of forming it again. Every stored
        // frame is that pair then, wherever the newest one stands, so the pair need not be stored again.
        if (left == lastLeft && right == lastRight)
        {
            if (steadyRun >= N)
                return lastOutput;
            ++steadyRun;
        }
        else
        {
            steadyRun = 1;
            lastLeft = left;
            lastRight = right;
        }

        newest = newest == 0 ? N - 1 : newest - 1;
        history[2 * newest] = history[2 * (newest + N)] = left;
        history[2 * newest + 1] = history[2 * (newest + N) + 1] = right;

        // Four interleaved partial sums per channel keep the adds independent; they are added up
        // in a fixed order, so the result is the same on every run.
        constexpr std::size_t lanes = 4;
        std::array<double, 2 * lanes> sums {};
        const double* x = history.data() + 2 * newest;

        std::size_t j = 0;
        for (; j + lanes <= N; j += lanes)
            for (std::size_t lane = 0; lane < lanes; ++lane)
            {
                sums[2 * lane] += taps[j + lane] * x[2 * (j + lane)];
                sums[2 * lane + 1] += taps[j + lane] * x[2 * (j + lane) + 1];
            }

        for (; j < N; ++j)
        {
            sums[0] += taps[j] * x[2 * j];
            sums[1] += taps[j] * x[2 * j + 1];
        }

        lastOutput = { (sums[0] + sums[2]) + (sums[4] + sums[6]), (sums[1] + sums[3]) + (sums[5] + sums[7]) };
        return lastOutput;
    }

private:
    std::array<double, 4 * N> history {}; // 2 N frames of left, right
    std::size_t newest = 0;

    std::size_t steadyRun = 0; // how many of the newest frames equal the last pair
    double lastLeft = 0.0;
    double lastRight = 0.0;
    Output lastOutput;
};
} // namespace tessaline
