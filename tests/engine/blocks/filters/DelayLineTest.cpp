/*
 * Checks that the fixed-length delay line returns each pushed value exactly its length later,
 * whether through push or through writing the oldest entry in place and then advancing. It also
 * checks that reset zeroes every entry, that stereo pairs keep both channels together, and that a
 * length of one holds the last value pushed.
 */
#include <gtest/gtest.h>

#include "engine/ChainSignals.h"
#include "engine/blocks/filters/DelayLine.h"

namespace tessaline
{
namespace
{
    TEST (DelayLine, ReadFirstThenPushDelaysByExactlyItsLength)
    {
        // inPlace is never reset, so its first five reads rely on a default-constructed line
        // reading zero.
        DelayLine<double, 5> line, inPlace;
        line.reset();

        for (int n = 0; n < 20; ++n)
        {
            const auto out = line.oldest();
            // Reading before pushing gives a five-sample delay: at n = 7 the value read is 2.
            EXPECT_EQ (out, n < 5 ? 0.0 : (double) (n - 5)) << "sample " << n;
            line.push ((double) n);

            // Overwriting the entry just read, then advancing, is the same push.
            EXPECT_EQ (inPlace.oldest(), out) << "sample " << n;
            inPlace.oldestToOverwrite() = (double) n;
            inPlace.advance();
        }

        // pushedAgo (1) is the newest value and pushedAgo (5) is the oldest, which is the next one
        // read.
        EXPECT_EQ (line.pushedAgo (1), 19.0);
        EXPECT_EQ (line.pushedAgo (5), 15.0);
        EXPECT_EQ (line.pushedAgo (5), line.oldest());
    }

    TEST (DelayLine, ResetEmptiesItAndPairsTravelWhole)
    {
        DelayLine<StereoPair, 3> line;
        for (int n = 0; n < 4; ++n)
            line.push ({ (double) n, -(double) n });

        // Four pushes into three entries overwrite the 0 pair, leaving pair 1 as the oldest.
        EXPECT_EQ (line.oldest().left, 1.0);
        EXPECT_EQ (line.oldest().right, -1.0);

        line.reset();
        for (std::size_t age = 1; age <= 3; ++age)
            EXPECT_EQ (line.pushedAgo (age).left, 0.0);

        line.push ({ 2.0, 3.0 });
        EXPECT_EQ (line.pushedAgo (1).right, 3.0);
        // One push after reset leaves the zeroed entries still waiting to be read.
        EXPECT_EQ (line.oldest().left, 0.0);
    }

    TEST (DelayLine, ALengthOfOneIsAOneSampleMemory)
    {
        DelayLine<double, 1> memory;
        memory.push (4.0);
        EXPECT_EQ (memory.oldest(), 4.0);
        memory.push (5.0);
        EXPECT_EQ (memory.oldest(), 5.0);
    }
} // namespace
} // namespace tessaline
