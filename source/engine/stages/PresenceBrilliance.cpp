/*
 * Initialise returns the return delay line and tone ramps to defaults, and resets both compressor
 * pairs separately because State does not hold them.
 */
#include "engine/stages/PresenceBrilliance.h"

#include <algorithm>
#include <cmath>

#include "engine/blocks/utilities/CheckedMath.h"

namespace tessaline
{
namespace
{
    using Pair = BandCompressor::Pair;
} // namespace

void PresenceBrilliance::initialise() noexcept
{
    state = {};
    midAndPresenceCompressors.reset();
    highAndBrillianceCompressors.reset();
}

} // namespace tessaline
