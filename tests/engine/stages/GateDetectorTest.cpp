#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/blocks/SectionResponse.h"
#include "engine/stages/CodecStage.h"
#include "engine/stages/GateDetector.h"
#include "engine/stages/StageTestSupport.h"

namespace tessaline
{
namespace
{
    using namespace test;
    using Stage = GateDetector;
    using Harness = StageHarness<Stage>;

    constexpr double testFrequency = 3000.0;

    /** The detector's own gain from codecOut to the signal it rectifies: x2, the 50 Hz high-pass,
        K-weighting and the 5 kHz low-pass (once its start-up ramp has settled). */
    double internalGain (double frequency)
    {
        constexpr double inputGain = 2.0;
        return inputGain * std::abs (onePoleResponse (highPass50Hz, frequency, false)
                                     * response (kWeightingPreFilter, frequency) * response (kWeightingHighPass, frequency)
                                     * onePoleResponse (Stage::lowPass5kHz, frequency, true));
    }

    /** A harness whose start-up ramp has settled (it runs on across initialise). */
    std::unique_ptr<Harness> settledHarness (double thresholdGain)
    {
        auto h = std::make_unique<Harness>();
        h->signals.gateReference = 7.943 * thresholdGain;
        for (int n = 0; n < 25 * 48000; ++n)
            h->runSample();
        h->stage.initialise();
        return h;
    }

    /** Whether levelPresent turns 1 in the last 100 ms of 300 ms of a quadrature pair of the given
        amplitude on codecOut (the sum of the magnitudes then has almost no ripple). */
    bool present (const Harness& settled, double amplitude)
    {
        auto h = std::make_unique<Harness> (settled);
        bool seen = false;
        for (int n = 0; n < 14400; ++n)
        {
            const auto angle = 2.0 * pi * testFrequency * n / modelRate;
            h->signals.codecOut = { amplitude * std::sin (angle), amplitude * std::cos (angle) };
            h->runSample();
            seen = seen || (n >= 9600 && h->signals.levelPresent == 1.0);
        }
        return seen;
    }

    double switchingAmplitude (const Harness& settled)
    {
        double low = 1e-4, high = 1.0;
        while (high / low > 1.0005)
        {
            const auto middle = std::sqrt (low * high);
            (present (settled, middle) ? high : low) = middle;
        }
        return std::sqrt (low * high);
    }

    TEST (GateDetector, SectionsHaveTheirStatedFrequencies)
    {
        EXPECT_NEAR (magnitudeDb (onePoleResponse (Stage::smoother0p1Hz, 0.1, true)), halfPowerDb, 1e-3);

        // The 5 kHz low-pass: unity at DC and half power at 5 kHz. With the feedback coefficient
        // negated it would be neither: 9.4 dB down at DC, which would move the threshold by as much.
        EXPECT_NEAR (magnitudeDb (onePoleResponse (Stage::lowPass5kHz, 0.0, true)), 0.0, 1e-9);
        EXPECT_NEAR (magnitudeDb (onePoleResponse (Stage::lowPass5kHz, 5000.0, true)), halfPowerDb, 1e-3);
        const OnePoleCoefficients negated { Stage::lowPass5kHz.b, -Stage::lowPass5kHz.p };
        EXPECT_NEAR (magnitudeDb (onePoleResponse (negated, 0.0, true)), -9.4, 0.05);
    }

    TEST (GateDetector, LevelPresentSwitchesAtATenthOfTheGateReferenceOfItsOwnSignal)
    {
        // levelPresent turns 1 where the smoothed |L| + |R| of the detector's own signal exceeds
        // 0.1 x gateReference. For a quadrature pair of amplitude B that sum averages B x 4 / pi, and
        // B is the amplitude on codecOut times the detector's gain at the tone's frequency.
        const auto settled = settledHarness (0.00891);
        const auto predicted = 0.1 * settled->signals.gateReference * pi / 4.0 / internalGain (testFrequency);
        EXPECT_FALSE (present (*settled, 0.985 * predicted));
        EXPECT_TRUE (present (*settled, 1.015 * predicted));
    }

    TEST (GateDetector, SixDecibelsMoreThresholdMoveTheSwitchingPointBySixDecibels)
    {
        const auto sixDb = std::pow (10.0, 6.0 / 20.0);
        const auto lower = switchingAmplitude (*settledHarness (0.01));
        const auto higher = switchingAmplitude (*settledHarness (0.01 * sixDb));
        EXPECT_NEAR (toDb (higher / lower), 6.0, 0.01);
    }

    TEST (GateDetector, ThroughTheCodecStageTheSwitchingPointCarriesTheTilt)
    {
        // On the plug-in's side of the codec stage the same switching point lies where the tilt
        // (1.25 x the 10 kHz high-pass, minus 0.5) has brought the tone to it.
        const auto settled = settledHarness (0.00891);
        const auto atCodecOut = 0.1 * settled->signals.gateReference * pi / 4.0 / internalGain (testFrequency);
        const auto tilt = std::abs (1.25 * onePoleResponse (highPass10kHz, testFrequency, false) - 0.5);

        for (const double margin : { 0.98, 1.02 })
        {
            auto codec = std::make_unique<StageHarness<CodecStage>>();
            auto gate = std::make_unique<Harness> (*settled);
            codec->inputs.freezeGateThresholdGain = 0.00891;
            const auto amplitude = margin * atCodecOut / tilt;
            bool seen = false;
            for (int n = 0; n < 24000; ++n)
            {
                const auto angle = 2.0 * pi * testFrequency * n / modelRate;
                codec->signals.l2r2 = { amplitude * std::sin (angle), amplitude * std::cos (angle) };
                codec->runSample();
                gate->signals.codecOut = codec->signals.codecOut;
                gate->signals.gateReference = codec->signals.gateReference;
                gate->runSample();
                seen = seen || (n >= 19200 && gate->signals.levelPresent == 1.0);
            }
            EXPECT_EQ (seen, margin > 1.0) << margin;
        }
    }

    TEST (GateDetector, GateHoldJumpsUpAndFallsAt0p009PerSecond)
    {
        auto h = std::make_unique<Harness>();
        h->signals.gateReference = 7.943 * 0.00891;
        h->runSample();
        EXPECT_EQ (h->signals.gateHold, 0.4); // from 0 straight to the bottom of its range
        EXPECT_EQ (h->signals.signalPresent, 0.0);

        auto settled = settledHarness (0.00891);
        settled->signals.codecOut = { 0.3, -0.3 };
        int n = 0;
        for (; settled->signals.levelPresent == 0.0; ++n)
        {
            const auto x = test::toneSample (testFrequency, n, 0.3);
            settled->signals.codecOut = { x, -x };
            settled->runSample();
        }
        EXPECT_EQ (settled->signals.gateHold, 1.0);
        for (int k = 0; k < 4800; ++k, ++n)
        {
            const auto x = test::toneSample (testFrequency, n, 0.3);
            settled->signals.codecOut = { x, -x };
            settled->runSample();
        }
        EXPECT_EQ (settled->signals.signalPresent, 1.0);

        // The programme stops: the presence values drop within tens of milliseconds, the hold
        // falls for 66.7 s.
        settled->signals.codecOut = {};
        int levelGoneAfter = -1, signalGoneAfter = -1;
        constexpr int tenSeconds = 10 * 48000, fullFall = 3200000; // 0.6 / (0.009 / 48000)
        for (int k = 0; k < 70 * 48000; ++k)
        {
            settled->runSample();
            if (levelGoneAfter < 0 && settled->signals.levelPresent == 0.0)
                levelGoneAfter = k;
            if (signalGoneAfter < 0 && settled->signals.signalPresent == 0.0)
                signalGoneAfter = k;
            if (levelGoneAfter >= 0 && k == levelGoneAfter + tenSeconds - 1)
            {
                EXPECT_NEAR (settled->signals.gateHold, 1.0 - 0.09, 1e-9);
            }
            if (levelGoneAfter >= 0 && k == levelGoneAfter + fullFall - 100)
            {
                EXPECT_GT (settled->signals.gateHold, 0.4);
            }
        }
        EXPECT_LT (levelGoneAfter, 480);
        EXPECT_GT (signalGoneAfter, levelGoneAfter);
        EXPECT_LT (signalGoneAfter, 4800);
        EXPECT_EQ (settled->signals.gateHold, 0.4);
    }
} // namespace
} // namespace tessaline
