/*
 * Sets the filter up again: clears the released flag, stores the rate and zeroes both sections'
 * states.
 */
#include "engine/blocks/filters/KWeightingFilter.h"

namespace tessaline
{
void KWeightingFilter::setUp (double rate) noexcept
{
    released = false;
    sampleRate = rate;
    states.clear();
}
} // namespace tessaline
