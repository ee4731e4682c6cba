/*
 * Runs StereoCrossoverSplit against a one-crossover CrossoverFilter set up with the same frequency
 * and order. The comparison goes sample by sample on reproducible stereo noise and requires
 * exactly equal low and high bands in both channels. Integer, fractional and high orders are all
 * covered.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "engine/blocks/CrossoverFilter.h"
#include "engine/blocks/StereoCrossoverSplit.h"

namespace tessaline
{
namespace
{
    // The split against the one-crossover object on the same noise, for designs that fill from one
    // to all four sections of a cascade, with either polarity.
    TEST (StereoCrossoverSplit, GivesTheCrossoverObjectsBands)
    {
        struct Case
        {
            double frequency, order;
        };
        const Case cases[] = { { 95.0, 4.0 }, { 100.0, 2.0 }, { 250.0, 1.0 }, { 1200.0, 3.0 }, { 60.0, 8.0 }, { 3000.0, 2.5 }, { 40.0, 14.0 } };

        for (const auto& c : cases)
        {
            CrossoverFilter<1> object;
            // setUp takes lists, here holding one crossover frequency and one order.
            object.setUp ({ c.frequency }, { c.order });
            CrossoverSections sections;
            // The split does not design its own sections: they come from designCrossoverSections
            // at crossoverDesignRate and are handed over in setUp.
            designCrossoverSections (c.frequency, c.order, crossoverDesignRate, sections);
            StereoCrossoverSplit split;
            split.setUp (sections);

            std::uint32_t noise = 99u;
            for (int n = 0; n < 20000; ++n)
            {
                // The linear congruential step wraps modulo 2^32; the top 24 bits are scaled by
                // 2^-23 and shifted down by 1, which gives values in [-1, 1).
                noise = noise * 1664525u + 1013904223u;
                const auto left = (double) (noise >> 8) / 8388608.0 - 1.0;
                // Every 250 samples the right channel switches between a quiet sine and the
                // negated left channel.
                const auto right = n % 500 < 250 ? 0.5 * std::sin (0.01 * n) : -left;

                CrossoverFilter<1>::Bands bands;
                object.processSample ({ left, right }, bands);
                StereoCrossoverSplit::Pair low, high;
                split.process (left, right, low, high);

                for (std::size_t ch = 0; ch < 2; ++ch)
                {
                    // ASSERT_EQ requires exact equality and stops this test at the first mismatch.
                    ASSERT_EQ (low[ch], bands[0][ch]) << c.frequency << " Hz, order " << c.order << ", sample " << n;
                    ASSERT_EQ (high[ch], bands[1][ch]) << c.frequency << " Hz, order " << c.order << ", sample " << n;
                }
            }
        }
    }
} // namespace
} // namespace tessaline
