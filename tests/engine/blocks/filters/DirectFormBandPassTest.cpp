/*
 * Checks a band-pass section sample by sample against its recursion. The output is the newest
 * state less the one from two samples before. The test then measures its steady gain at its centre
 * and at both -3 dB frequencies.
 */
#include <gtest/gtest.h>

#include "engine/blocks/filters/DirectFormSection.h"
#include "engine/stages/SteadyToneSupport.h"

namespace tessaline
{
namespace
{
    TEST (DirectFormBandPass, RunsItsPrintedFormAndPeaksAtItsCentre)
    {
        const DirectFormBandPass::Coefficients c { 0.330272870568312, 1.1228516438015, 0.339454258863377 };
        DirectFormBandPass bandPass;
        double w1 = 0.0, w2 = 0.0;
        for (const auto x : { 1.0, -0.5, 0.25, 3.0, 0.0 })
        {
            // The feedback subtracts a1 and a2 times the two older states; the output w - w2 has
            // numerator 1 - z^-2, which puts zeros at DC and at Nyquist.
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
            // A new section for each frequency, so state left by the previous tone does not reach
            // the measurement.
            DirectFormBandPass fresh;
            EXPECT_NEAR (test::steadyGainDb (t.frequency, [&] (double x) { return fresh.process (x, c); }), t.gainDb, 0.02) << t.frequency;
        }
    }
} // namespace
} // namespace tessaline
