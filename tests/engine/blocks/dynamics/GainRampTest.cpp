/*
 * Checks GainRamp::next, called once per sample with the wanted gain and a move length, which
 * returns the gain for that sample. The first call takes its setting at once. A later change is
 * reached in a straight line over moveLength calls and then held exactly. A change made during a
 * move starts a new move from the current gain.
 */
#include "engine/blocks/dynamics/GainRamp.h"

#include <gtest/gtest.h>

namespace tessaline
{
namespace
{
    constexpr int moveLength = 960;

    TEST (GainRamp, TheFirstSettingIsTakenAsItStandsAndHeldExactly)
    {
        for (const double setting : { 0.0, 0.1, 0.891250938133746, 1.0 })
        {
            GainRamp ramp;
            for (int n = 0; n < 3 * moveLength; ++n)
                ASSERT_EQ (ramp.next (setting, moveLength), setting) << setting << ", sample " << n;
        }
    }

    TEST (GainRamp, ANewSettingIsReachedInAStraightLineOverTheMoveAndThenHeldExactly)
    {
        struct Case
        {
            double from, to;
        };

        for (const auto& c : { Case { 1.0, 0.1 }, Case { 0.1, 1.0 }, Case { 0.891250938133746, 0.707945784384138 }, Case { 0.5, 0.0 } })
        {
            GainRamp ramp;
            ramp.next (c.from, moveLength);
            // Step per sample: from 1 to 0.1 over 960 samples it is -0.9 / 960 = -0.0009375.
            const auto increment = (c.to - c.from) / moveLength;

            for (int k = 1; k < moveLength; ++k)
                ASSERT_NEAR (ramp.next (c.to, moveLength), c.from + k * increment, 1e-12) << k;

            for (int k = 0; k < moveLength; ++k)
                ASSERT_EQ (ramp.next (c.to, moveLength), c.to) << k;
        }
    }

    TEST (GainRamp, ASettingChangedDuringAMoveStartsANewOneFromWhereTheGainStands)
    {
        GainRamp ramp;
        ramp.next (1.0, moveLength);
        double gain = 0.0;
        // Half a move from 1 towards 0 leaves 1 - 480 / 960 = 0.5.
        for (int k = 0; k < moveLength / 2; ++k)
            gain = ramp.next (0.0, moveLength);
        EXPECT_NEAR (gain, 0.5, 1e-12);

        // Back to 1: from 0.5, a whole move long, never a step.
        auto previous = gain;
        // A full move of 960 steps of 0.5 / 960 each, where the last step must land exactly on 1.
        for (int k = 1; k <= moveLength; ++k)
        {
            gain = ramp.next (1.0, moveLength);
            ASSERT_NEAR (gain - previous, 0.5 / moveLength, 1e-12) << k;
            previous = gain;
        }
        EXPECT_EQ (gain, 1.0);
    }
} // namespace
} // namespace tessaline
