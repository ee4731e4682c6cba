#include "engine/blocks/filters/CrossoverCascadePair.h"
#include "engine/blocks/BitPattern.h"
#include "engine/blocks/CrossoverTestSupport.h"
#include "engine/FormAgreement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

namespace tessaline
{
namespace
{
    using test::bitsOf;

    // Finite inputs with the awkward values the plan has to survive: zeros of both signs, denormals,
    // silence after signal (states decaying) and the two channels far apart.
    double input (int n, int channel)
    {
        if (n % 61 < 6)
            return (n + channel) % 2 == 0 ? -0.0 : 0.0;
        if (n % 97 == 0)
            return channel == 0 ? 1e-310 : -3e-309;
        return channel == 0 ? std::sin (0.031 * n) + 0.4 * std::sin (1.7 * n) : 0.6 * std::cos (0.23 * n) * (n % 5 == 0 ? -2.0 : 1.0);
    }

    /** One sample through the pair compiled in the form that runs now. */
    CrossoverCascadePair::Split runPair (CrossoverCascadePair& pair, LanePair x)
    {
        CrossoverCascadePair::Split split;
        test::inRunningForm ([&] (auto) { split = pair.process (x); });
        return split;
    }

    struct Run
    {
        double frequency, order;
        int samples;
    };

    /** Runs a pair through a sequence of designs, planning as a crossover object does (at each
        redesign and again two samples later), against both cascades of every design stepped in full
        under the section rule: to the value in the baseline form, within acrossForms in the wide form. */
    void expectSectionRule (const std::vector<Run>& runs, bool wide)
    {
        const test::FormForScope form { wide };
        const auto tolerance = wide ? test::acrossForms.tolerance : 0.0;
        CrossoverCascadePair pair;
        StereoCascadeState lowState {}, highState {};

        int n = 0;
        for (const auto& run : runs)
        {
            SCOPED_TRACE (testing::Message() << run.frequency << " Hz, order " << run.order);
            const auto s = test::designedSections (run.frequency, run.order);
            const auto low = prepareCascade (s.lowNumerators, s.lowDenominators);
            const auto high = prepareCascade (s.highNumerators, s.highDenominators);
            pair.plan (low, high);

            for (int i = 0; i < run.samples; ++i, ++n)
            {
                if (i == 2)
                    pair.plan (low, high);

                const auto xl = input (n, 0), xr = input (n, 1);
                auto ll = xl, lr = xr, hl = xl, hr = xr;
                stereoCascadeStep (s.lowNumerators, s.lowDenominators, ll, lr, lowState);
                stereoCascadeStep (s.highNumerators, s.highDenominators, hl, hr, highState);

                const auto split = runPair (pair, LanePair::of (xl, xr));
                // Apart as values: a left-out section cannot reproduce the sign of a zero.
                ASSERT_LE (test::formDifference (split.low.lane0(), ll), tolerance) << "sample " << n;
                ASSERT_LE (test::formDifference (split.low.lane1(), lr), tolerance) << "sample " << n;
                ASSERT_LE (test::formDifference (split.high.lane0(), hl), tolerance) << "sample " << n;
                ASSERT_LE (test::formDifference (split.high.lane1(), hr), tolerance) << "sample " << n;
            }
        }
    }

    // Every order's section layout (identity and first-order slots included), and redesigns that
    // leave states in sections which then become identity or first order, or the other way round.
    const std::vector<Run> designRuns {
        { 95.0, 4.0, 300 },  { 95.0, 8.0, 300 },   { 180.0, 4.0, 300 }, { 180.0, 1.0, 300 }, { 2365.0, 3.0, 300 },
        { 7500.0, 6.0, 300 }, { 600.0, 2.0, 300 }, { 600.0, 5.0, 300 }, { 40.0, 7.0, 300 },  { 40.0, 2.5, 300 },
        { 1.0, 1.0, 300 },    { 120.0, 6.0, 300 }, { 120.0, 0.0, 300 }, { 300.0, 3.0, 300 },
    };

    TEST (CrossoverCascadePair, FollowsTheSectionRuleThroughEveryRedesign)
    {
        expectSectionRule (designRuns, false);
        if (wideFormsAvailable())
            expectSectionRule (designRuns, true);
    }

    /** A pair planned for each whole order settles on the shape settledShape names, and its steps
        written out in place give the bits of the planned run. */
    template <std::size_t... Order>
    void expectSettledShapes (std::index_sequence<Order...>)
    {
        const auto expectOrder = [] (auto order)
        {
            constexpr int wholeOrder = decltype (order)::value;
            SCOPED_TRACE (testing::Message() << "order " << wholeOrder);
            const auto s = test::designedSections (700.0, wholeOrder);
            const auto low = prepareCascade (s.lowNumerators, s.lowDenominators);
            const auto high = prepareCascade (s.highNumerators, s.highDenominators);

            CrossoverCascadePair planned, inPlace;
            for (auto* pair : { &planned, &inPlace })
                pair->plan (low, high);
            ASSERT_EQ (planned.plannedShape(), CrossoverCascadePair::settledShape (wholeOrder));

            constexpr auto shape = CrossoverCascadePair::settledShape (wholeOrder);
            for (int n = 0; n < 400; ++n)
            {
                const auto x = LanePair::of (input (n, 0), input (n, 1));
                CrossoverCascadePair::Split a, b;
                test::inRunningForm ([&] (auto)
                {
                    a = planned.process (x);
                    b = inPlace.processPlanned<shape> (x);
                });
                ASSERT_EQ (bitsOf (a.low.lane0()), bitsOf (b.low.lane0())) << n;
                ASSERT_EQ (bitsOf (a.low.lane1()), bitsOf (b.low.lane1())) << n;
                ASSERT_EQ (bitsOf (a.high.lane0()), bitsOf (b.high.lane0())) << n;
                ASSERT_EQ (bitsOf (a.high.lane1()), bitsOf (b.high.lane1())) << n;
            }
        };
        (expectOrder (std::integral_constant<int, (int) Order + 1> {}), ...);
    }

    TEST (CrossoverCascadePair, EveryWholeOrderSettlesOnItsShapeAndRunsItInPlace)
    {
        for (const auto wide : { false, true })
        {
            const test::FormForScope form { wide };
            expectSettledShapes (std::make_index_sequence<8> {});
        }
    }

    TEST (CrossoverCascadePair, ClearEmptiesTheStates)
    {
        const auto s = test::designedSections (200.0, 4.0);
        const auto low = prepareCascade (s.lowNumerators, s.lowDenominators);
        const auto high = prepareCascade (s.highNumerators, s.highDenominators);

        CrossoverCascadePair used, fresh;
        used.plan (low, high);
        for (int n = 0; n < 100; ++n)
            used.process (LanePair::of (input (n, 0), input (n, 1)));

        used.clear();
        EXPECT_EQ (used.process (LanePair::both (1.0)).low.lane0(), 1.0); // nothing planned: passes the input

        used.plan (low, high);
        fresh.plan (low, high);
        for (int n = 0; n < 100; ++n)
        {
            const auto x = LanePair::of (input (n, 0), input (n, 1));
            ASSERT_EQ (bitsOf (used.process (x).high.lane1()), bitsOf (fresh.process (x).high.lane1())) << n;
        }
    }
} // namespace
} // namespace tessaline
