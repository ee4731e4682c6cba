/*
 * Checks the lane forms of the filter sections against plain scalar sections. Each lane, fed one
 * channel's signal, must give the plain section's output bit for bit, or within a stated tolerance
 * where the test says so. Case bundles a lane step with two plain steps whose state is shared
 * through pointers, so every call advances that case's own sections. The quad tests run two
 * coefficient sets in the two halves, and the one-pole quad runs a different set in every lane.
 * Later tests cover clearing non-finite states lane by lane and the lane form of limitTo.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "engine/blocks/CheckedMath.h"
#include "engine/blocks/LaneSections.h"
#include "engine/blocks/NonFiniteStates.h"

namespace tessaline
{
namespace
{
    // Raw bit comparison: −0.0 against 0.0, or two NaNs with different bits, count as mismatches.
    bool sameBits (double a, double b)
    {
        return std::memcmp (&a, &b, sizeof a) == 0;
    }

    /** Two unlike signals with signed zeros, subnormals and a step, one per lane. */
    double laneInput (int n, int lane)
    {
        // The first six samples are signed zeros that alternate between lanes; at n = 0, lane 0
        // gets −0.0 and lane 1 gets 0.0, so a lost sign of zero fails at once.
        if (n < 6)
            return (n + lane) % 2 == 0 ? -0.0 : 0.0;
        if (lane == 0)
            return std::sin (0.013 * n) * (n % 89 == 0 ? 1e-310 : 1.0) + (n > 900 ? 0.5 : 0.0);
        // A faster cosine with a −0.0 at every seventh sample.
        return n % 7 == 0 ? -0.0 : 0.3 * std::cos (0.71 * n);
    }

    /** A lane section against two plain ones fed the lanes' signals: every output bit for bit. */
    struct Case
    {
        const char* name;
        // lanes steps the lane section once for both lanes; left and right each step their own
        // plain section with one lane's input.
        std::function<LanePair (LanePair)> lanes;
        std::function<double (double)> left, right;
    };

    // Plain is the scalar section or state type and Lanes the lane form; Step and LaneStep say how
    // each is run on one sample.
    template <typename Plain, typename Lanes, typename Step, typename LaneStep>
    Case caseOf (const char* name, Step step, LaneStep laneStep)
    {
        // The closures share the states through shared_ptr, so copying the Case into the vector
        // keeps one state per section, and each call mutates that state even though the lambdas
        // are not mutable.
        auto plain = std::make_shared<std::array<Plain, 2>>();
        auto lanes = std::make_shared<Lanes>();
        return { name, [=] (LanePair x) { return laneStep (*lanes, x); },
                 [=] (double x) { return step ((*plain)[0], x); }, [=] (double x) { return step ((*plain)[1], x); } };
    }

    TEST (LaneSections, EveryLaneIsBitIdenticalToItsPlainSection)
    {
        constexpr OnePoleCoefficients onePole { 0.565826248793698, 0.131652497587396 };
        constexpr auto directForm = DirectFormCoefficients::highPass (0.984387933782528, -1.96853211609978, 0.96901961903033);
        constexpr DirectFormCascade<2>::Coefficients cascade {
            DirectFormCoefficients { 0.973644782380342, 0.546084673439848, 0.887189587800324, 0.979439315807506 },
            DirectFormCoefficients::lowPass (0.220194700272959, -0.30756635979221, 0.188345160884045)
        };
        constexpr DirectFormBandPass::Coefficients bandPass { 0.330272870568312, 1.1228516438015, 0.339454258863377 };
        const SectionCoefficients transposed { { 1.0, -1.9999582534324, 0.999999999999999 }, { 1.0, -1.998230761471499, 0.9982385159591015 } };
        // A section with a0 other than 1: the lanes take it normalised, as the plain step does per call.
        const SectionCoefficients unnormalised { { 0.2, 0.4, 0.2 }, { 2.0, -0.5, 0.25 } };

        // Each lane coefficient set is built once from its scalar set and passed on every sample,
        // as the plain step is passed the scalar set.
        const auto onePoleLanes = LaneOnePoleSection::Coefficients::of (onePole);
        const auto directFormLanes = LaneDirectFormSection::Coefficients::of (directForm);
        const auto cascadeLanes = LaneDirectFormCascade<2>::of (cascade);
        const auto bandPassLanes = LaneDirectFormBandPass::Coefficients::of (bandPass);
        const auto transposedLanes = LaneTransposedSection::Coefficients::of (transposed);
        const auto unnormalisedLanes = LaneTransposedSection::Coefficients::of (unnormalised);
        // b2 and a2 are zero, so the full biquadStep serves as the plain reference for the
        // first-order lane section.
        const SectionCoefficients firstOrder { { 0.2452, -0.2452, 0.0 }, { 1.0, -0.5095, 0.0 } };
        const auto firstOrderLanes = LaneFirstOrderSection::Coefficients::of (firstOrder);

        struct BiquadState
        {
            double z1 = 0.0, z2 = 0.0;
        };
        // Builds a plain step from one coefficient set: biquadStep reads the state z1, z2 and
        // writes the new state back into the same two variables.
        const auto biquad = [] (const SectionCoefficients& c)
        {
            return [c] (BiquadState& s, double x)
            {
                double y;
                biquadStep (c.b, c.a, x, s.z1, s.z2, y, s.z1, s.z2);
                return y;
            };
        };

        // One case for each lane form, each with fresh state; the transposed form appears twice,
        // with a0 = 1 and with a0 = 2.
        std::vector<Case> cases {
            caseOf<OnePoleSection, LaneOnePoleSection> ("one-pole low-pass", [=] (OnePoleSection& s, double x) { return s.lowPass (x, onePole); },
                                                        [=] (LaneOnePoleSection& s, LanePair x) { return s.lowPass (x, onePoleLanes); }),
            caseOf<OnePoleSection, LaneOnePoleSection> ("one-pole high-pass", [=] (OnePoleSection& s, double x) { return s.highPass (x, onePole); },
                                                        [=] (LaneOnePoleSection& s, LanePair x) { return s.highPass (x, onePoleLanes); }),
            caseOf<DirectFormSection, LaneDirectFormSection> ("direct form", [=] (DirectFormSection& s, double x) { return s.process (x, directForm); },
                                                              [=] (LaneDirectFormSection& s, LanePair x) { return s.process (x, directFormLanes); }),
            caseOf<DirectFormCascade<2>, LaneDirectFormCascade<2>> ("direct-form cascade", [=] (DirectFormCascade<2>& s, double x) { return s.process (x, cascade); },
                                                                    [=] (LaneDirectFormCascade<2>& s, LanePair x) { return s.process (x, cascadeLanes); }),
            caseOf<DirectFormBandPass, LaneDirectFormBandPass> ("band-pass", [=] (DirectFormBandPass& s, double x) { return s.process (x, bandPass); },
                                                                [=] (LaneDirectFormBandPass& s, LanePair x) { return s.process (x, bandPassLanes); }),
            caseOf<BiquadState, LaneTransposedSection> ("transposed", biquad (transposed),
                                                        [=] (LaneTransposedSection& s, LanePair x) { return s.process (x, transposedLanes); }),
            caseOf<BiquadState, LaneTransposedSection> ("transposed, a0 = 2", biquad (unnormalised),
                                                        [=] (LaneTransposedSection& s, LanePair x) { return s.process (x, unnormalisedLanes); }),
            caseOf<BiquadState, LaneFirstOrderSection> ("first-order", biquad (firstOrder),
                                                        [=] (LaneFirstOrderSection& s, LanePair x) { return s.process (x, firstOrderLanes); }),
        };

        // ASSERT stops the test at the first mismatching sample and reports the case's name.
        for (auto& c : cases)
            for (int n = 0; n < 2000; ++n)
            {
                // The lane section is stepped before the plain ones, but every section keeps its
                // own state, so this order does not affect the results.
                const auto y = c.lanes (LanePair::of (laneInput (n, 0), laneInput (n, 1)));
                ASSERT_TRUE (sameBits (y.lane0(), c.left (laneInput (n, 0)))) << c.name << ", sample " << n;
                ASSERT_TRUE (sameBits (y.lane1(), c.right (laneInput (n, 1)))) << c.name << ", sample " << n;
            }
    }

    // Two different sections side by side in a quad, each pair of lanes against two plain sections
    // (the one-pole sections with their own coefficients in every lane).
    TEST (LaneSections, QuadsRunTwoSectionsSideBySideBitForBit)
    {
        // Within each first-order and each second-order pair the denominators are equal, so the
        // two halves of a quad differ only in their numerators.
        const SectionCoefficients lowPass { { 0.2452, 0.2452, 0.0 }, { 1.0, -0.5095, 0.0 } };
        const SectionCoefficients highPass { { 0.7548, -0.7548, 0.0 }, { 1.0, -0.5095, 0.0 } };
        const SectionCoefficients lowPass2 { { 0.0976, 0.1953, 0.0976 }, { 1.0, -0.9428, 0.3333 } };
        const SectionCoefficients highPass2 { { 0.5690, -1.1381, 0.5690 }, { 1.0, -0.9428, 0.3333 } };
        constexpr DirectFormCoefficients ellipticA { 1.06667310718509, 1.20810912100526, 0.892060433382478, 1.55554325102316 };
        constexpr DirectFormCoefficients ellipticB { 0.975713415008065, 0.707493529584424, 0.931394221840141, 0.987083949676486 };

        struct BiquadState
        {
            double z1 = 0.0, z2 = 0.0;

            double process (const SectionCoefficients& c, double x)
            {
                double y;
                biquadStep (c.b, c.a, x, z1, z2, y, z1, z2);
                return y;
            }
        };

        // sideBySide puts the first set in lanes 0 and 1 and the second set in lanes 2 and 3,
        // which is what the lane < 2 split in the loop expects.
        FirstOrderSectionLanes<LaneQuad> firstOrder;
        const auto firstOrderLanes = FirstOrderSectionLanes<LaneQuad>::Coefficients::sideBySide (lowPass, highPass);
        TransposedSectionLanes<LaneQuad> transposed;
        const auto transposedLanes = TransposedSectionLanes<LaneQuad>::Coefficients::sideBySide (lowPass2, highPass2);
        DirectFormSectionLanes<LaneQuad> directForm;
        const auto directFormLanes = DirectFormSectionLanes<LaneQuad>::Coefficients::sideBySide (ellipticA, ellipticB);

        // One-pole sections with their own coefficients in every lane.
        const std::array<OnePoleCoefficients, 4> onePoles { { { 0.565826248793698, 0.131652497587396 }, { 0.000327142189395913, 0.999345715621208 },
                                                              { 0.993497481340776, 0.986994962681551 }, { 0.25, -0.5 } } };
        QuadOnePoleSection onePoleLow, onePoleHigh;
        // eachLane gives each of the four lanes its own entry of onePoles, in order.
        const auto onePoleLanes = QuadOnePoleSection::Coefficients::eachLane (onePoles);

        // Four plain states per section kind, one per lane, because every lane carries its own
        // signal.
        std::array<BiquadState, 4> plainFirstOrder, plainTransposed;
        std::array<DirectFormSection, 4> plainDirectForm;
        std::array<OnePoleSection, 4> plainOnePoleLow, plainOnePoleHigh;

        for (int n = 0; n < 2000; ++n)
        {
            // The second pair takes lane 1's signal three samples ahead and lane 0's five samples
            // ahead, so all four lanes carry unlike inputs.
            const auto x = LaneQuad::of (LanePair::of (laneInput (n, 0), laneInput (n, 1)), LanePair::of (laneInput (n + 3, 1), laneInput (n + 5, 0)));
            const std::array<double, 4> in { laneInput (n, 0), laneInput (n, 1), laneInput (n + 3, 1), laneInput (n + 5, 0) };
            const std::array<LaneQuad, 3> outputs { firstOrder.process (x, firstOrderLanes), transposed.process (x, transposedLanes),
                                                    directForm.process (x, directFormLanes) };
            double low[4], high[4];
            // Low- and high-pass are taken from two separate quad objects, matching the separate
            // plainOnePoleLow and plainOnePoleHigh states.
            onePoleLow.lowPass (x, onePoleLanes).store (low);
            onePoleHigh.highPass (x, onePoleLanes).store (high);
            for (std::size_t lane = 0; lane < 4; ++lane)
            {
                const auto first = lane < 2;
                // Takes lanes 0–1 from the first pair and lanes 2–3 from the second, then the even
                // or odd lane within that pair.
                const auto pick = [&] (const LaneQuad& q) { const auto p = first ? q.first() : q.second(); return lane % 2 == 0 ? p.lane0() : p.lane1(); };
                // The first-order step leaves out a state that only ever holds a zero: equal values.
                ASSERT_EQ (pick (outputs[0]), plainFirstOrder[lane].process (first ? lowPass : highPass, in[lane])) << "first-order, lane " << lane << ", sample " << n;
                // Transposed and direct form must match in every bit, unlike the plain equality
                // required of the first-order form.
                ASSERT_TRUE (sameBits (pick (outputs[1]), plainTransposed[lane].process (first ? lowPass2 : highPass2, in[lane]))) << "transposed, lane " << lane << ", sample " << n;
                ASSERT_TRUE (sameBits (pick (outputs[2]), plainDirectForm[lane].process (in[lane], first ? ellipticA : ellipticB))) << "direct form, lane " << lane << ", sample " << n;
                ASSERT_TRUE (sameBits (low[lane], plainOnePoleLow[lane].lowPass (in[lane], onePoles[lane]))) << "one-pole low-pass, lane " << lane << ", sample " << n;
                ASSERT_TRUE (sameBits (high[lane], plainOnePoleHigh[lane].highPass (in[lane], onePoles[lane]))) << "one-pole high-pass, lane " << lane << ", sample " << n;
            }
        }
    }

    TEST (LaneSections, FullDirectFormRunsADirectFormSectionBitForBitBesideAnyOtherSection)
    {
        // An unlike numerator beside the direct-form section; the second section starts again half-way.
        const SectionCoefficients shelf { { 1.53512485958697, -2.69169618940638, 1.19839281085285 }, { 1.0, -1.69065929318241, 0.73248077421585 } };
        constexpr DirectFormCoefficients elliptic { 1.06667310718509, 1.20810912100526, 0.892060433382478, 1.55554325102316 };
        // The first pair runs the elliptic direct-form section, and the second pair runs the
        // shelf's numerator and denominator in the full direct form.
        const auto lanes = FullDirectFormSectionLanes<LaneQuad>::Coefficients::sideBySide (elliptic, shelf);
        FullDirectFormSectionLanes<LaneQuad> quad;
        std::array<DirectFormSection, 2> plainDirectForm;
        std::array<TransposedSectionLanes<LanePair>, 2> plainShelf; // the section's own step, one channel per lane
        const auto shelfLanes = TransposedSectionLanes<LanePair>::Coefficients::of (shelf);

        for (int n = 0; n < 2000; ++n)
        {
            // At sample 1000 only the second pair is cleared; lanes 0 and 1 keep being compared
            // against the uncleared plainDirectForm, which checks that clearSecondPair leaves them
            // alone.
            if (n == 1000)
            {
                quad.clearSecondPair();
                // Both plain shelf states return to zero, matching the cleared second pair.
                plainShelf = {};
            }
            const std::array<double, 4> in { laneInput (n, 0), laneInput (n, 1), laneInput (n + 3, 1), laneInput (n + 5, 0) };
            double out[4];
            quad.process (LaneQuad::load (in.data()), lanes).store (out);
            for (std::size_t lane = 0; lane < 2; ++lane)
            {
                ASSERT_TRUE (sameBits (out[lane], plainDirectForm[lane].process (in[lane], elliptic))) << "lane " << lane << ", sample " << n;
                // The plain shelf is a lane pair fed the same value in both lanes; only lane 0 is
                // read.
                const auto shelved = plainShelf[lane].process (LanePair::both (in[lane + 2]), shelfLanes).lane0();
                // The reference is the transposed step, a different structure for the same
                // coefficients, so only nearness is required, with a floor of 1e-13 for outputs
                // near zero.
                ASSERT_NEAR (out[lane + 2], shelved, 1e-13 * (1.0 + std::abs (shelved))) << "lane " << lane + 2 << ", sample " << n;
            }
        }
    }

    TEST (LaneSections, ClearingNonFiniteStatesGoesLaneByLaneAsThePlainSectionsDo)
    {
        // An infinity into one lane only: the lane forms, cleared, go on exactly as four plain
        // sections cleared one by one (the poisoned one from zero, the others running on).
        constexpr auto highPass = DirectFormCoefficients::highPass (0.984387933782528, -1.96853211609978, 0.96901961903033);
        constexpr DirectFormBandPass::Coefficients bandPass { 0.330272870568312, 1.1228516438015, 0.339454258863377 };
        constexpr OnePoleCoefficients onePole { 0.565826248793698, 0.131652497587396 };
        const auto quadLanes = DirectFormSectionLanes<LaneQuad>::Coefficients::sideBySide (highPass, highPass);
        const auto bandPassLanes = LaneDirectFormBandPass::Coefficients::of (bandPass);
        const auto onePoleLanes = LaneOnePoleSection::Coefficients::of (onePole);

        DirectFormSectionLanes<LaneQuad> quad;
        // The same high-pass beside a section of its own numerator: its first pair is bit for bit
        // the high-pass's, its poisoned third lane is cleared.
        FullDirectFormSectionLanes<LaneQuad> full;
        // The second set is the high-pass rewritten as numerator g, g·b1, g over denominator 1,
        // a1, a2, the same transfer function in the full form.
        const auto fullLanes = FullDirectFormSectionLanes<LaneQuad>::Coefficients::sideBySide (
            highPass, SectionCoefficients { { highPass.g, highPass.g * highPass.b1, highPass.g }, { 1.0, highPass.a1, highPass.a2 } });
        LaneDirectFormBandPass pair;
        LaneOnePoleSection onePoleLane;
        std::array<DirectFormSection, 4> plainQuad;
        std::array<DirectFormBandPass, 2> plainPair;
        std::array<OnePoleSection, 2> plainOnePole;

        const double inf = std::numeric_limits<double>::infinity();
        for (int n = 0; n < 600; ++n)
        {
            if (n == 300)
            {
                // Every lane form and every plain section is cleared at the same sample, with no
                // input between them.
                quad.clearIfNotFinite();
                full.clearIfNotFinite();
                pair.clearIfNotFinite();
                onePoleLane.clearIfNotFinite();
                // The plain sections are handed to clearNonFiniteStates all together, and the lane
                // forms must match them afterwards.
                clearNonFiniteStates (plainQuad, plainPair, plainOnePole);
            }

            // Lanes 2 and 3 take the two signals seven and nine samples ahead.
            std::array<double, 4> in { laneInput (n, 0), laneInput (n, 1), laneInput (n + 7, 0), laneInput (n + 9, 1) };
            // The infinity enters in[2] only: lane 2 of the quads, lane 1 of the band-pass pair
            // (loaded from in + 1) and lane 0 of the one-pole pair (loaded from in + 2).
            if (n == 200)
                in[2] = inf;
            const auto quadOut = quad.process (LaneQuad::load (in.data()), quadLanes);
            double fullOut[4];
            full.process (LaneQuad::load (in.data()), fullLanes).store (fullOut);
            const auto pairOut = pair.process (LanePair::load (in.data() + 1), bandPassLanes);
            const auto onePoleOut = onePoleLane.lowPass (LanePair::load (in.data() + 2), onePoleLanes);
            // Outputs are compared only before the infinity and after clearing.
            if (n < 200 || n >= 300)
            {
                double q[4];
                quadOut.store (q);
                for (std::size_t lane = 0; lane < 4; ++lane)
                {
                    const auto plain = plainQuad[lane].process (in[lane], highPass);
                    ASSERT_TRUE (sameBits (q[lane], plain)) << "quad lane " << lane << ", sample " << n;
                    // The full form's first pair is the high-pass itself and must match bit for
                    // bit; its second pair runs the rewritten numerator, so only a match within
                    // 1e-12 is required.
                    if (lane < 2)
                        ASSERT_TRUE (sameBits (fullOut[lane], plain)) << "full lane " << lane << ", sample " << n;
                    else
                        ASSERT_NEAR (fullOut[lane], plain, 1e-12) << "full lane " << lane << ", sample " << n;
                }
                ASSERT_TRUE (sameBits (pairOut.lane0(), plainPair[0].process (in[1], bandPass))) << n;
                ASSERT_TRUE (sameBits (pairOut.lane1(), plainPair[1].process (in[2], bandPass))) << n;
                ASSERT_TRUE (sameBits (onePoleOut.lane0(), plainOnePole[0].lowPass (in[2], onePole))) << n;
                ASSERT_TRUE (sameBits (onePoleOut.lane1(), plainOnePole[1].lowPass (in[3], onePole))) << n;
            }
            else
            {
                // The plain sections still step through the poisoned stretch, so at sample 300
                // they hold the same states as the lane forms.
                for (std::size_t lane = 0; lane < 4; ++lane)
                    plainQuad[lane].process (in[lane], highPass);
                plainPair[0].process (in[1], bandPass);
                plainPair[1].process (in[2], bandPass);
                plainOnePole[0].lowPass (in[2], onePole);
                plainOnePole[1].lowPass (in[3], onePole);
            }
        }
    }

    TEST (LaneSections, LimitToIsTheScalarLimitInEachLane)
    {
        const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
        // Infinities, NaN, signed zeros, and values inside and outside each range, each checked
        // against every lower bound with an upper bound of 1.
        const double values[] = { -inf, -2.0, -0.0, 0.0, 0.01, 0.5, 1.0, 3.0, inf, nan };
        for (const auto x : values)
            for (const auto lo : { 0.0, 0.2, -1.0 })
            {
                // Lane 1 gets −x, so every value is also checked negated, and each lane must equal
                // the scalar limitTo bit for bit, NaN included.
                const auto limited = limitTo (LanePair::of (x, -x), LanePair::both (lo), LanePair::both (1.0));
                EXPECT_TRUE (sameBits (limited.lane0(), limitTo (x, lo, 1.0))) << x << " in [" << lo << ", 1]";
                EXPECT_TRUE (sameBits (limited.lane1(), limitTo (-x, lo, 1.0))) << -x << " in [" << lo << ", 1]";
            }
    }
} // namespace
} // namespace tessaline
