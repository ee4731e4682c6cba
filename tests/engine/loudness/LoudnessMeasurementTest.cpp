/*
 * Tests LoudnessMeasurement, which after initialise takes one stereo sample per measure call and
 * returns momentary and short-term readings. The tests assume windows of 19200 and 144000 samples
 * (0.4 s and 3 s at 48 kHz), updated every 4800-sample hop. A reading is -infinity until its
 * window has filled. They check silence, a full-scale tone reading near 0, changes only at hop
 * ends, how long an impulse raises each reading, restarting through initialise, and persistence of
 * NaN input.
 */
#include "engine/loudness/LoudnessMeasurement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace tessaline
{
namespace
{
    constexpr double pi = 3.141592653589793;
    constexpr int hop = 4800;
    constexpr int momentaryWindow = 19200;
    constexpr int shortTermWindow = 144000;

    double sine997 (int n, double amplitude)
    {
        // A 997 Hz tone sampled at 48 kHz, with amplitude as the peak value.
        return amplitude * std::sin (2.0 * pi * 997.0 * n / 48000.0);
    }

    // Readings after every sample; index i holds the readings after the (i + 1)-th sample.
    template <typename Signal>
    std::vector<LoudnessReadings> run (LoudnessMeasurement& meter, int numSamples, Signal signal)
    {
        // One reading per input sample; the reading at index n comes after sample n + 1.
        std::vector<LoudnessReadings> readings ((size_t) numSamples);
        for (int n = 0; n < numSamples; ++n)
        {
            const auto [left, right] = signal (n);
            readings[(size_t) n] = meter.measure (left, right);
        }
        return readings;
    }

    struct Noise
    {
        std::uint32_t state = 12345u;
        double next()
        {
            // A 32-bit linear congruential step that wraps on overflow. The new state, divided by
            // 2^32, is moved onto [-1, 1).
            state = state * 1664525u + 1013904223u;
            return (double) state / 4294967296.0 * 2.0 - 1.0;
        }
    };
} // namespace

TEST (LoudnessMeasurement, SilenceReadsMinusInfinity)
{
    LoudnessMeasurement meter;
    meter.initialise();

    // Two hops past the short-term window, so both windows have filled and updated and silence
    // must still read -infinity.
    const auto readings = run (meter, shortTermWindow + 2 * hop, [] (int) { return std::pair { 0.0, 0.0 }; });
    for (const auto& r : readings)
    {
        ASSERT_EQ (r.momentary, -INFINITY);
        ASSERT_EQ (r.shortTerm, -INFINITY);
    }
}

TEST (LoudnessMeasurement, FullScaleSineReadsZeroOnceEachWindowIsFull)
{
    LoudnessMeasurement meter;
    meter.initialise();

    const auto readings = run (meter, shortTermWindow + 3 * hop,
                               [] (int n) { return std::pair { sine997 (n, 1.0), sine997 (n, 1.0) }; });

    for (size_t i = 0; i < readings.size(); ++i)
    {
        // count is the number of samples fed so far; momentary becomes finite exactly at the
        // 19200th sample.
        const auto count = (int) i + 1;
        if (count < momentaryWindow)
            ASSERT_EQ (readings[i].momentary, -INFINITY) << count;
        else
            ASSERT_NEAR (readings[i].momentary, 0.0, 0.01) << count;

        if (count < shortTermWindow)
            ASSERT_EQ (readings[i].shortTerm, -INFINITY) << count;
        else
            ASSERT_NEAR (readings[i].shortTerm, 0.0, 0.01) << count;
    }
}

TEST (LoudnessMeasurement, ReadingsChangeOnlyAtHopEnds)
{
    LoudnessMeasurement meter;
    meter.initialise();

    Noise noise;
    const auto readings = run (meter, shortTermWindow + 5 * hop,
                               [&] (int n)
                               {
                                   // n / 7000 % 3 cycles through 0, 1 and 2, giving gains of 0.1,
                                   // 0.9 and 1.7. Because 7000 is not a multiple of 4800, the
                                   // level changes mid-hop, yet readings may change only at hop
                                   // ends.
                                   const auto gain = 0.1 + 0.8 * (n / 7000 % 3); // level moves off the hop grid
                                   return std::pair { gain * noise.next(), 0.5 * noise.next() };
                               });

    int momentaryChanges = 0, shortTermChanges = 0;
    for (size_t i = 1; i < readings.size(); ++i)
    {
        const auto count = (int) i + 1;
        // Hop ends fall where count is a multiple of 4800.
        const auto atHopEnd = count % hop == 0;

        if (readings[i].momentary != readings[i - 1].momentary)
        {
            ASSERT_TRUE (atHopEnd) << count;
            ++momentaryChanges;
        }
        if (readings[i].shortTerm != readings[i - 1].shortTerm)
        {
            ASSERT_TRUE (atHopEnd) << count;
            ++shortTermChanges;
        }
    }

    // Every hop end after the first full window gives a fresh value.
    EXPECT_EQ (momentaryChanges, (shortTermWindow + 5 * hop - momentaryWindow) / hop + 1);
    // Short-term first fills at count 144000 (hop 30), and five more hop ends follow, which makes
    // six changes. The change from -infinity to a finite value counts as one of them.
    EXPECT_EQ (shortTermChanges, 6);
}

TEST (LoudnessMeasurement, ImpulseRaisesMomentaryForFourHopsAndShortTermForThirty)
{
    LoudnessMeasurement meter;
    meter.initialise();

    // A quiet steady tone first, so that every window is full before the impulse arrives.
    constexpr int impulseAt = shortTermWindow + 2 * hop + 1234;
    // After the impulse there is room for a full short-term window plus two hops, so the raised
    // readings can fall back to the baseline.
    constexpr int total = impulseAt + shortTermWindow + 2 * hop;
    const auto readings = run (meter, total,
                               [] (int n)
                               {
                                   const auto x = sine997 (n, 0.001) + (n == impulseAt ? 1.0 : 0.0);
                                   return std::pair { x, x };
                               });

    // The readings after the last sample before the impulse.
    const auto baseline = readings[(size_t) impulseAt - 1];
    int momentaryRaised = 0, shortTermRaised = 0;

    // Only hop-end readings are examined. impulseAt is 154834, which falls inside the hop ending
    // at count 158400, so the momentary window holds it at 158400 through 172800: four hop ends.
    for (int count = hop; count <= total; count += hop)
    {
        const auto& r = readings[(size_t) count - 1];
        if (count <= impulseAt)
            continue;

        // Every hop-end reading after the impulse is either raised by more than 0.5 or within 0.01
        // of the baseline, so the counts measure exactly how long the impulse stays in each
        // window.
        if (r.momentary > baseline.momentary + 0.5)
            ++momentaryRaised;
        else
            EXPECT_NEAR (r.momentary, baseline.momentary, 0.01) << count;

        if (r.shortTerm > baseline.shortTerm + 0.5)
            ++shortTermRaised;
        else
            EXPECT_NEAR (r.shortTerm, baseline.shortTerm, 0.01) << count;
    }

    EXPECT_EQ (momentaryRaised, 4);
    EXPECT_EQ (shortTermRaised, 30);
}

TEST (LoudnessMeasurement, InitialiseRestartsBothWindows)
{
    LoudnessMeasurement meter;
    meter.initialise();
    const auto tone = [] (int n) { return std::pair { sine997 (n, 0.5), sine997 (n, 0.5) }; };

    const auto first = run (meter, shortTermWindow + 1000, tone);
    ASSERT_TRUE (std::isfinite (first.back().momentary));
    ASSERT_TRUE (std::isfinite (first.back().shortTerm));

    meter.initialise();
    const auto again = run (meter, shortTermWindow, tone);

    // The last reading is skipped because at count 144000 the short-term window has just filled
    // and turns finite.
    for (size_t i = 0; i + 1 < again.size(); ++i)
    {
        ASSERT_EQ (again[i].shortTerm, -INFINITY);
        if ((int) i + 1 < momentaryWindow)
        {
            ASSERT_EQ (again[i].momentary, -INFINITY);
        }
    }

    // Weighting states start from zero again too: the readings repeat those of a fresh meter.
    LoudnessMeasurement fresh;
    fresh.initialise();
    const auto reference = run (fresh, shortTermWindow, tone);
    // Exact equality, which holds only if initialise also returned the weighting filter states to
    // zero.
    EXPECT_EQ (again.back().shortTerm, reference.back().shortTerm);
    EXPECT_EQ (again[momentaryWindow - 1].momentary, reference[momentaryWindow - 1].momentary);
}

TEST (LoudnessMeasurement, NonFiniteInputStaysNonFinite)
{
    LoudnessMeasurement meter;
    meter.initialise();

    const auto readings = run (meter, momentaryWindow + 2 * hop,
                               [] (int n)
                               { return std::pair { n == 100 ? NAN : sine997 (n, 0.5), sine997 (n, 0.5) }; });
    // By the last reading, sample 100 lies 9700 samples beyond the end of the momentary window, so
    // a NaN there shows the NaN persists rather than ageing out of the window.
    EXPECT_TRUE (std::isnan (readings.back().momentary));
}
} // namespace tessaline
