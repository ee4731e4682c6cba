#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "engine/stages/LowBandCompressor.h"
#include "StageTestSupport.h"

namespace tessaline
{
namespace
{
    constexpr double pi = 3.14159265358979323846;
    constexpr double sampleRate = 48000.0;
    constexpr int second = 48000;

    struct Compressor
    {
        Compressor (bool on = true)
        {
            h.inputs.tessalineBass = on ? 1.0 : 0.0;
            h.inputs.sixtySecondWindow = 0.0;
            h.signals.lowsRamped = 1.0;
            h.signals.signalPresent = 1.0;
        }

        void run (int samples, const std::function<StereoPair (int)>& input)
        {
            for (int i = 0; i < samples; ++i, ++n)
            {
                h.signals.levelledPair = input (n);
                h.step();
                h.endOfSample (h.noise.bassDither);
                h.nextSample();
            }
        }

        double divisor() const { return h.stage.state.lowDivisor; }

        /** The largest target over the next `samples`: the level follows the waveform, so the
            target swings with it, and the divisor rises while its peaks exceed it by 0.1. */
        double runForPeakTarget (int samples, const std::function<StereoPair (int)>& input)
        {
            double peak = 0.0;
            for (int i = 0; i < samples; ++i)
            {
                run (1, input);
                peak = std::max (peak, target());
            }
            return peak;
        }
        double target() const { return h.stage.divisorTarget; }

        test::StageHarness<LowBandCompressor> h;
        int n = 0;
    };

    StereoPair tone (int n, double amplitude, double frequency)
    {
        const auto x = amplitude * std::sin (2.0 * pi * frequency * n / sampleRate);
        return { x, x };
    }

    TEST (LowBandCompressor, SwitchedOffThePairPassesSampleForSample)
    {
        Compressor c (false);
        for (int n = 0; n < 4 * second; ++n)
        {
            c.run (1, [] (int i) { return StereoPair { std::sin (i * 0.01), 0.3 * std::cos (i * 0.37) }; });
            ASSERT_EQ (c.h.signals.bassStageOut.left, c.h.signals.levelledPair.left);
            ASSERT_EQ (c.h.signals.bassStageOut.right, c.h.signals.levelledPair.right);
        }
        // The analysis ran all the same: the divisor is ready when the switch goes on.
        EXPECT_GT (c.divisor(), 0.9);
    }

    TEST (LowBandCompressor, TheDivisorSettlesAbout0Point1BelowItsTarget)
    {
        // It rises only while the target exceeds it by more than 0.1, so a steady 1 kHz tone (target
        // 1.1023) leaves it near 1.0023, and the high band passes as the all-pass copy.
        Compressor c;
        c.run (15 * second, [] (int n) { return tone (n, 0.5, 1000.0); });
        EXPECT_DOUBLE_EQ (c.target(), 1.1023);
        EXPECT_NEAR (c.divisor(), 1.1023 - 0.1, 1e-4);

        double peak = 0.0;
        for (int i = 0; i < 480; ++i)
        {
            c.run (1, [] (int n) { return tone (n, 0.5, 1000.0); });
            peak = std::max (peak, std::abs (c.h.signals.bassStageOut.left));
        }
        EXPECT_NEAR (peak, 0.5, 0.5 * 0.002);
    }

    TEST (LowBandCompressor, ALoudLowToneRaisesTheDivisorWhichThenFallsOnlyWithProgrammePresent)
    {
        Compressor c;
        c.run (9 * second, [] (int n) { return tone (n, 0.8, 50.0); });
        const auto target = c.runForPeakTarget (second, [] (int n) { return tone (n, 0.8, 50.0); });
        EXPECT_GT (target, 1.5);
        // Only the target's peaks lift it, by a little each time: it rests somewhat more than 0.1 below them.
        EXPECT_LT (c.divisor(), target - 0.1);
        EXPECT_GT (c.divisor(), target - 0.2);

        // The 50 Hz tone is lowered by about 1 / D (the crossover passes most of it to the low band).
        double peak = 0.0;
        for (int i = 0; i < 4800; ++i)
        {
            c.run (1, [] (int n) { return tone (n, 0.8, 50.0); });
            peak = std::max (peak, std::abs (c.h.signals.bassStageOut.left));
        }
        EXPECT_LT (peak, 0.8 / c.divisor() * 1.2); // and the high band's share of it

        // After the tone: with quieter programme present D falls at the 320 s rate; in silence it holds.
        const auto settled = c.divisor();
        Compressor quiet = c;
        quiet.run (5 * second, [] (int n) { return tone (n, 0.3, 60.0); });
        EXPECT_LT (quiet.divisor(), settled);
        EXPECT_GT (quiet.divisor(), settled * (1.0 - 6.5e-08 * 5 * second) - 1e-6);

        Compressor silent = c;
        silent.h.signals.signalPresent = 0.0;
        silent.run (5 * second, [] (int) { return StereoPair {}; });
        EXPECT_NEAR (silent.divisor(), settled, 1e-12);
    }

    TEST (LowBandCompressor, LowsAndTheWindowMoveTheTarget)
    {
        const auto excessOfTarget = [] (double lows, double window)
        {
            Compressor c;
            c.h.signals.lowsRamped = lows;
            c.h.inputs.sixtySecondWindow = window;
            const auto programme = [] (int n)
            {
                const auto low = 0.9 * std::sin (2.0 * pi * 40.0 * n / sampleRate);
                return StereoPair { low + 0.1 * std::sin (2.0 * pi * 800.0 * n / sampleRate), low };
            };
            c.run (5 * second, programme);
            return c.runForPeakTarget (second / 10, programme) - 1.1023;
        };

        const auto plain = excessOfTarget (1.0, 0.0);
        EXPECT_GT (plain, 0.1);
        // Lows at 1.5 divide the excess by 2.25; above 1.5 acts as 1.5, below 1 as 1.
        EXPECT_NEAR (excessOfTarget (1.5, 0.0), plain / 2.25, 1e-9 * plain);
        EXPECT_NEAR (excessOfTarget (3.0, 0.0), plain / 2.25, 1e-9 * plain);
        EXPECT_NEAR (excessOfTarget (0.5, 0.0), plain, 1e-9);
        // The window lowers the high-band level by 0.79: a higher target for the same programme.
        EXPECT_GT (excessOfTarget (1.0, 1.0), plain);
    }

    TEST (LowBandCompressor, AfterARestartTheDivisorStartsFromZeroAndRisesAtItsAttackRate)
    {
        Compressor c;
        c.run (5 * second, [] (int n) { return tone (n, 0.5, 1000.0); });
        c.h.stage.initialise();
        c.run (1, [] (int n) { return tone (n, 0.5, 1000.0); });
        EXPECT_NEAR (c.divisor(), 2e-05 * 1.1023, 1e-12);
        // The start-up is kept as it is: the low band is raised strongly for a moment.
        c.run (second / 10, [] (int n) { return tone (n, 0.5, 1000.0); });
        EXPECT_LT (c.divisor(), 0.2);
    }
} // namespace
} // namespace tessaline
