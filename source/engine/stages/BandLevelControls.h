#pragma once

#include <cstddef>

#include "engine/blocks/dynamics/LevelControlBank.h"

namespace tessaline
{
/** The four per-band level controls (LOW, MID, PRES, HIGH), owned by the model and handed explicitly
    to the stages that run them: the gain step and the meter stage's detector updates. They run side
    by side in one bank. */
struct BandLevelControls
{
    static constexpr std::size_t numBands = LevelControlBank::numBands;

    void initialise() noexcept { bank.resetStates(); }

    LevelControlBank bank;
};
} // namespace tessaline
