#include "engine/stages/PeakLimiter.h"

#include <algorithm>
#include <cmath>

#include "engine/blocks/utilities/NonFiniteStates.h"

namespace tessaline
{
namespace
{
    using peakLimiterDetail::overshootDbFloor;

    double decibelsOver (double overshoot) noexcept
    {
        if (overshoot <= 1.0) // 20 log10 (1) is exactly 0: skip the logarithm
            return overshootDbFloor;

        const auto db = 20.0 * std::log10 (std::max (overshoot, 1.0));
        return std::max (db, overshootDbFloor);
    }
} // namespace

void PeakLimiter::initialise() noexcept
{
    state = {};
    clearNonFiniteStates (asymmetrySmoother, emphasisLowPass, emphasisHighPass);
}

std::array<double, 2> PeakLimiter::windowedOvershootDecibels (LanePair overshoot) noexcept
{
    auto& st = state;
    std::array<double, 2> overshootDb {};
    if (! st.previousSampleRan)
    {
        // Before the first sample after initialise the filters' histories hold zeros.
        st.previousSampleRan = true;
        return overshootDb;
    }

    const std::array<double, 2> overshoots { overshoot.lane0(), overshoot.lane1() };
    for (std::size_t c = 0; c < 2; ++c)
    {
        // Only an overshoot above 1 gives decibels, so once a whole window has stayed at or below 1
        // its maximum cannot matter: the window rests until an overshoot above 1 comes, which outlasts
        // and exceeds everything the resting window holds.
        auto& resting = st.samplesAtOrBelowOne[c];
        auto& window = st.overshootWindow[c];
        if (overshoots[c] <= 1.0)
        {
            if (resting >= overshootWindowLength)
            {
                overshootDb[c] = overshootDbFloor;
                continue;
            }
            ++resting;
        }
        else
        {
            if (resting >= overshootWindowLength)
                window.reset();
            resting = 0;
        }
        overshootDb[c] = decibelsOver (window.process (overshoots[c]));
    }
    return overshootDb;
}

} // namespace tessaline
