#pragma once

#include "engine/ChainSignals.h"
#include "engine/blocks/lanes/LanePair.h"

namespace tessaline
{
/** A stereo pair as the two lanes of a LanePair, left in lane 0. */
inline LanePair lanesOf (const StereoPair& p) noexcept
{
    return LanePair::of (p.left, p.right);
}

/** The lanes back as a stereo pair (through memory: one store where taking the lanes apart would
    cost a shuffle each). */
inline StereoPair stereoOf (LanePair lanes) noexcept
{
    double both[2];
    lanes.store (both);
    return { both[0], both[1] };
}
} // namespace tessaline
