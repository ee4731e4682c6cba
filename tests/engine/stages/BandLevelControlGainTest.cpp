/*
 * Checks that BandLevelControlGain drives each band's level control from that band's own gate
 * value. Bands 0 and 2 are open and bands 1 and 3 closed, and the hold tracker is forced back to 1
 * before every one of 480000 steps. Afterwards Gate to Zero must replace every band's activity
 * with a fixed 0.63.
 */
#include <gtest/gtest.h>

#include "engine/stages/BandLevelControlGain.h"
#include "engine/stages/StageTestSupport.h"

namespace tessaline
{
namespace
{
    using test::StageHarness;

    TEST (BandLevelControlGain, EachBandsControlTakesItsOwnGateValue)
    {
        StageHarness<BandLevelControlGain> h;
        h.inputs.gateToZero = 0.0;
        h.signals.densityControl = 1.0; // a closed gate aims at the lowest target
        h.signals.gateValue = { 1.0, 0.0, 1.0, 0.0 };

        for (int n = 0; n < 480000; ++n)
        {
            auto& bank = h.levelControls.bank;
            // Resetting the hold tracker on every sample makes the reduction exactly 0.707 × 1 ×
            // 0.5.
            bank.state.holdTracker = { LevelControlBank::BandValues { 1.0, 1.0, 1.0, 1.0 }, { 1.0, 1.0, 1.0, 1.0 } };
            h.step (h.levelControls);
            h.nextSample();
        }

        for (std::size_t band = 0; band < 4; ++band)
        {
            // Open bands settle near 0.95, and closed ones near 0.33548 − 0.05 ≈ 0.285.
            const auto expected = band % 2 == 0 ? 0.95 : 0.33548 - 0.05;
            EXPECT_NEAR (h.signals.levelControlActivity[band].left, expected, 0.01) << band;
            EXPECT_NEAR (h.signals.levelControlActivity[band].right, expected, 0.01) << band;
            EXPECT_NEAR (h.signals.gainReduction[band].left, 0.707 * 1.0 * 0.5, 1e-9) << band; // inc = 0.707 hold x rate
        }

        // "Gate to Zero" fixes the gate gain.
        h.inputs.gateToZero = 1.0;
        h.step (h.levelControls);
        for (const auto& activity : h.signals.levelControlActivity)
            EXPECT_EQ (activity.left, 0.63);
    }
} // namespace
} // namespace tessaline
