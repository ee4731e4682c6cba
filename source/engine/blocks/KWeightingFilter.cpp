/*
 * Sets up and steps the weighting filters; the rate-tracking form records each call's rate before
 * the shared step.
 */
#include "engine/blocks/KWeightingFilter.h"

namespace tessaline
{
void KWeightingFilter::setUp (double rate) noexcept
{
    released = false;
    sampleRate = rate;
    states.clear();
}

void KWeightingFilter::process (double inLeft, double inRight, double& outLeft, double& outRight) noexcept
{
    states.process (inLeft, inRight, outLeft, outRight);
}

void RateTrackingKWeightingFilter::process (double inLeft, double inRight, double rate, double& outLeft,
                                            double& outRight) noexcept
{
    // Only the stored rate changes: the sections stay fixed, and the states carry on through rate
    // changes.
    sampleRate = rate;
    KWeightingFilter::process (inLeft, inRight, outLeft, outRight);
}
} // namespace tessaline
