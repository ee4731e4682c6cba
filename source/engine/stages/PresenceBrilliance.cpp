#include "engine/stages/PresenceBrilliance.h"

#include <algorithm>
#include <cmath>

#include "engine/blocks/CheckedMath.h"
#include "engine/blocks/LaneQuadForms.h"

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

void PresenceBrilliance::step (ChainSignals& s, const StageContext& context) noexcept
{
    runInBestQuadForm (*this, s, context);
}
} // namespace tessaline
