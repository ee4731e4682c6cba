/*
 * Checks that a two-section direct-form cascade gives the same output as its two sections chained
 * by hand in table order, both from the start and after reset. It also checks that the band-pass
 * form runs the recursion w = g·x − a1·w1 − a2·w2 with output w − w2. Finally it checks that the
 * band-pass has the gains its comment states at its centre and at its two edges.
 */
#include <gtest/gtest.h>

#include "engine/blocks/DirectFormCascade.h"
#include "engine/stages/SteadyToneSupport.h"

namespace tessaline
{
namespace
{
    TEST (DirectFormCascade, SectionsRunInTableOrderEachWithItsOwnGain)
    {
        const auto lowPass150 = DirectFormCoefficients::lowPass (9.50600294492291e-05, -1.97223372919527, 0.972613969313063);
        // The four arguments land in g, a1, a2 and b1 in that order, as the checks below confirm.
        const auto elliptic = ellipticSection (0.7, 0.3, 0.5, 1.3);
        EXPECT_EQ (elliptic.g, 0.7);
        EXPECT_EQ (elliptic.a1, 0.3);
        EXPECT_EQ (elliptic.a2, 0.5);
        EXPECT_EQ (elliptic.b1, 1.3);

        DirectFormCascade<2> cascade;
        DirectFormSection first, second;
        // The table puts lowPass150 first and elliptic second, and the hand chain below applies
        // them in the same order, so a cascade that ran its table in another order would fail.
        const DirectFormCascade<2>::Coefficients both { lowPass150, elliptic };
        for (int n = 0; n < 100; ++n)
        {
            // The unit impulse at sample 3, added on top of the tone, excites the transient as
            // well as the steady response.
            const auto x = test::toneSample (1000.0, n) + (n == 3 ? 1.0 : 0.0);
            EXPECT_EQ (cascade.process (x, both), second.process (first.process (x, lowPass150), elliptic));
        }

        // After reset every section's state must be zero again, so a unit input must give the same
        // first output as the freshly reset hand chain.
        cascade.reset();
        first.reset();
        second.reset();
        EXPECT_EQ (cascade.process (1.0, both), second.process (first.process (1.0, lowPass150), elliptic));
    }

    TEST (DirectFormCascade, BandPassRunsItsPrintedFormAndPeaksAtItsCentre)
    {
        const DirectFormBandPass::Coefficients c { 0.330272870568312, 1.1228516438015, 0.339454258863377 };
        DirectFormBandPass bandPass;
        double w1 = 0.0, w2 = 0.0;
        for (const auto x : { 1.0, -0.5, 0.25, 3.0, 0.0 })
        {
            // Reference recursion kept alongside: w1 and w2 hold the last two intermediate values
            // and shift after each sample.
            const auto w = c.g * x - c.a1 * w1 - c.a2 * w2;
            EXPECT_EQ (bandPass.process (x, c), w - w2);
            w2 = w1;
            w1 = w;
        }

        // Unity at 19,594.7 Hz, -3 dB at 15 and 22 kHz.
        struct Case
        {
            double frequency, gainDb;
        };
        for (const auto& t : { Case { 19594.7, 0.0 }, Case { 15000.0, -3.01 }, Case { 22000.0, -3.01 } })
        {
            // A fresh filter for each frequency, so no state from the previous case carries into
            // the gain measurement.
            DirectFormBandPass fresh;
            EXPECT_NEAR (test::steadyGainDb (t.frequency, [&] (double x) { return fresh.process (x, c); }), t.gainDb, 0.02) << t.frequency;
        }
    }
} // namespace
} // namespace tessaline
