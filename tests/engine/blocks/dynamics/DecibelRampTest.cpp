#include "engine/blocks/dynamics/GainRamp.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tessaline
{
namespace
{
    constexpr int moveLength = 960;

    TEST (DecibelRamp, TheFirstSettingIsTakenAsItStandsAndHeldExactly)
    {
        for (const double setting : { 0.0, 1.0, 17.7827941003892, 56.2341325190349 })
        {
            DecibelRamp ramp;
            for (int n = 0; n < 3 * moveLength; ++n)
                ASSERT_EQ (ramp.next (setting, moveLength), setting) << setting << ", sample " << n;
        }
    }

    // Evenly in decibels: the same factor every sample, ending on the setting itself. A move from or
    // to 0 has no decibels to move in and goes in a straight line.
    TEST (DecibelRamp, ANewSettingIsReachedEvenlyInDecibelsOverTheMoveAndThenHeldExactly)
    {
        struct Case
        {
            double from, to;
            bool inDecibels;
        };

        for (const auto& c : { Case { 17.7827941003892, 1.0, true }, Case { 1.0, 56.2341325190349, true },
                               Case { 0.891250938133746, 1.41253754462275, true }, Case { 0.5, 0.0, false },
                               Case { 0.0, 2.0, false } })
        {
            SCOPED_TRACE (testing::Message() << c.from << " to " << c.to);
            DecibelRamp ramp;
            ramp.next (c.from, moveLength);

            for (int k = 1; k < moveLength; ++k)
            {
                const auto expected = c.inDecibels ? c.from * std::pow (c.to / c.from, (double) k / moveLength)
                                                   : c.from + k * (c.to - c.from) / moveLength;
                ASSERT_NEAR (ramp.next (c.to, moveLength), expected, 1e-9 * std::max (1.0, expected)) << k;
            }
            for (int k = 0; k < moveLength; ++k)
                ASSERT_EQ (ramp.next (c.to, moveLength), c.to) << k;
        }
    }

    TEST (DecibelRamp, ASettingChangedDuringAMoveStartsANewOneFromWhereTheGainStands)
    {
        DecibelRamp ramp;
        ramp.next (1.0, moveLength);
        double gain = 0.0;
        for (int k = 0; k < moveLength / 2; ++k)
            gain = ramp.next (100.0, moveLength);
        EXPECT_NEAR (gain, 10.0, 1e-9); // half way in decibels

        // Back to 1: from 10, a whole move long, the same factor every sample.
        auto previous = gain;
        for (int k = 1; k < moveLength; ++k)
        {
            gain = ramp.next (1.0, moveLength);
            ASSERT_NEAR (gain / previous, std::pow (0.1, 1.0 / moveLength), 1e-12) << k;
            previous = gain;
        }
        EXPECT_EQ (ramp.next (1.0, moveLength), 1.0);
    }
} // namespace
} // namespace tessaline
