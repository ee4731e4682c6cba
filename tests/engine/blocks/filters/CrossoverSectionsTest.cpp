/*
 * Checks the crossover designer by building a design at a fixed model rate and comparing its
 * coefficient slots, polarity and frequency response against worked numbers and limits. Each
 * design fills four biquad slots per band, and the helpers compare those slots exactly or to
 * 1e-12. Even orders are checked as a Butterworth half-order copied into slots two and three, and
 * odd orders as a single Butterworth run. Response helpers from the shared test support confirm
 * that low plus polarity times high stays all-pass. A final test checks the Butterworth low-pass
 * and high-pass first-order closed forms directly.
 */
#include "engine/blocks/filters/CrossoverSections.h"

#include "engine/blocks/CrossoverTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

using namespace tessaline;
using namespace tessaline::test;

namespace
{
// Builds a fresh default design at modelRate, so no earlier result can leak into a case.
CrossoverSections design (double frequency, double order)
{
    CrossoverSections s;
    designCrossoverSections (frequency, order, modelRate, s);
    return s;
}

// A slot is identity only when all four of its coefficient arrays equal identitySection, in both
// bands.
bool isIdentitySlot (const CrossoverSections& s, size_t slot)
{
    return s.lowNumerators[slot] == identitySection && s.lowDenominators[slot] == identitySection
        && s.highNumerators[slot] == identitySection && s.highDenominators[slot] == identitySection;
}

// Exact equality, because a copied section is expected to be identical bit for bit, not just
// close.
bool sameSlot (const CrossoverSections& s, size_t slot, size_t other)
{
    return s.lowNumerators[slot] == s.lowNumerators[other] && s.lowDenominators[slot] == s.lowDenominators[other]
        && s.highNumerators[slot] == s.highNumerators[other]
        && s.highDenominators[slot] == s.highDenominators[other];
}

// Polarity is compared too, so two designs with equal sections but flipped polarity count as
// different.
bool sameDesign (const CrossoverSections& a, const CrossoverSections& b)
{
    return a.lowNumerators == b.lowNumerators && a.lowDenominators == b.lowDenominators
        && a.highNumerators == b.highNumerators && a.highDenominators == b.highDenominators
        && a.polarity == b.polarity;
}

// The 1e-12 tolerance sits well below the fifteen digits quoted in the rows.
void expectSection (const std::array<double, 3>& actual, const std::array<double, 3>& expected)
{
    for (size_t i = 0; i < 3; ++i)
        EXPECT_NEAR (actual[i], expected[i], 1e-12) << "coefficient " << i;
}
} // namespace

TEST (CrossoverSections, WorkedRows)
{
    struct Row
    {
        double frequency, order;
        bool low;
        std::array<double, 3> numerator, denominator;
        double polarity;
    };

    // Only slot 0 is checked here; low and high rows of one design share the same denominator, and
    // the 2000 Hz order 3 row has a zero third coefficient because slot 0 is first order.
    const Row rows[] {
        { 500.0, 2.0, true, { 0.0316988960039693, 0.0316988960039693, 0.0 }, { 1.0, -0.936602207992061, 0.0 }, -1.0 },
        { 500.0, 2.0, false, { 0.968301103996031, -0.968301103996031, 0.0 }, { 1.0, -0.936602207992062, 0.0 }, -1.0 },
        { 1000.0, 4.0, true, { 0.00391612666054737, 0.00783225332109473, 0.00391612666054737 },
          { 1.0, -1.81534108270457, 0.831005589346758 }, 1.0 },
        { 1000.0, 4.0, false, { 0.911586668012832, -1.82317333602566, 0.911586668012832 },
          { 1.0, -1.81534108270457, 0.831005589346758 }, 1.0 },
        { 2000.0, 3.0, true, { 0.11633650601052, 0.11633650601052, 0.0 }, { 1.0, -0.76732698797896, 0.0 }, 1.0 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (testing::Message() << row.frequency << " Hz, order " << row.order << (row.low ? " low" : " high"));
        const auto s = design (row.frequency, row.order);
        expectSection (row.low ? s.lowNumerators[0] : s.highNumerators[0], row.numerator);
        expectSection (row.low ? s.lowDenominators[0] : s.highDenominators[0], row.denominator);
        EXPECT_EQ (s.polarity, row.polarity);
    }

    // An odd order 3 design has a second slot, a second-order low-pass section, checked apart from
    // the table.
    const auto order3 = design (2000.0, 3.0);
    expectSection (order3.lowNumerators[1], { 0.0150849506005406, 0.0301699012010812, 0.0150849506005406 });
    expectSection (order3.lowDenominators[1], { 1.0, -1.71049704646921, 0.770836848871377 });
}

TEST (CrossoverSections, SlotLayoutAndPolarityFollowTheOrder)
{
    struct Case
    {
        double order;
        size_t designedSlots;
        bool runTwice;
        double polarity;
    };

    const Case cases[] {
        { 1.0, 1, false, 1.0 }, { 2.0, 1, true, -1.0 }, { 3.0, 2, false, 1.0 }, { 4.0, 1, true, 1.0 },
        { 5.0, 3, false, 1.0 }, { 6.0, 2, true, -1.0 }, { 7.0, 4, false, 1.0 }, { 8.0, 2, true, 1.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.order);
        const auto s = design (1000.0, c.order);
        EXPECT_EQ (s.polarity, c.polarity);

        for (size_t slot = 0; slot < 4; ++slot)
        {
            // For order 6 the three-slot rule traces as follows: slots 0 and 1 are designed, slots
            // 2 and 3 must equal slots 0 and 1, and nothing falls to identity.
            if (slot < c.designedSlots)
                EXPECT_FALSE (isIdentitySlot (s, slot)) << slot;
            else if (c.runTwice && slot >= 2 && slot < 2 + c.designedSlots)
                EXPECT_TRUE (sameSlot (s, slot, slot - 2)) << slot;
            else
                EXPECT_TRUE (isIdentitySlot (s, slot)) << slot;
        }

        // An odd Butterworth order starts with the first-order section.
        const auto butterworthOrder = c.runTwice ? c.order / 2.0 : c.order;
        // Order 6 halves to 3, which is odd, so slot 0 must be first order; order 4 halves to 2,
        // which is even, so slot 0 is second order.
        const auto firstOrderFirst = std::fmod (butterworthOrder, 2.0) != 0.0;
        EXPECT_EQ (s.lowNumerators[0][2] == 0.0 && s.lowDenominators[0][2] == 0.0, firstOrderFirst);
        EXPECT_EQ (s.highNumerators[0][2] == 0.0 && s.highDenominators[0][2] == 0.0, firstOrderFirst);
    }
}

TEST (CrossoverSections, EveryOrderSumsToAnAllPassAndMeetsAtTheCrossover)
{
    for (auto crossoverHz : { 36.0, 100.0, 1000.0, 7500.0, 20000.0 })
    {
        for (int order = 1; order <= 8; ++order)
        {
            SCOPED_TRACE (testing::Message() << crossoverHz << " Hz, order " << order);
            const auto s = design (crossoverHz, order);

            for (auto hz : testFrequencies (64))
            {
                const auto w = angularFrequency (hz);
                // A magnitude of 1 within 1e-9 at each of the 64 test frequencies shows the pair
                // sums to an all-pass once the high band is multiplied by polarity.
                EXPECT_NEAR (std::abs (lowResponse (s, w) + s.polarity * highResponse (s, w)), 1.0, 1e-9) << hz;
            }

            // Linkwitz-Riley pairs meet 6.02 dB down, single Butterworth pairs 3.01 dB down.
            const auto meeting = order % 2 == 0 ? -6.020599913279624 : -3.010299956639812;
            const auto w = angularFrequency (crossoverHz);
            EXPECT_NEAR (toDb (std::abs (lowResponse (s, w))), meeting, 1e-9);
            EXPECT_NEAR (toDb (std::abs (highResponse (s, w))), meeting, 1e-9);
        }
    }
}

TEST (CrossoverSections, FrequenciesAtOrAboveHalfTheRateAreDesignedJustBelowIt)
{
    // 1e9 Hz must give the same sections as 23999 Hz, so any frequency at or above 24000 Hz is
    // clamped below half the rate before design.
    for (auto hz : { 24000.0, 30000.0, 1e9 })
        EXPECT_TRUE (sameDesign (design (hz, 4.0), design (23999.0, 4.0))) << hz;
}

TEST (CrossoverSections, OrdersAboveEightAreLimited)
{
    // The last case shows orders below one are raised to one, just as orders above eight are
    // lowered to eight.
    const std::pair<double, double> cases[] { { 9.0, 8.0 }, { 12.0, 8.0 }, { 1e12, 8.0 }, { 0.5, 1.0 } };

    for (const auto& [order, limited] : cases)
        EXPECT_TRUE (sameDesign (design (1000.0, order), design (1000.0, limited))) << order;
}

TEST (CrossoverSections, NonFiniteOrNonPositiveOrderPassesBothBandsUnchanged)
{
    for (auto order : { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                        -std::numeric_limits<double>::infinity(), 0.0, -3.0 })
    {
        // A previous design in the result must not survive either.
        auto s = design (1000.0, 6.0);
        // Reuses the order 6 result, so this shows an invalid order resets every slot and the
        // polarity instead of leaving them unchanged.
        designCrossoverSections (1000.0, order, modelRate, s);
        EXPECT_TRUE (sameDesign (s, CrossoverSections {})) << order;
    }
}

TEST (CrossoverSections, FractionalOrdersNeverLeaveAnEmptySlot)
{
    // The truncated prototype has fewer sections than a fractional order asks for: the missing ones
    // must be identity, never all-zero sections that would silence the band.
    for (auto order : { 1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 7.5 })
    {
        SCOPED_TRACE (order);
        const auto s = design (1000.0, order);
        for (size_t slot = 0; slot < 4; ++slot)
        {
            // An all-zero numerator would output silence for that band.
            EXPECT_NE (s.lowNumerators[slot], (std::array<double, 3> {})) << slot;
            EXPECT_NE (s.highNumerators[slot], (std::array<double, 3> {})) << slot;
            EXPECT_EQ (s.lowDenominators[slot][0], 1.0) << slot;
        }

        const auto w = angularFrequency (1000.0);
        // More than 0.1 of magnitude at the crossover rules out a band silenced by an empty slot.
        EXPECT_GT (std::abs (lowResponse (s, w)), 0.1);
        EXPECT_GT (std::abs (highResponse (s, w)), 0.1);
    }
}

TEST (CrossoverSections, LowPassIsTheMirroredHighPass)
{
    // First-order closed forms at Wc = tan(w pi / 2).
    const auto w = 2000.0 / 24000.0;
    const auto wc = std::tan (w * pi / 2.0);
    const auto high = designButterworthHighPass (2, w);
    const auto low = designButterworthLowPass (2, w);

    ASSERT_EQ (high.numSections, 1);
    ASSERT_EQ (low.numSections, 1);
    EXPECT_NEAR (high.numerators[0][0], 1.0 / (wc + 1.0), 1e-15);
    EXPECT_NEAR (high.numerators[0][1], -1.0 / (wc + 1.0), 1e-15);
    EXPECT_NEAR (low.numerators[0][0], wc / (wc + 1.0), 1e-15);
    EXPECT_NEAR (low.numerators[0][1], wc / (wc + 1.0), 1e-15);
    EXPECT_NEAR (high.denominators[0][0], (wc - 1.0) / (wc + 1.0), 1e-15);
    EXPECT_NEAR (low.denominators[0][0], (wc - 1.0) / (wc + 1.0), 1e-15);

    // The count is (m / 2 + 1) / 2 under integer division: m = 2 gives 1, m = 6 gives 2 and m = 14
    // gives 4.
    for (int m = 2; m <= 14; m += 2)
        EXPECT_EQ (designButterworthHighPass (m, w).numSections, (m / 2 + 1) / 2) << m;
}
