/*
 * Tests DisplayFifo, a short queue that reset primes with two zeros, fed by one push per sample
 * and read two values at a time by takePair. It also tests DisplayQueues<N>, which moves N such
 * queues in step. The tests check that pairs lag two samples behind under a push-every-sample,
 * take-every-second rhythm. They also check that overfilling drops the oldest value and that
 * reading an empty queue gives zero.
 */
#include <gtest/gtest.h>

#include "engine/blocks/utilities/DisplayFifo.h"

namespace tessaline
{
namespace
{
    TEST (DisplayFifo, RegularRhythmPublishesTheTwoPreviousSamples)
    {
        DisplayFifo fifo;
        fifo.reset();

        // Starts at -1 so that a pair which was never taken would show up in the checks.
        DisplayPair pair { -1.0, -1.0 };
        for (int n = 0; n < 12; ++n)
        {
            fifo.push (100.0 + n);
            // Traced: after reset the queue is [0, 0]; at n = 0, 100 is pushed and (0, 0) is
            // taken; at n = 2 it holds [100, 101, 102] and (100, 101) is taken, which is n - 2 and
            // n - 1.
            if (n % 2 == 0)
            {
                pair = fifo.takePair();
                const auto expectedOlder = n >= 2 ? 100.0 + n - 2 : 0.0;
                const auto expectedNewer = n >= 2 ? 100.0 + n - 1 : 0.0;
                EXPECT_EQ (pair.older, expectedOlder) << "sample " << n;
                EXPECT_EQ (pair.newer, expectedNewer) << "sample " << n;
            }
            EXPECT_GE (fifo.size(), 1);
            EXPECT_LE (fifo.size(), 3);
        }
    }

    TEST (DisplayFifo, OverfillDropsTheOldestAndAnEmptyQueueGivesZero)
    {
        DisplayFifo fifo;
        fifo.reset();
        fifo.push (1.0);
        fifo.push (2.0);
        fifo.push (3.0); // would be five values: the first primed zero goes

        // Five values against a capacity equal to this size, which is four here: the queue keeps
        // [0, 1, 2, 3].
        EXPECT_EQ (fifo.size(), DisplayFifo::capacity);
        const auto first = fifo.takePair();
        EXPECT_EQ (first.older, 0.0);
        EXPECT_EQ (first.newer, 1.0);
        const auto second = fifo.takePair();
        EXPECT_EQ (second.older, 2.0);
        EXPECT_EQ (second.newer, 3.0);

        EXPECT_EQ (fifo.size(), 0);
        // Taking from an empty queue yields 0.0 and leaves the size at zero rather than going
        // negative.
        EXPECT_EQ (fifo.takeOldest(), 0.0);
        EXPECT_EQ (fifo.size(), 0);

        // reset empties whatever was left before priming again
        fifo.push (7.0);
        fifo.reset();
        // After reset the leftover 7.0 is gone and only the two primed zeros remain.
        EXPECT_EQ (fifo.size(), 2);
        const auto primed = fifo.takePair();
        EXPECT_EQ (primed.older, 0.0);
        EXPECT_EQ (primed.newer, 0.0);
    }
    // Queues that move together keep their values apart, also when overfilled.
    TEST (DisplayFifo, QueuesThatMoveTogetherKeepTheirValuesApart)
    {
        DisplayQueues<3> queues;
        queues.reset();
        for (int n = 0; n < 3; ++n)
            queues.push ({ 1.0 + n, 10.0 + n, 100.0 + n });
        EXPECT_EQ (queues.size(), DisplayQueues<3>::capacity);

        std::array<DisplayPair, 3> pairs;
        queues.takePairs (pairs);
        EXPECT_EQ (pairs[0].older, 0.0); // one primed zero was dropped
        EXPECT_EQ (pairs[0].newer, 1.0);
        EXPECT_EQ (pairs[1].newer, 10.0);
        EXPECT_EQ (pairs[2].newer, 100.0);
        queues.takePairs (pairs);
        EXPECT_EQ (pairs[1].older, 11.0);
        EXPECT_EQ (pairs[2].newer, 102.0);
        queues.takePairs (pairs);
        // The third take finds every queue empty, so the older value is the zero an empty queue
        // gives.
        EXPECT_EQ (pairs[2].older, 0.0);
        EXPECT_EQ (queues.size(), 0);
    }
} // namespace
} // namespace tessaline
