#pragma once

#include <array>

namespace tessaline
{
/** One per-band level control: its gain step turns the band's gate value and detector state into the
    band's gain reduction; its detector update, at the end of the chain, moves the trackers the next
    sample's gain step reads. Filled in with the level controls themselves. */
struct BandLevelControl
{
    struct State
    {
    };

    void initialise() noexcept { state = {}; }

    State state;
};

/** The four per-band level controls (LOW, MID, PRES, HIGH), owned by the model and handed explicitly
    to the stages that run them: the gain step and the meter stage's detector updates. */
struct BandLevelControls
{
    void initialise() noexcept
    {
        for (auto& control : controls)
            control.initialise();
    }

    BandLevelControl& operator[] (std::size_t band) noexcept { return controls[band]; }
    const BandLevelControl& operator[] (std::size_t band) const noexcept { return controls[band]; }

    std::array<BandLevelControl, 4> controls {};
};
} // namespace tessaline
