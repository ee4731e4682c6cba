/*
 * Checks the lane forms of filter sections against plain scalar sections, one per lane, each fed
 * that lane's own signal. The transposed, direct-form and one-pole forms are run in one, two and
 * four lanes. expectLaneByLane drives both sides through signed zeros, subnormals, a step and an
 * injected infinity, clears non-finite states part-way, then resets both and runs again. Further
 * tests put a direct-form section beside an unlike one in a quad, with a mid-run clearing of the
 * second pair, and compare the lane limitTo with the scalar limitTo.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/blocks/utilities/CheckedMath.h"
#include "engine/blocks/filters/LaneSections.h"

namespace tessaline
{
namespace
{
    bool sameBits (double a, double b)
    {
        // Compares bytes, so -0.0 and 0.0 differ and a NaN matches a NaN of the same bits, neither
        // of which == gives.
        return std::memcmp (&a, &b, sizeof a) == 0;
    }

    /** Two unlike signals with signed zeros, subnormals and a step, one per lane. */
    double laneInput (int n, int lane)
    {
        // The first six samples are zeros whose sign alternates, opposite in the two lane shapes.
        if (n < 6)
            return (n + lane) % 2 == 0 ? -0.0 : 0.0;
        if (lane == 0)
            return std::sin (0.013 * n) * (n % 89 == 0 ? 1e-310 : 1.0) + (n > 900 ? 0.5 : 0.0);
        // The second shape has a negative zero on every seventh sample.
        return n % 7 == 0 ? -0.0 : 0.3 * std::cos (0.71 * n);
    }

    template <typename Value>
    constexpr std::size_t numLanes = sizeof (Value) / sizeof (double);

    template <typename Value>
    Value valueOf (const std::array<double, numLanes<Value>>& lanes)
    {
        // double has no load or store, so the single lane is used directly.
        if constexpr (std::is_same_v<Value, double>)
            return lanes[0];
        else
            return Value::load (lanes.data());
    }

    template <typename Value>
    std::array<double, numLanes<Value>> lanesOf (Value x)
    {
        std::array<double, numLanes<Value>> lanes;
        if constexpr (std::is_same_v<Value, double>)
            lanes[0] = x;
        else
            x.store (lanes.data());
        return lanes;
    }

    /** The section rule run sample by sample (normalised on every call), as a plain section. */
    struct SectionRule
    {
        // Kept unnormalised; biquadStep works from them as given, so a0 = 2 also tests how the
        // lanes normalise.
        SectionCoefficients c;
        double z1 = 0.0, z2 = 0.0;

        double process (double x)
        {
            double y;
            // The new states are written back into the same z1 and z2 that the step reads.
            biquadStep (c.b, c.a, x, z1, z2, y, z1, z2);
            return y;
        }

        void reset() { z1 = z2 = 0.0; }
        // Uses the scalar instance of the same clearing helper, so the reference clears by the
        // lane rule.
        void clearIfNotFinite() { clearNonFiniteLanes<double> (z1, z2); }
    };

    enum class Match
    {
        bits,  // every bit, signed zeros included
        values // equal values (a zero may come out with the other sign)
    };

    /** A section in the lanes of Value against one plain section per lane fed that lane's signal.
        The last lane takes an infinity at sample 200 and every section clears its states at 300, so
        the clearing goes lane by lane as the plain sections' own; then all are reset and run again. */
    template <typename Value, typename Lanes, typename Plain, typename LaneStep, typename PlainStep>
    void expectLaneByLane (const char* name, Match match, Lanes lanes, std::array<Plain, numLanes<Value>> plain, LaneStep laneStep,
                           PlainStep plainStep)
    {
        // One plain reference per lane, so a quad is checked against four independent scalar runs.
        constexpr auto count = numLanes<Value>;
        for (int run = 0; run < 2; ++run)
        {
            for (int n = 0; n < 600; ++n)
            {
                std::array<double, count> in;
                for (std::size_t k = 0; k < count; ++k)
                    in[k] = laneInput (n + 3 * (int) k, (int) k % 2);
                if (run == 0 && n == 200)
                    in[count - 1] = std::numeric_limits<double>::infinity();
                if (run == 0 && n == 300)
                {
                    // Both sides clear at sample 300, after 100 samples in which the infinity has
                    // spread through the last lane's states.
                    lanes.clearIfNotFinite();
                    for (auto& p : plain)
                        p.clearIfNotFinite();
                }

                const auto out = lanesOf (laneStep (lanes, valueOf<Value> (in)));
                for (std::size_t k = 0; k < count; ++k)
                {
                    // The plain step runs even in the unchecked window, so its states take the
                    // same path as the lane's.
                    const auto expected = plainStep (plain[k], k, in[k]);
                    // All lanes go unchecked from the infinity to the clearing, since the last
                    // lane's outputs there are not finite.
                    if (run == 0 && n >= 200 && n < 300)
                        continue;
                    if (match == Match::bits)
                        ASSERT_TRUE (sameBits (out[k], expected)) << name << ", lane " << k << ", sample " << n << ", run " << run;
                    else
                        ASSERT_EQ (out[k], expected) << name << ", lane " << k << ", sample " << n << ", run " << run;
                }
            }
            // Reset after each run; the second run has no infinity and no clearing, so it tests
            // that reset leaves both sides in step.
            lanes.reset();
            for (auto& p : plain)
                p.reset();
        }
    }

    // Two sections of each kind: in four lanes the first runs in the first pair, the second in the
    // second pair (sideBySide); in fewer lanes every lane runs the first.
    // Both second-order Butterworth sections have even ends (b2 = b0).
    const SectionCoefficients lowPass2 { { 0.0976, 0.1953, 0.0976 }, { 1.0, -0.9428, 0.3333 } };
    // The same denominator as lowPass2, with the middle numerator term negated.
    const SectionCoefficients highPass2 { { 0.5690, -1.1381, 0.5690 }, { 1.0, -0.9428, 0.3333 } };
    // Poles and b2 very close to 1, where rounding differences show most.
    const SectionCoefficients nearDc { { 1.0, -1.9999582534324, 0.999999999999999 }, { 1.0, -1.998230761471499, 0.9982385159591015 } };
    // A section with a0 other than 1: the lanes take it normalised, as the section rule does per call.
    const SectionCoefficients unnormalised { { 0.2, 0.4, 0.2 }, { 2.0, -0.5, 0.25 } };
    // The shelf's numerator ends differ, so it needs the general numerator shape.
    const SectionCoefficients shelf { { 1.53512485958697, -2.69169618940638, 1.19839281085285 }, { 1.0, -1.69065929318241, 0.73248077421585 } };
    // First-order sections written as biquads with b2 and a2 set to zero.
    const SectionCoefficients firstOrderLow { { 0.2452, 0.2452, 0.0 }, { 1.0, -0.5095, 0.0 } };
    const SectionCoefficients firstOrderHigh { { 0.7548, -0.7548, 0.0 }, { 1.0, -0.5095, 0.0 } };

    constexpr DirectFormCoefficients ellipticA { 1.06667310718509, 1.20810912100526, 0.892060433382478, 1.55554325102316 };
    constexpr DirectFormCoefficients ellipticB { 0.975713415008065, 0.707493529584424, 0.931394221840141, 0.987083949676486 };
    constexpr auto highPass = DirectFormCoefficients::highPass (0.984387933782528, -1.96853211609978, 0.96901961903033);
    constexpr auto lowPass = DirectFormCoefficients::lowPass (0.220194700272959, -0.30756635979221, 0.188345160884045);
    constexpr DirectFormCoefficients bandPass { 0.330272870568312, 1.1228516438015, 0.339454258863377 };
    constexpr DirectFormCoefficients fullNumerator { 0.973644782380342, 0.546084673439848, 0.887189587800324, 0.979439315807506, -0.61 };

    // Only the quads use all four; fewer lanes take the first.
    constexpr std::array<OnePoleCoefficients, 4> onePoles { { { 0.565826248793698, 0.131652497587396 },
                                                              { 0.000327142189395913, 0.999345715621208 },
                                                              { 0.993497481340776, 0.986994962681551 },
                                                              { 0.25, -0.5 } } };

    /** Lane k's plain coefficients of two side by side. */
    template <typename Value, typename C>
    const C& laneCoefficients (std::size_t k, const C& first, const C& second)
    {
        // Lanes 2 and 3 of a quad take the second set; every other lane takes the first.
        return numLanes<Value> == 4 && k >= 2 ? second : first;
    }

    /** The lane coefficients of two sections side by side (four lanes) or of the first alone. */
    template <typename Value, typename Coefficients, typename C>
    Coefficients sideBySideOrFirst (const C& first, const C& second)
    {
        // A quad runs the two sets one per lane pair; double and LanePair hold only the first.
        if constexpr (numLanes<Value> == 4)
            return Coefficients::sideBySide (first, second);
        else
            return Coefficients::of (first);
    }

    template <typename Value>
    class FilterSectionLanes : public ::testing::Test
    {
    };

    using ValueTypes = ::testing::Types<double, LanePair, LaneQuad, SplitLaneQuad>;
    // Every typed test runs once per value type, a single double being the one-lane case.
    TYPED_TEST_SUITE (FilterSectionLanes, ValueTypes);

    template <typename Value, Numerator Shape, int Order = 2>
    void expectTransposed (const char* name, Match match, const SectionCoefficients& first, const SectionCoefficients& second, bool againstRule)
    {
        using Section = TransposedForm<Value, Shape, Order>;
        using Plain = TransposedForm<double, Shape, Order>;
        const auto c = sideBySideOrFirst<Value, typename Section::Coefficients> (first, second);
        const auto laneStep = [c] (Section& s, Value x) { return s.process (x, c); };
        // Shapes that keep the section's full coefficients are checked against SectionRule; the
        // unit shapes, which take the gain out, against their own scalar instance.
        if (againstRule)
        {
            std::array<SectionRule, numLanes<Value>> rules;
            for (std::size_t k = 0; k < rules.size(); ++k)
                rules[k].c = laneCoefficients<Value> (k, first, second);
            // The plain step ignores the lane index, because each rule already holds its lane's
            // coefficients.
            expectLaneByLane<Value> (name, match, Section {}, rules, laneStep, [] (SectionRule& s, std::size_t, double x) { return s.process (x); });
        }
        else
        {
            // Built once from the same plain sections and picked per lane inside the step.
            const auto a = Plain::Coefficients::of (first), b = Plain::Coefficients::of (second);
            expectLaneByLane<Value> (name, match, Section {}, std::array<Plain, numLanes<Value>> {}, laneStep,
                                     [a, b] (Plain& s, std::size_t k, double x) { return s.process (x, laneCoefficients<Value> (k, a, b)); });
        }
    }

    TYPED_TEST (FilterSectionLanes, TransposedFormIsThePlainSectionInEveryLane)
    {
        using V = TypeParam;
        // The general shape against the section rule itself, a0 other than 1 included.
        expectTransposed<V, Numerator::general> ("general", Match::bits, lowPass2, highPass2, true);
        expectTransposed<V, Numerator::general> ("near DC", Match::bits, nearDc, shelf, true);
        expectTransposed<V, Numerator::general> ("a0 = 2", Match::bits, unnormalised, lowPass2, true);
        expectTransposed<V, Numerator::evenEnds> ("even ends", Match::bits, lowPass2, highPass2, true);
        // The first-order step leaves out a state that only ever holds a zero: equal values.
        expectTransposed<V, Numerator::general, 1> ("first order", Match::values, firstOrderLow, firstOrderHigh, true);
        // The unit shapes take the section's gain out, so their reference is their own plain instance.
        expectTransposed<V, Numerator::unitLead> ("unit lead", Match::bits, shelf, unnormalised, false);
        expectTransposed<V, Numerator::unitEnds> ("unit ends", Match::bits, lowPass2, highPass2, false);
    }

    // First and Second are template types because the direct form also takes SectionCoefficients,
    // as for the shelf and the unnormalised section.
    template <typename Value, Numerator Shape, typename First, typename Second>
    void expectDirectForm (const char* name, const First& first, const Second& second)
    {
        using Section = DirectForm<Value, Shape>;
        using Plain = DirectForm<double, Shape>;
        const auto c = sideBySideOrFirst<Value, typename Section::Coefficients> (first, second);
        const auto a = Plain::Coefficients::of (first);
        const auto b = Plain::Coefficients::of (second);
        // The direct form is always held to every bit, signed zeros included.
        expectLaneByLane<Value> (name, Match::bits, Section {}, std::array<Plain, numLanes<Value>> {},
                                 [c] (Section& s, Value x) { return s.process (x, c); },
                                 [a, b] (Plain& s, std::size_t k, double x) { return s.process (x, laneCoefficients<Value> (k, a, b)); });
    }

    TYPED_TEST (FilterSectionLanes, DirectFormIsThePlainSectionInEveryLane)
    {
        using V = TypeParam;
        expectDirectForm<V, Numerator::evenEnds> ("symmetric", ellipticA, ellipticB);
        expectDirectForm<V, Numerator::evenEnds> ("high-pass and low-pass", highPass, lowPass);
        // The opposite-ends shape runs the band-pass coefficients of the band-pass test file.
        expectDirectForm<V, Numerator::oppositeEnds> ("band-pass", bandPass, highPass);
        expectDirectForm<V, Numerator::general> ("full numerator", fullNumerator, ellipticA);
        expectDirectForm<V, Numerator::general> ("full numerator of a section", shelf, unnormalised);
        expectDirectForm<V, Numerator::unitEnds> ("symmetric without its gain", ellipticB, highPass);
        // Full numerator without its gain: the unit-lead shape paired with the low-pass.
        expectDirectForm<V, Numerator::unitLead> ("full without its gain", fullNumerator, lowPass);

        using Cascade = DirectFormCascade<2, V>;
        constexpr DirectFormCascade<2>::Coefficients cascade { ellipticA, lowPass };
        // Builds lane coefficients for both sections from one scalar set, so every lane runs the
        // same cascade.
        const auto c = Cascade::of (cascade);
        // Each lane's reference is its own scalar cascade fed that lane's input.
        expectLaneByLane<V> ("cascade", Match::bits, Cascade {}, std::array<DirectFormCascade<2>, numLanes<V>> {},
                             [c] (Cascade& s, V x) { return s.process (x, c); },
                             [cascade] (DirectFormCascade<2>& s, std::size_t, double x) { return s.process (x, cascade); });
    }

    TYPED_TEST (FilterSectionLanes, OnePoleIsThePlainSectionInEveryLane)
    {
        using V = TypeParam;
        using Section = OnePoleForm<V>;
        // In four lanes each lane its own coefficients; in fewer every lane the first.
        typename Section::Coefficients c;
        // A quad gives each lane its own one-pole pair; LanePair and double repeat the first.
        if constexpr (numLanes<V> == 4)
            c = Section::Coefficients::eachLane (onePoles);
        else
            c = Section::Coefficients::of (onePoles[0]);
        // Lane k's scalar coefficients: its own in a quad, the first otherwise.
        const auto plainOf = [] (std::size_t k) { return onePoles[numLanes<V> == 4 ? k : 0]; };

        expectLaneByLane<V> ("low-pass", Match::bits, Section {}, std::array<OnePoleSection, numLanes<V>> {},
                             [c] (Section& s, V x) { return s.lowPass (x, c); },
                             [plainOf] (OnePoleSection& s, std::size_t k, double x) { return s.lowPass (x, plainOf (k)); });
        expectLaneByLane<V> ("high-pass", Match::bits, Section {}, std::array<OnePoleSection, numLanes<V>> {},
                             [c] (Section& s, V x) { return s.highPass (x, c); },
                             [plainOf] (OnePoleSection& s, std::size_t k, double x) { return s.highPass (x, plainOf (k)); });

        // The state a smoother reads back is its plain section's, lane by lane.
        Section lanes;
        // One plain section per lane runs low-pass alongside the lane form.
        std::array<OnePoleSection, numLanes<V>> plain;
        for (int n = 0; n < 50; ++n)
        {
            std::array<double, numLanes<V>> in;
            for (std::size_t k = 0; k < in.size(); ++k)
            {
                in[k] = laneInput (n, (int) k % 2);
                plain[k].lowPass (in[k], plainOf (k));
            }
            lanes.lowPass (valueOf<V> (in), c);
        }
        // After 50 samples the lane state read back must equal each plain section's state bit for
        // bit.
        const auto state = lanesOf (lanes.state());
        for (std::size_t k = 0; k < state.size(); ++k)
            EXPECT_TRUE (sameBits (state[k], plain[k].state())) << "lane " << k;
    }

    TEST (LaneSections, FullDirectFormRunsADirectFormSectionBitForBitBesideAnyOtherSection)
    {
        // An unlike numerator beside the direct-form section; the second section starts again half-way.
        const auto lanes = FullDirectFormSectionLanes<LaneQuad>::Coefficients::sideBySide (ellipticA, shelf);
        FullDirectFormSectionLanes<LaneQuad> quad;
        std::array<DirectFormSection, 2> plainDirectForm;
        std::array<TransposedSectionLanes<LanePair>, 2> plainShelf; // the section's own step, one channel per lane
        const auto shelfLanes = TransposedSectionLanes<LanePair>::Coefficients::of (shelf);

        for (int n = 0; n < 2000; ++n)
        {
            if (n == 1000)
            {
                // Only the second pair is cleared: the direct-form states must run on untouched,
                // and the shelf restarts from zero like its newly assigned references.
                quad.clearSecondPair();
                plainShelf = {};
            }
            // Four unlike inputs: both lane shapes, the last two shifted by 3 and 5 samples.
            const std::array<double, 4> in { laneInput (n, 0), laneInput (n, 1), laneInput (n + 3, 1), laneInput (n + 5, 0) };
            double out[4];
            quad.process (LaneQuad::load (in.data()), lanes).store (out);
            for (std::size_t lane = 0; lane < 2; ++lane)
            {
                ASSERT_TRUE (sameBits (out[lane], plainDirectForm[lane].process (in[lane], ellipticA))) << "lane " << lane << ", sample " << n;
                // The shelf reference runs in a LanePair with both lanes fed the same sample, and
                // only lane 0 is read.
                const auto shelved = plainShelf[lane].process (LanePair::both (in[lane + 2]), shelfLanes).lane0();
                // A relative tolerance of 1e-13 rather than every bit, since the quad's shelf may
                // round differently from the pair's own step.
                ASSERT_NEAR (out[lane + 2], shelved, 1e-13 * (1.0 + std::abs (shelved))) << "lane " << lane + 2 << ", sample " << n;
            }
        }
    }

    TEST (LaneSections, LimitToIsTheScalarLimitInEachLane)
    {
        const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
        // Infinities, signed zeros, values below, inside and above [lo, 1], and a NaN.
        const double values[] = { -inf, -2.0, -0.0, 0.0, 0.01, 0.5, 1.0, 3.0, inf, nan };
        for (const auto x : values)
            for (const auto lo : { 0.0, 0.2, -1.0 })
            {
                // Lane 1 gets the negated value, so each call covers both x and -x.
                const auto limited = limitTo (LanePair::of (x, -x), LanePair::both (lo), LanePair::both (1.0));
                // sameBits also compares NaN results and the sign of zeros, which == cannot.
                EXPECT_TRUE (sameBits (limited.lane0(), limitTo (x, lo, 1.0))) << x << " in [" << lo << ", 1]";
                EXPECT_TRUE (sameBits (limited.lane1(), limitTo (-x, lo, 1.0))) << -x << " in [" << lo << ", 1]";
            }
    }
} // namespace
} // namespace tessaline
