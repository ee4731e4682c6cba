#pragma once

namespace tessaline
{
/** How far the input must exceed the follower before it moves towards the input. */
constexpr double gatedFollowerRise = 0.0001;

/** What the follower falls towards while the input does not exceed it. */
constexpr double gatedFollowerFloor = 1e-5;

/** One update of a gated follower with rate r: it moves towards x only while x exceeds it by more
    than gatedFollowerRise, otherwise towards the floor. Returns the new state. */
constexpr double gatedFollower (double state, double x, double rate) noexcept
{
    const auto target = x - state > gatedFollowerRise ? x : 0.0;
    const auto raised = gatedFollowerFloor < target ? target : gatedFollowerFloor;
    return state + rate * (raised - state);
}
} // namespace tessaline
