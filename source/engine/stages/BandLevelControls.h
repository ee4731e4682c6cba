#pragma once

#include <array>
#include <cstddef>

#include "engine/blocks/BandLevelControl.h"

namespace tessaline
{
/** The four per-band level controls (LOW, MID, PRES, HIGH), owned by the model and handed explicitly
    to the stages that run them: the gain step and the meter stage's detector updates. */
struct BandLevelControls
{
    static constexpr std::size_t numBands = 4;

    void initialise() noexcept
    {
        for (auto& control : controls)
            control.resetStates();
    }

    BandLevelControl& operator[] (std::size_t band) noexcept { return controls[band]; }
    const BandLevelControl& operator[] (std::size_t band) const noexcept { return controls[band]; }

    std::array<BandLevelControl, numBands> controls {};
};
} // namespace tessaline
