#pragma once

#include <limits>

namespace tessaline
{
/** A gain that moves to each new setting in a straight line over a given number of samples instead of
    stepping to it, which clicks. The first setting after a reset is taken as it stands, so a setting
    in force when processing starts applies, exactly, from the first sample; a new setting during a
    move starts a new move from where the gain stands. The move ends on the setting itself. */
class GainRamp
{
public:
    /** The gain for this sample, given the setting in force and the length of a move in samples. */
    double next (double setting, int moveLength) noexcept
    {
        // Nearly every sample holds the setting reached: no target matches before the first setting.
        if (setting == target && remaining == 0)
            return gain;
        return move (setting, moveLength);
    }

private:
#if defined(__GNUC__)
    __attribute__ ((noinline))
#endif
    double move (double setting, int moveLength) noexcept
    {
        if (! started)
        {
            started = true;
            target = gain = setting;
            return gain;
        }

        if (setting != target)
        {
            target = setting;
            increment = (setting - gain) / moveLength;
            remaining = moveLength;
        }

        if (remaining > 0)
            gain = --remaining == 0 ? target : gain + increment;

        return gain;
    }

    bool started = false;
    double target = std::numeric_limits<double>::quiet_NaN();
    double gain = 0.0;
    double increment = 0.0;
    int remaining = 0;
};
} // namespace tessaline
