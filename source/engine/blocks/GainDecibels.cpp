/*
 * Picks which build of gainDecibelsIn handles four values and their bounds: the wide-lane build
 * when the caller asks and the processor supports it, the lane-pair build otherwise.
 */
#include "engine/blocks/GainDecibels.h"

namespace tessaline
{
namespace
{
#if defined(TESSALINE_WIDE_BAND_QUAD)
    // Settled before main; false (the pairs) should anything run earlier.
    const bool processorHasWideLanes = wideBandQuadsAvailable();

    TESSALINE_WIDE_TARGET FourValues wideGainDecibels (const FourValues& gains, double lowest, double highest) noexcept
    {
        return gainDecibelsIn<WideBandQuad> (gains, lowest, highest);
    }
#endif
} // namespace

FourValues gainDecibels (const FourValues& gains, double lowest, double highest, bool wide) noexcept
{
#if defined(TESSALINE_WIDE_BAND_QUAD)
    // The caller's request alone is not enough: wide code must never run on a processor found
    // without those lanes.
    if (wide && processorHasWideLanes)
        return wideGainDecibels (gains, lowest, highest);
#endif
    return gainDecibelsIn<BandQuad> (gains, lowest, highest);
}
} // namespace tessaline
