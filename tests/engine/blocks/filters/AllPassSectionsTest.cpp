/*
 * Checks the all-pass filter sections against one another, feeding every form the same test input
 * sample by sample. A second-order section whose coefficients come from one k is checked against
 * two first-order sections in series. A five-stage first-order chain is checked stage by stage
 * against separate sections, and its lane-pair form is checked against the per-channel chains. The
 * pair and quad forms of the second-order section must match the plain double section bit for bit.
 * Each assertion stops at the first mismatch and reports the coefficient, stage or section and
 * sample index.
 */
#include <gtest/gtest.h>

#include "engine/blocks/filters/AllPassSections.h"
#include "engine/blocks/filters/DirectFormSection.h"
#include "engine/blocks/lanes/LaneQuad.h"
#include "engine/blocks/SectionTestSupport.h"

namespace tessaline
{
namespace
{
    TEST (AllPassSections, SecondOrderIsTwoFirstOrderAllPassesInSeries)
    {
        // A second-order section with a1 = 2 k, a2 = k^2 is (k + z^-1) / (1 + k z^-1) twice.
        for (const auto k : { 0.035, 0.057, -0.4, 0.9 })
        {
            // Fresh sections for every k, so no state carries over from the previous coefficient.
            FirstOrderAllPass first, second;
            SecondOrderAllPassSection<double> secondOrder;
            for (int n = 0; n < 2000; ++n)
            {
                const auto x = test::testInput (n, 0);
                // The inner call feeds the outer one, so the right side is the two sections in
                // series; for k = 0.9 the second-order coefficients are a1 = 1.8 and a2 = 0.81,
                // and 1e-14 allows for the expanded and factored forms rounding differently.
                ASSERT_NEAR (secondOrder.process (x, { 2.0 * k, k * k }), second.process (first.process (x, k), k), 1e-14)
                    << k << " at " << n;
            }
        }
    }

    TEST (AllPassSections, ChainIsTheFirstOrderSectionsInSeriesInEachLane)
    {
        // Every stage's output, against separate sections within rounding; the lanes of a pair bit
        // for bit against the plain chain of each channel.
        constexpr std::size_t stages = 5;
        for (const auto c : { 0.057, -0.6, 0.95 })
        {
            std::array<FirstOrderAllPass, stages> sections;
            // One chain per channel, each keeping its own state for every stage index passed to
            // process.
            std::array<FirstOrderAllPassChain<double, stages>, 2> plain;
            // A single chain carrying both channels as the two lanes of a LanePair.
            FirstOrderAllPassChain<LanePair, stages> lanes;
            for (int n = 0; n < 3000; ++n)
            {
                double section = test::testInput (n, 0);
                double channel[2] = { test::testInput (n, 0), test::testInput (n, 1) };
                auto pair = LanePair::of (channel[0], channel[1]);
                for (std::size_t k = 0; k < stages; ++k)
                {
                    section = sections[k].process (section, c);
                    for (int ch = 0; ch < 2; ++ch)
                        channel[ch] = plain[(std::size_t) ch].process (k, channel[ch], c);
                    // LanePair::both puts the same coefficient in both lanes, so each lane should
                    // behave like one plain chain.
                    pair = lanes.process (k, pair, LanePair::both (c));
                    // Only near, since the separate sections and the chain may round differently;
                    // the lane comparisons below demand exact equality.
                    ASSERT_NEAR (channel[0], section, 1e-13) << c << " stage " << k << " at " << n;
                    ASSERT_EQ (pair.lane0(), channel[0]) << c << " stage " << k << " at " << n;
                    ASSERT_EQ (pair.lane1(), channel[1]) << c << " stage " << k << " at " << n;
                }
            }
        }
    }

    TEST (AllPassSections, EveryLaneIsBitIdenticalToThePlainSection)
    {
        // Two different sections side by side in a quad, as the crossover splits run them; the
        // pair runs the first.
        using Plain = SecondOrderAllPassSection<double>;
        // The first set drives the pair and the quad's first half, the second set the quad's
        // second half.
        const Plain::Coefficients plainCoefficients[] = { { -1.6, 0.7 }, { 0.3, 0.2 } };
        // Takes a pointer to a Coefficients member and broadcasts that coefficient of the first
        // set to both lanes.
        const auto lanes = [&] (auto member) { return LanePair::both (plainCoefficients[0].*member); };
        const auto otherLanes = [&] (auto member) { return LanePair::both (plainCoefficients[1].*member); };
        const SecondOrderAllPassSection<LanePair>::Coefficients pairCoefficients { lanes (&Plain::Coefficients::a1),
                                                                                   lanes (&Plain::Coefficients::a2) };
        // Each quad coefficient joins two pairs: the first section's value in the first half, the
        // second section's in the second half.
        const SecondOrderAllPassSection<LaneQuad>::Coefficients quadCoefficients {
            LaneQuad::of (lanes (&Plain::Coefficients::a1), otherLanes (&Plain::Coefficients::a1)),
            LaneQuad::of (lanes (&Plain::Coefficients::a2), otherLanes (&Plain::Coefficients::a2))
        };

        // Four independent plain sections, each fed only its own channel's input.
        Plain plain[2][2]; // [section][channel]
        SecondOrderAllPassSection<LanePair> pair;
        SecondOrderAllPassSection<LaneQuad> quad;
        for (int n = 0; n < 1000; ++n)
        {
            const auto x = LanePair::of (test::testInput (n, 0), test::testInput (n, 1));
            const auto y = pair.process (x, pairCoefficients);
            // Both halves of the quad get the same stereo input, so only their coefficients
            // differ.
            const auto q = quad.process (LaneQuad::of (x, x), quadCoefficients);
            const double actual[2][2] = { { q.first().lane0(), q.first().lane1() }, { q.second().lane0(), q.second().lane1() } };
            for (int section = 0; section < 2; ++section)
                for (int channel = 0; channel < 2; ++channel)
                    ASSERT_EQ (actual[section][channel], plain[section][channel].process (test::testInput (n, channel), plainCoefficients[section]))
                        << section << " " << channel << " at " << n;
            // The pair runs the first coefficient set, so its lanes must equal the quad's first
            // half exactly.
            ASSERT_EQ (y.lane0(), actual[0][0]) << n;
            ASSERT_EQ (y.lane1(), actual[0][1]) << n;
        }
    }
} // namespace
} // namespace tessaline
