#pragma once

#include "engine/blocks/dynamics/GatedFollower.h"
#include "engine/blocks/lanes/LanePair.h"
#include "engine/blocks/lanes/LaneQuad.h"

namespace tessaline
{
/** gatedFollower in both lanes, each lane exactly as the scalar follower: it moves towards its x only
    while x exceeds it by more than gatedFollowerRise, otherwise towards the floor. */
inline LanePair gatedFollower (LanePair state, LanePair x, LanePair rate) noexcept
{
    const auto target = selectLess (LanePair::both (gatedFollowerRise), x - state, x, LanePair::both (0.0));
    const auto raised = max (LanePair::both (gatedFollowerFloor), target);
    return state + rate * (raised - state);
}
/** The same in four lanes: two followers of each channel side by side. */
inline LaneQuad gatedFollower (LaneQuad state, LaneQuad x, LaneQuad rate) noexcept
{
    const auto target = selectLess (LaneQuad::both (gatedFollowerRise), x - state, x, LaneQuad::both (0.0));
    const auto raised = max (LaneQuad::both (gatedFollowerFloor), target);
    return state + rate * (raised - state);
}
} // namespace tessaline
