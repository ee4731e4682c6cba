/*
 * Tests the LowFrequencyClippers stage through a Clippers helper that sets the bass switch and
 * level target ratio, runs two seconds of silence so the clip-level filters have risen from 0, and
 * records every sample's limiter input and clip level from construction on. The tests check the
 * fixed delay with only dither added, that a low tone above the level is brought down to the
 * reference while a high tone passes, that a louder target raises the resting clip level, and that
 * with the bass switch on the level equals the switched-off level through a 500 Hz low-pass.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <functional>
#include <vector>

#include "engine/stages/LowFrequencyClippers.h"
#include "StageTestSupport.h"

namespace tessaline
{
namespace
{
    constexpr double pi = 3.14159265358979323846;
    constexpr double sampleRate = 48000.0;
    constexpr int second = 48000;
    // The stage's own total delay, which the first test's name gives as 326 samples.
    constexpr int delay = (int) LowFrequencyClippers::totalDelay;

    struct Clippers
    {
        // The default ratio 0.316228 / 0.891251 is about 0.3548.
        explicit Clippers (bool bassOn = false, double targetRatio = 0.316228 / 0.891251)
        {
            h.inputs.tessalineBass = bassOn ? 1.0 : 0.0;
            h.signals.levelTargetRatio = targetRatio;
            run (2 * second, [] (int) { return StereoPair {}; }); // the clip-level filters rise from 0 once
        }

        void run (int samples, const std::function<StereoPair (int)>& input)
        {
            for (int i = 0; i < samples; ++i, ++n)
            {
                h.signals.bassStageOut = input (n);
                h.step();
                h.endOfSample (h.noise.clipperDither);
                h.nextSample();
                out.push_back (h.signals.limiterInput);
                levels.push_back (h.stage.clipLevel);
            }
        }

        // With the default ratio: 3.16228 × 0.3548 + 1 ≈ 2.122, times 3.2 × 0.4731 = 1.5139 gives
        // a reference of about 3.213; the resting clip level is 0.79 of it, about 2.538.
        double reference() const { return 3.2 * 0.4731 * std::max (1.0, 3.16228 * h.signals.levelTargetRatio + 1.0); }

        test::StageHarness<LowFrequencyClippers> h;
        std::vector<StereoPair> out;
        std::vector<double> levels; // from construction on
        int n = 0;
    };

    StereoPair tone (int n, double amplitude, double frequency)
    {
        const auto x = amplitude * std::sin (2.0 * pi * frequency * n / sampleRate);
        // The right channel is the negated left, so each channel is tested with the opposite sign.
        return { x, -x };
    }

    TEST (LowFrequencyClippers, BelowTheClipLevelTheAudioLeaves326SamplesLateWithOnlyTheDitherAdded)
    {
        Clippers c;
        // Emptying the delay makes the first `delay` outputs zero, which the expected pair below
        // assumes.
        c.h.stage.initialise();
        const auto start = c.n;
        // A single 1.5 / -0.5 sample at offset 100 rides on a 0.5 440 Hz tone, both below the
        // resting clip level.
        c.run (2000, [start] (int n) { return n == start + 100 ? StereoPair { 1.5, -0.5 } : tone (n, 0.5, 440.0); });

        for (int k = 0; k < 2000; ++k)
        {
            const auto n = start + k;
            // The expected output is the input moved `delay` samples later, with zeros before it.
            const auto expected = k < delay ? StereoPair {} : (k - delay == 100 ? StereoPair { 1.5, -0.5 } : tone (n - delay, 0.5, 440.0));
            const auto& y = c.out[(size_t) n];
            // Each stage adds at most 0.000316 of dither to its excess, low-passed.
            EXPECT_NEAR (y.left, expected.left, 7e-4) << k;
            EXPECT_NEAR (y.right, expected.right, 7e-4) << k;
        }
        EXPECT_NEAR (c.h.stage.clipLevel, 0.79 * c.reference(), 1e-3);
    }

    TEST (LowFrequencyClippers, ALowToneAboveTheLevelIsBroughtDownToItWithoutClippingProducts)
    {
        // Twice the reference: the slow level rises above it, so the clip level is the reference.
        Clippers c;
        const auto amplitude = 2.0 * c.reference();
        c.run (2 * second, [amplitude] (int n) { return tone (n, amplitude, 40.0); });
        EXPECT_NEAR (c.h.stage.clipLevel, c.reference(), 1e-3 * c.reference());

        double peak = 0.0;
        for (size_t n = c.out.size() - (size_t) second; n < c.out.size(); ++n)
            peak = std::max (peak, std::abs (c.out[n].left));
        // The peak must sit near the reference: above 0.95 and below 1.1 of it.
        EXPECT_GT (peak, 0.95 * c.reference());
        EXPECT_LT (peak, 1.1 * c.reference());
    }

    TEST (LowFrequencyClippers, AHighToneAboveTheLevelPassesUnchanged)
    {
        Clippers c;
        const auto amplitude = 1.5 * c.reference();
        c.run (second, [amplitude] (int n) { return tone (n, amplitude, 5000.0); });
        double peak = 0.0;
        for (size_t n = c.out.size() - (size_t) second / 2; n < c.out.size(); ++n)
            peak = std::max (peak, std::abs (c.out[n].left));
        // A 5 kHz tone at 1.5 times the reference must keep its amplitude to within 2%.
        EXPECT_NEAR (peak, amplitude, 0.02 * amplitude);
    }

    TEST (LowFrequencyClippers, ALouderTargetRaisesTheClipLevel)
    {
        struct Case
        {
            double targetRatio;
        };
        for (const auto c : { Case { 0.1 }, Case { 0.5 }, Case { 1.0 } })
        {
            Clippers clippers (false, c.targetRatio);
            clippers.run (second, [] (int) { return StereoPair {}; });
            // After three seconds of silence, ratio 0.1 gives 0.79 × 1.5139 × 1.3162 ≈ 1.574;
            // ratio 1.0 gives 0.79 × 1.5139 × 4.162 ≈ 4.978.
            const auto expected = 0.79 * 3.2 * 0.4731 * std::max (1.0, 3.16228 * c.targetRatio + 1.0);
            EXPECT_NEAR (clippers.h.stage.clipLevel, expected, 1e-6 * expected) << c.targetRatio;
        }
    }

    TEST (LowFrequencyClippers, UnderTessalineBassTheLevelIsAlsoSmoothedAt500Hz)
    {
        // Bursts of a low tone at half the reference: the 0.89 step acts on every onset, and the
        // 85 Hz peak path stays below the slow level, so switched on the level is exactly the
        // switched-off level through the 500 Hz low-pass (which runs from construction either way).
        Clippers off (false), on (true);
        const auto amplitude = 0.5 * off.reference();
        const auto bursts = [amplitude] (int n)
        { return n % (second / 2) < second / 4 ? tone (n, amplitude, 50.0) : StereoPair {}; };
        off.run (2 * second, bursts);
        on.run (2 * second, bursts);

        // After the warm-up the switched-off level must dip below 90% of its resting value.
        EXPECT_LT (*std::min_element (off.levels.begin() + 2 * second, off.levels.end()), 0.79 * off.reference() * 0.9);

        DirectFormSection lowPass500Hz;
        const auto coefficients = DirectFormCoefficients::lowPass (0.0010232176384709004, -1.9075016260460764, 0.91159449659996);
        double largestStep = 0.0;
        // The low-pass replays every recorded level from construction, warm-up included, since the
        // switched-on level is filtered from the start.
        for (size_t n = 0; n < off.levels.size(); ++n)
        {
            ASSERT_NEAR (on.levels[n], lowPass500Hz.process (off.levels[n], coefficients), 1e-12) << n;
            if (n > 0)
                largestStep = std::max (largestStep, std::abs (off.levels[n] - off.levels[n - 1]));
        }
        EXPECT_GT (largestStep, 0.01); // the switched-off level does jump on the onsets
    }
} // namespace
} // namespace tessaline
