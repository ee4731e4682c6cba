/*
 * initialise zeroes the mid and side trackers and the width follower.
 */
#include "engine/stages/LevellerWidth.h"

namespace tessaline
{
void LevellerWidth::initialise() noexcept
{
    state = {};
}
} // namespace tessaline
