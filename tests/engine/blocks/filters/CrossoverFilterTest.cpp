/*
 * Tests CrossoverFilter<N>, which splits a stereo signal into N + 1 bands at N crossovers. Helpers
 * build a filter with setUp, feed it one sample at a time through processSample and collect each
 * band's signal. References come from running a crossover's designed low and high cascades over a
 * whole signal with fresh states: lp, hp, and ap (low plus polarity times high). The checks cover
 * exact impulse values, bands summing to an all-pass, the level where each crossover's bands meet,
 * each band's path and sign, sorting and limiting of written values, redesigns that keep the
 * states, arithmetic forms agreeing, change detection, and set-up, release and default
 * construction.
 */
#include "engine/blocks/filters/CrossoverFilter.h"
#include "engine/blocks/BitPattern.h"
#include "engine/FormAgreement.h"

#include "engine/blocks/CrossoverTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

using namespace tessaline;
using namespace tessaline::test;

namespace
{
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

using Pair = std::array<double, 2>;

// Returns the filter already set up, so every caller starts from a designed, cleared filter.
template <int N>
CrossoverFilter<N> makeFilter (const std::array<double, (size_t) N>& frequencies,
                               const std::array<double, (size_t) N>& orders)
{
    CrossoverFilter<N> filter;
    filter.setUp (frequencies, orders);
    return filter;
}

// A fixed seed makes every call with the same length return the same signal, so two filters can be
// fed identical input; both channels are independent uniform values in [-1, 1).
std::vector<Pair> noise (size_t length, unsigned seed = 7)
{
    std::mt19937 generator (seed);
    std::uniform_real_distribution<double> uniform (-1.0, 1.0);
    std::vector<Pair> signal (length);
    for (auto& p : signal)
        p = { uniform (generator), uniform (generator) };
    return signal;
}

/** Runs the filter over a stereo signal; result[band][n]. */
template <int N>
std::vector<std::vector<Pair>> split (CrossoverFilter<N>& filter, const std::vector<Pair>& input)
{
    // N crossovers give N + 1 bands, indexed from the lowest.
    std::vector<std::vector<Pair>> bands ((size_t) N + 1);
    typename CrossoverFilter<N>::Bands out;
    for (const auto& x : input)
    {
        // Fills out with one stereo pair per band for this sample.
        filter.processSample (x, out);
        for (size_t b = 0; b < out.size(); ++b)
            bands[b].push_back (out[b]);
    }
    return bands;
}

/** Band impulse responses of the left channel; checks on the way that the right channel, fed the
    impulse scaled by -0.5, carries exactly -0.5 times the left one. */
template <int N>
std::vector<std::vector<double>> impulseResponses (CrossoverFilter<N>& filter, size_t length)
{
    // A unit impulse on the left and -0.5 on the right at sample 0, silence afterwards.
    std::vector<Pair> input (length, Pair {});
    input[0] = { 1.0, -0.5 };
    const auto bands = split (filter, input);

    std::vector<std::vector<double>> responses (bands.size());
    for (size_t b = 0; b < bands.size(); ++b)
        for (const auto& p : bands[b])
        {
            EXPECT_NEAR (p[1], -0.5 * p[0], 1e-300); // exact above the subnormal range
            responses[b].push_back (p[0]);
        }
    return responses;
}

// Whole-signal reference paths through one crossover's cascades, each with a fresh state.
std::vector<Pair> runCascade (const CascadeCoefficients& num, const CascadeCoefficients& den, std::vector<Pair> x)
{
    // A fresh zero state on every call, so each reference path starts like a newly set-up filter.
    StereoCascadeState state {};
    for (auto& p : x)
        stereoCascadeStep (num, den, p[0], p[1], state);
    return x;
}

std::vector<Pair> lp (const CrossoverSections& s, const std::vector<Pair>& x)
{
    return runCascade (s.lowNumerators, s.lowDenominators, x);
}

std::vector<Pair> hp (const CrossoverSections& s, const std::vector<Pair>& x)
{
    return runCascade (s.highNumerators, s.highDenominators, x);
}

std::vector<Pair> scaled (double factor, std::vector<Pair> x)
{
    for (auto& p : x)
        p = { factor * p[0], factor * p[1] };
    return x;
}

// Low plus polarity times high of the same input, each with its own fresh state; used below as the
// path a band takes through a crossover it does not split at.
std::vector<Pair> ap (const CrossoverSections& s, double polarity, const std::vector<Pair>& x)
{
    auto low = lp (s, x);
    const auto high = hp (s, x);
    for (size_t n = 0; n < x.size(); ++n)
        low[n] = { low[n][0] + polarity * high[n][0], low[n][1] + polarity * high[n][1] };
    return low;
}

void expectSignalsNear (const std::vector<Pair>& actual, const std::vector<Pair>& expected, double tolerance)
{
    // Sizes first, then the first mismatched sample aborts the comparison; a tolerance of 0
    // demands equal values.
    ASSERT_EQ (actual.size(), expected.size());
    for (size_t n = 0; n < actual.size(); ++n)
    {
        ASSERT_NEAR (actual[n][0], expected[n][0], tolerance) << "sample " << n;
        ASSERT_NEAR (actual[n][1], expected[n][1], tolerance) << "sample " << n;
    }
}

void expectSameBands (const std::vector<std::vector<Pair>>& actual, const std::vector<std::vector<Pair>>& expected)
{
    ASSERT_EQ (actual.size(), expected.size());
    for (size_t b = 0; b < actual.size(); ++b)
    {
        SCOPED_TRACE (testing::Message() << "band " << b + 1);
        expectSignalsNear (actual[b], expected[b], 0.0);
    }
}

template <int N>
void expectAllPassSum (CrossoverFilter<N>& filter)
{
    // Long enough for the lowest crossover used here (36 Hz) to decay far below 1e-9.
    const auto responses = impulseResponses (filter, 1 << 16);
    // The sum of all bands at each sample, i.e. the impulse response of the whole split.
    std::vector<double> sum (responses[0].size(), 0.0);
    for (const auto& r : responses)
        for (size_t n = 0; n < r.size(); ++n)
            sum[n] += r[n];

    // The decayed tail adds nothing but time.
    while (sum.size() > 1 && std::abs (sum.back()) < 1e-18)
        sum.pop_back();

    // A gain of 1 within 1e-9 at every test frequency means the summed bands form an all-pass.
    for (auto hz : testFrequencies (48))
        EXPECT_NEAR (std::abs (spectrumAt (sum, angularFrequency (hz))), 1.0, 1e-9) << hz << " Hz";
}

void expectNearRelative (double actual, double expected)
{
    // The tolerance is relative to the expected value; an expected value of zero would demand
    // exact equality.
    EXPECT_NEAR (actual, expected, 1e-12 * std::abs (expected));
}
} // namespace

//==============================================================================
TEST (CrossoverFilter, ImpulseResponses)
{
    {
        auto filter = makeFilter<1> ({ 800.0 }, { 4.0 });
        // Length 2 keeps just the first two samples of each band's left channel.
        const auto r = impulseResponses (filter, 2);
        expectNearRelative (r[0][0], 6.50522959492982e-06);
        expectNearRelative (r[0][1], 5.011819464160506e-05);
        expectNearRelative (r[1][0], 0.862342120800486);
        expectNearRelative (r[1][1], -0.255000626702949);
    }
    {
        auto filter = makeFilter<2> ({ 1500.0, 5000.0 }, { 2.0, 2.0 });
        const auto r = impulseResponses (filter, 2);
        expectNearRelative (r[0][0], 0.0005163094508591226);
        expectNearRelative (r[1][0], -0.05322472468277713);
        expectNearRelative (r[2][0], 0.45742240716997323);
        expectNearRelative (r[0][1], 0.0034219175233012595);
        expectNearRelative (r[1][1], -0.13985586444787376);
        expectNearRelative (r[2][1], -0.6456672264251067);
    }
}

TEST (CrossoverFilter, BandsSumToAnAllPass)
{
    // Odd and even orders, all at the same low 95 Hz crossover.
    for (auto order : { 1.0, 2.0, 3.0, 4.0, 6.0 })
    {
        SCOPED_TRACE (testing::Message() << "one crossover, order " << order);
        auto filter = makeFilter<1> ({ 95.0 }, { order });
        expectAllPassSum (filter);
    }
    {
        SCOPED_TRACE ("one crossover at 36 Hz, order 2");
        auto filter = makeFilter<1> ({ 36.0 }, { 2.0 });
        expectAllPassSum (filter);
    }
    {
        SCOPED_TRACE ("two crossovers");
        auto filter = makeFilter<2> ({ 1500.0, 5000.0 }, { 2.0, 2.0 });
        expectAllPassSum (filter);
    }

    // Three crossovers with orders of both polarities in different positions.
    const std::pair<std::array<double, 3>, std::array<double, 3>> threes[] {
        { { 300.0, 1200.0, 4000.0 }, { 2.0, 4.0, 4.0 } },
        { { 300.0, 1200.0, 4000.0 }, { 4.0, 2.0, 6.0 } },
        { { 120.0, 880.0, 2400.0 }, { 2.0, 2.0, 2.0 } },
    };
    for (const auto& [frequencies, orders] : threes)
    {
        SCOPED_TRACE (testing::Message() << "three crossovers, lowest " << frequencies[0] << ", order " << orders[0]);
        auto filter = makeFilter<3> (frequencies, orders);
        expectAllPassSum (filter);
    }

    const std::pair<std::array<double, 4>, std::array<double, 4>> fours[] {
        { { 100.0, 400.0, 1500.0, 6000.0 }, { 2.0, 4.0, 6.0, 4.0 } },
        { { 100.0, 400.0, 1500.0, 6000.0 }, { 6.0, 6.0, 2.0, 2.0 } },
        { { 120.0, 600.0, 2365.0, 7500.0 }, { 3.0, 3.0, 3.0, 6.0 } },
        { { 180.0, 650.0, 3500.0, 13000.0 }, { 4.0, 4.0, 4.0, 4.0 } },
    };
    for (const auto& [frequencies, orders] : fours)
    {
        SCOPED_TRACE (testing::Message() << "four crossovers, orders " << orders[0] << " " << orders[1] << " "
                                         << orders[2] << " " << orders[3]);
        auto filter = makeFilter<4> (frequencies, orders);
        expectAllPassSum (filter);
    }
}

TEST (CrossoverFilter, EachCrossoverMeetsAtItsFrequency)
{
    // 20 log10 of 0.5 and of 1/√2: the bands meet at half amplitude for the orders checked against
    // the first value and at 1/√2 for those checked against the second.
    constexpr double linkwitzRileyMeeting = -6.020599913279624;
    constexpr double butterworthMeeting = -3.010299956639812;

    for (auto order : { 1.0, 2.0, 4.0 })
    {
        SCOPED_TRACE (order);
        auto filter = makeFilter<1> ({ 800.0 }, { order });
        const auto r = impulseResponses (filter, 1 << 14);
        const auto w = angularFrequency (800.0);
        // Order 1 is checked against the -3 dB meeting, orders 2 and 4 against -6 dB.
        const auto meeting = order == 1.0 ? butterworthMeeting : linkwitzRileyMeeting;
        EXPECT_NEAR (toDb (std::abs (spectrumAt (r[0], w))), meeting, 1e-9);
        EXPECT_NEAR (toDb (std::abs (spectrumAt (r[1], w))), meeting, 1e-9);
    }

    auto bassSplit = makeFilter<4> ({ 120.0, 600.0, 2365.0, 7500.0 }, { 3.0, 3.0, 3.0, 6.0 });
    auto codecSplit = makeFilter<4> ({ 180.0, 650.0, 3500.0, 10000.0 }, { 4.0, 4.0, 4.0, 4.0 });
    // Checks each crossover's own sections through lowResponse and highResponse rather than
    // through the bands, using the designed, sorted frequencies and orders.
    for (const auto* design : { &bassSplit.getDesign(), &codecSplit.getDesign() })
    {
        for (size_t k = 0; k < 4; ++k)
        {
            const auto w = angularFrequency (design->frequencies[k]);
            // Order 3 is expected to meet at -3 dB, every other order used here at -6 dB.
            const auto meeting = design->orders[k] == 3.0 ? butterworthMeeting : linkwitzRileyMeeting;
            EXPECT_NEAR (toDb (std::abs (lowResponse (design->sections[k], w))), meeting, 1e-9) << k;
            EXPECT_NEAR (toDb (std::abs (highResponse (design->sections[k], w))), meeting, 1e-9) << k;
        }
    }
}

//==============================================================================
// Each band against its path through the crossovers, with the band's sign taken from the
// polarities the orders give (order 2 or 6: -1).
TEST (CrossoverFilter, TwoCrossoverBandsFollowTheirPaths)
{
    const auto x = noise (3000);
    auto filter = makeFilter<2> ({ 1500.0, 5000.0 }, { 2.0, 2.0 });
    // The design's sections in sorted order: s[0] at 1500 Hz, s[1] at 5000 Hz.
    const auto& s = filter.getDesign().sections;
    const auto bands = split (filter, x);

    // Everything below the upper crossover first passes its low cascade.
    const auto below = lp (s[1], x);
    expectSignalsNear (bands[0], lp (s[0], below), 1e-12);
    // Order 2 gives polarity -1, so the middle band is the negated high output of the lower
    // crossover.
    expectSignalsNear (bands[1], scaled (-1.0, hp (s[0], below)), 1e-12);
    // The top band passes the lower crossover as an all-pass with polarity -1, and the whole path
    // is negated.
    expectSignalsNear (bands[2], scaled (-1.0, ap (s[0], -1.0, hp (s[1], x))), 1e-12);
}

TEST (CrossoverFilter, ThreeCrossoverBandsCarryTheirPolarities)
{
    struct Case
    {
        std::array<double, 3> orders, polarities;
        std::array<double, 4> bandSigns;
    };

    // The bandSigns are the sign each band carries given the polarities of its crossovers.
    const Case cases[] {
        { { 2.0, 4.0, 4.0 }, { -1.0, 1.0, 1.0 }, { 1.0, -1.0, 1.0, 1.0 } },
        { { 4.0, 2.0, 6.0 }, { 1.0, -1.0, -1.0 }, { 1.0, 1.0, -1.0, 1.0 } },
    };

    const auto x = noise (3000);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "orders " << c.orders[0] << " " << c.orders[1] << " " << c.orders[2]);
        auto filter = makeFilter<3> ({ 300.0, 1200.0, 4000.0 }, c.orders);
        const auto& s = filter.getDesign().sections;
        const auto& p = c.polarities;
        const auto bands = split (filter, x);

        // The middle crossover s[1] splits first; each half then passes the other half's crossover
        // as an all-pass (low through s[2], high through s[0]) before splitting at its own.
        const auto low = ap (s[2], p[2], lp (s[1], x));
        const auto high = ap (s[0], p[0], hp (s[1], x));
        expectSignalsNear (bands[0], scaled (c.bandSigns[0], lp (s[0], low)), 1e-12);
        expectSignalsNear (bands[1], scaled (c.bandSigns[1], hp (s[0], low)), 1e-12);
        expectSignalsNear (bands[2], scaled (c.bandSigns[2], lp (s[2], high)), 1e-12);
        expectSignalsNear (bands[3], scaled (c.bandSigns[3], hp (s[2], high)), 1e-12);
    }
}

TEST (CrossoverFilter, FourCrossoverBandsCarryTheirPolarities)
{
    struct Case
    {
        std::array<double, 4> orders, polarities;
        std::array<double, 5> bandSigns;
    };

    const Case cases[] {
        { { 2.0, 4.0, 6.0, 4.0 }, { -1.0, 1.0, -1.0, 1.0 }, { 1.0, -1.0, 1.0, -1.0, -1.0 } },
        { { 6.0, 6.0, 2.0, 2.0 }, { -1.0, -1.0, -1.0, -1.0 }, { 1.0, -1.0, -1.0, -1.0, 1.0 } },
    };

    const auto x = noise (3000);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "orders " << c.orders[0] << " " << c.orders[1] << " " << c.orders[2]
                                         << " " << c.orders[3]);
        auto filter = makeFilter<4> ({ 100.0, 400.0, 1500.0, 6000.0 }, c.orders);
        const auto& s = filter.getDesign().sections;
        const auto& p = c.polarities;
        const auto bands = split (filter, x);

        // The low half passes s[2]'s low cascade, then s[3] as an all-pass.
        const auto low = ap (s[3], p[3], lp (s[2], x));
        // Bands 0 and 1 take a further low cascade at s[1] before splitting at s[0].
        const auto middle = lp (s[1], low);
        // The high half passes s[2]'s high cascade, then s[0] and s[1] as all-passes before
        // splitting at s[3].
        const auto high = ap (s[1], p[1], ap (s[0], p[0], hp (s[2], x)));
        expectSignalsNear (bands[0], scaled (c.bandSigns[0], lp (s[0], middle)), 1e-12);
        expectSignalsNear (bands[1], scaled (c.bandSigns[1], hp (s[0], middle)), 1e-12);
        // Band 2 is the high side of s[1] from the low half, then s[0] as an all-pass.
        expectSignalsNear (bands[2], scaled (c.bandSigns[2], ap (s[0], p[0], hp (s[1], low))), 1e-12);
        expectSignalsNear (bands[3], scaled (c.bandSigns[3], lp (s[3], high)), 1e-12);
        expectSignalsNear (bands[4], scaled (c.bandSigns[4], hp (s[3], high)), 1e-12);
    }
}

//==============================================================================
TEST (CrossoverFilter, FrequenciesAreSortedAndOrdersFollowThem)
{
    const auto x = noise (600);

    {
        auto sorted = makeFilter<2> ({ 1500.0, 5000.0 }, { 2.0, 4.0 });
        // Both frequencies and orders are reversed, so each order stays with its frequency and the
        // result must equal the sorted filter exactly.
        auto reversed = makeFilter<2> ({ 5000.0, 1500.0 }, { 4.0, 2.0 });
        expectSameBands (split (reversed, x), split (sorted, x));
    }

    // Set up at zeros (three points at 1 Hz, order 1); the first sample's writes already split it.
    {
        auto sorted = makeFilter<3> ({ 300.0, 1200.0, 4000.0 }, { 2.0, 4.0, 6.0 });
        // Zero frequencies and orders are stored as 1 Hz and order 1.
        auto written = makeFilter<3> ({ 0.0, 0.0, 0.0 }, { 0.0, 0.0, 0.0 });
        EXPECT_EQ (written.getDesign().frequencies, (std::array<double, 3> { 1.0, 1.0, 1.0 }));
        EXPECT_EQ (written.getDesign().orders, (std::array<double, 3> { 1.0, 1.0, 1.0 }));

        // Written to slots in an unsorted frequency order; the filter sorts them into the same
        // design as above.
        const std::array<std::pair<double, double>, 3> writes { { { 4000.0, 6.0 }, { 300.0, 2.0 }, { 1200.0, 4.0 } } };
        for (int slot = 1; slot <= 3; ++slot)
        {
            // Slots are numbered from 1.
            written.setCrossoverFrequency (slot, writes[(size_t) slot - 1].first);
            written.setCrossoverOrder (slot, writes[(size_t) slot - 1].second);
        }
        expectSameBands (split (written, x), split (sorted, x));
    }

    // Equal frequencies keep their written order; 0 sorts first and is designed at 1 Hz.
    {
        // The 0 Hz entry sorts first with its order 2; the three 1000 Hz entries keep their
        // written orders 1, 3, 4.
        auto filter = makeFilter<4> ({ 1000.0, 0.0, 1000.0, 1000.0 }, { 1.0, 2.0, 3.0, 4.0 });
        EXPECT_EQ (filter.getDesign().frequencies, (std::array<double, 4> { 1.0, 1000.0, 1000.0, 1000.0 }));
        EXPECT_EQ (filter.getDesign().orders, (std::array<double, 4> { 2.0, 1.0, 3.0, 4.0 }));
    }

    // The set-ups the chain uses.
    {
        // Two zero frequencies become 1 Hz and sort below 120 Hz; zero orders become 1 and travel
        // with their frequencies.
        auto bass = makeFilter<4> ({ 120.0, 0.0, 0.0, 7500.0 }, { 0.0, 0.0, 0.0, 6.0 });
        EXPECT_EQ (bass.getDesign().frequencies, (std::array<double, 4> { 1.0, 1.0, 120.0, 7500.0 }));
        EXPECT_EQ (bass.getDesign().orders, (std::array<double, 4> { 1.0, 1.0, 1.0, 6.0 }));

        // The zero in the last slot sorts to the front as 1 Hz.
        auto codec = makeFilter<4> ({ 180.0, 650.0, 3500.0, 0.0 }, { 4.0, 4.0, 4.0, 4.0 });
        EXPECT_EQ (codec.getDesign().frequencies, (std::array<double, 4> { 1.0, 180.0, 650.0, 3500.0 }));
    }
}

TEST (CrossoverFilter, FrequenciesAreLimitedBeforeTheDesign)
{
    auto filter = makeFilter<2> ({ 30000.0, 0.0 }, { 4.0, 3.0 });
    // 30000 Hz is limited to 23999 and 0 is raised to 1, then the two are sorted.
    EXPECT_EQ (filter.getDesign().frequencies, (std::array<double, 2> { 1.0, 23999.0 }));

    CrossoverSections expected;
    // The sections must be those designed at the limited frequency, not at the written one.
    designCrossoverSections (23999.0, 4.0, modelRate, expected);
    EXPECT_EQ (filter.getDesign().sections[1].lowNumerators, expected.lowNumerators);
    designCrossoverSections (1.0, 3.0, modelRate, expected);
    EXPECT_EQ (filter.getDesign().sections[0].highDenominators, expected.highDenominators);

    // Half the rate follows a rate that is handed in.
    auto rated = makeFilter<1> ({ 100.0 }, { 4.0 });
    typename CrossoverFilter<1>::Bands out;
    // At 96000 Hz, 30000 Hz lies below half the rate and is kept; the handed-in rate is stored in
    // the design.
    rated.processWithParameters ({ 0.0, 0.0 }, 30000.0, 4.0, 96000.0, out);
    EXPECT_EQ (rated.getDesign().frequencies[0], 30000.0);
    EXPECT_EQ (rated.getDesign().sampleRate, 96000.0);
    designCrossoverSections (30000.0, 4.0, 96000.0, expected);
    EXPECT_EQ (rated.getDesign().sections[0].lowNumerators, expected.lowNumerators);
}

//==============================================================================
TEST (CrossoverFilter, RedesignKeepsTheFilterStates)
{
    const auto x = noise (400);
    constexpr size_t switchAt = 100;

    CrossoverSections before, after;
    designCrossoverSections (800.0, 4.0, modelRate, before);
    designCrossoverSections (1200.0, 4.0, modelRate, after);

    // Reference states run on across the switch, so the filter must keep its states through the
    // redesign rather than clear them.
    StereoCascadeState lowState {}, highState {};
    // Set up at 0 Hz; the first processed sample writes 800 Hz.
    auto filter = makeFilter<1> ({ 0.0 }, { 4.0 });
    typename CrossoverFilter<1>::Bands out;

    for (size_t n = 0; n < x.size(); ++n)
    {
        filter.processWithParameters (x[n], n < switchAt ? 800.0 : 1200.0, 4.0, out);

        const auto& s = n < switchAt ? before : after;
        auto low = x[n], high = x[n];
        stereoCascadeStep (s.lowNumerators, s.lowDenominators, low[0], low[1], lowState);
        stereoCascadeStep (s.highNumerators, s.highDenominators, high[0], high[1], highState);

        // Exact equality: the filter and the reference step the same cascades with the same
        // states.
        ASSERT_EQ (out[0], low) << n;
        ASSERT_EQ (out[1], high) << n;
    }
}

TEST (CrossoverFilter, RedesignsBetweenOrdersFollowTheSectionRule)
{
    // Orders whose sections sit in different slots, so that states are left in sections that
    // become identity or first order (and the other way round) while the filter runs on.
    const auto x = noise (1200);
    // Orders from 1 to 8 whose sections occupy different slots, so states move between identity,
    // first-order and second-order sections.
    constexpr std::array<std::pair<double, double>, 8> designs {
        { { 800.0, 8.0 }, { 800.0, 4.0 }, { 1200.0, 1.0 }, { 1200.0, 3.0 }, { 95.0, 6.0 }, { 95.0, 2.0 }, { 300.0, 5.0 }, { 300.0, 7.0 } }
    };

    StereoCascadeState lowState {}, highState {};
    auto filter = makeFilter<1> ({ 0.0 }, { 4.0 });
    typename CrossoverFilter<1>::Bands out;

    for (size_t n = 0; n < x.size(); ++n)
    {
        // The design changes every 150 samples; 1200 samples visit each of the eight designs once.
        const auto [frequency, order] = designs[(n / 150) % designs.size()];
        filter.processWithParameters (x[n], frequency, order, out);

        CrossoverSections s;
        designCrossoverSections (frequency, order, modelRate, s);
        auto low = x[n], high = x[n];
        stereoCascadeStep (s.lowNumerators, s.lowDenominators, low[0], low[1], lowState);
        stereoCascadeStep (s.highNumerators, s.highDenominators, high[0], high[1], highState);

        ASSERT_EQ (out[0], low) << n;
        // The high band carries the design's polarity; scaled takes a signal, so the single pair
        // is wrapped in one.
        ASSERT_EQ (out[1], scaled (s.polarity, { high })[0]) << n;
    }
}

template <int N>
void expectFormsAgree (const std::array<double, (size_t) N>& frequencies, const std::array<double, (size_t) N>& orders,
                       const std::array<double, (size_t) N>& laterFrequencies, const std::array<double, (size_t) N>& laterOrders)
{

    // Two identical filters, one always run in the wide form and one in the baseline form.
    auto wide = makeFilter<N> (frequencies, orders);
    auto narrow = makeFilter<N> (frequencies, orders);

    const auto x = noise (600);
    typename CrossoverFilter<N>::Bands a, b;
    for (size_t n = 0; n < x.size(); ++n)
    {
        // At sample 300 both filters get the later values in every slot, so the forms must also
        // agree across a redesign.
        if (n == 300)
            for (auto* filter : { &wide, &narrow })
                for (int slot = 1; slot <= N; ++slot)
                {
                    filter->setCrossoverFrequency (slot, laterFrequencies[(size_t) slot - 1]);
                    filter->setCrossoverOrder (slot, laterOrders[(size_t) slot - 1]);
                }

        for (const auto inWide : { true, false })
        {
            const test::FormForScope form { inWide };
            // The filter matching the current form processes the sample into its own band array.
            test::inRunningForm ([&] (auto) { (inWide ? wide : narrow).processSample (x[n], inWide ? a : b); });
        }
        for (size_t band = 0; band < a.size(); ++band)
            for (size_t channel = 0; channel < 2; ++channel)
                ASSERT_TRUE (test::agree (a[band][channel], b[band][channel], test::acrossForms)) << "band " << band << ", sample " << n;
    }
}

TEST (CrossoverFilter, TheWideFormAgreesWithTheBaselineForm)
{
    // The wide form needs AVX2 with fused multiply-add.
    if (! wideFormsAvailable())
        GTEST_SKIP() << "no AVX2 with fused multiply-add on this processor";

    expectFormsAgree<1> ({ 95.0 }, { 4.0 }, { 120.0 }, { 1.0 });
    expectFormsAgree<2> ({ 1500.0, 5000.0 }, { 2.0, 3.0 }, { 1500.0, 6000.0 }, { 8.0, 3.0 });
    expectFormsAgree<3> ({ 120.0, 880.0, 6800.0 }, { 2.0, 2.0, 2.0 }, { 150.0, 1000.0, 4500.0 }, { 2.0, 5.0, 2.0 });
    expectFormsAgree<4> ({ 120.0, 600.0, 2365.0, 7500.0 }, { 3.0, 3.0, 3.0, 6.0 }, { 120.0, 280.0, 3000.0, 7500.0 },
                         { 3.0, 4.0, 3.0, 6.0 });
}

/** An owner naming its orders gets the bits of the plain split: while the pairs run the plans
    those orders settle on (steps in place), and while they do not (a redesign to other orders, the
    two samples of settling after each redesign). */
template <int... Orders>
void expectSettledOrdersAgree (const std::array<double, sizeof...(Orders)>& frequencies,
                               const std::array<double, sizeof...(Orders)>& otherOrders)
{
    constexpr auto N = (int) sizeof...(Orders);
    // The named orders as doubles, for the set-up and the writes back.
    const std::array<double, (size_t) N> orders { (double) Orders... };
    auto named = makeFilter<N> (frequencies, orders);
    auto plain = makeFilter<N> (frequencies, orders);

    const auto x = noise (900);
    typename CrossoverFilter<N>::Bands a, b;
    for (size_t n = 0; n < x.size(); ++n)
    {
        // At 300 the frequencies rise by 10% and the other orders are written; at 600 the original
        // frequencies and orders return.
        if (n == 300 || n == 600)
            for (auto* filter : { &named, &plain })
                for (int slot = 1; slot <= N; ++slot)
                {
                    filter->setCrossoverFrequency (slot, frequencies[(size_t) slot - 1] * (n == 300 ? 1.1 : 1.0));
                    filter->setCrossoverOrder (slot, (n == 300 ? otherOrders : orders)[(size_t) slot - 1]);
                }

        // Just before the first redesign and at the end the named orders are settled; just before
        // the second, the other orders are running.
        if (n == 299 || n == 899)
        {
            ASSERT_TRUE (named.template runsSettledOrders<Orders...>());
        }
        if (n == 599)
        {
            ASSERT_FALSE (named.template runsSettledOrders<Orders...>());
        }

        test::inRunningForm ([&] (auto)
        {
            // The named filter is told its orders, the plain one is not; both must give the same
            // bits whether or not the named shape is running.
            named.template processSample<Orders...> (x[n], a);
            plain.processSample (x[n], b);
        });
        for (size_t band = 0; band < a.size(); ++band)
            for (size_t channel = 0; channel < 2; ++channel)
                ASSERT_EQ (test::bitsOf (a[band][channel]), test::bitsOf (b[band][channel])) << "band " << band << ", sample " << n;
    }
}

TEST (CrossoverFilter, NamedOrdersGiveTheBitsOfThePlainSplit)
{
    for (const auto wide : { true, false })
    {
        const test::FormForScope form { wide };
        // One crossover at order 4, switching to order 1 and back.
        expectSettledOrdersAgree<4> ({ 95.0 }, { 1.0 });
        expectSettledOrdersAgree<2> ({ 95.0 }, { 2.5 });
        expectSettledOrdersAgree<2, 3> ({ 1500.0, 5000.0 }, { 8.0, 3.0 });
        expectSettledOrdersAgree<2, 2, 2> ({ 120.0, 880.0, 6800.0 }, { 2.0, 5.0, 2.0 });
        expectSettledOrdersAgree<3, 3, 3, 6> ({ 120.0, 600.0, 2365.0, 7500.0 }, { 3.0, 4.0, 3.0, 7.0 });
    }
}

TEST (CrossoverFilter, FixedOuterPointsRunTheSameTransferAsAllPassSections)
{
    // The owner's start: the middle points and every order but the highest written by the first
    // sample, then the middle points moving (each move a redesign with the states running on).
    const auto x = noise (4000);
    // Both filters start as in the bass set-up: the middle points and the three lower orders are
    // written by the first sample.
    auto plain = makeFilter<4> ({ 120.0, 0.0, 0.0, 7500.0 }, { 0.0, 0.0, 0.0, 6.0 });
    auto fixed = makeFilter<4> ({ 120.0, 0.0, 0.0, 7500.0 }, { 0.0, 0.0, 0.0, 6.0 });
    // The second form continues the same two filters with their states, over the same first half
    // of the signal.
    for (const auto wide : { true, false })
    {
        const test::FormForScope form { wide };
        for (size_t n = 0; n < x.size() / 2; ++n)
        {
            // f2 steps from 280 to 580 Hz in 50 Hz steps every 150 samples; f3 steps from 4500
            // down to 1300 Hz every 230 samples.
            const auto f2 = 280.0 + (double) ((n / 150) % 7) * 50.0;
            const auto f3 = 4500.0 - (double) ((n / 230) % 5) * 800.0;
            typename CrossoverFilter<4>::Bands a, b;
            test::inRunningForm ([&] (auto)
            {
                // The plain filter writes the two middle points and three orders each sample; the
                // fixed one gets only the middle points, with the orders named.
                plain.processWithParameters<3, 3, 3, 6> (x[n], f2, f3, 3.0, 3.0, 3.0, a);
                fixed.processWithFixedOuterPoints<3, 3, 6> (x[n], f2, f3, b);
            });
            for (size_t band = 0; band < a.size(); ++band)
                for (size_t channel = 0; channel < 2; ++channel)
                    ASSERT_NEAR (b[band][channel], a[band][channel], 1e-13) << "band " << band << ", sample " << n;
        }
    }
}

TEST (CrossoverFilter, RewritingTheSameValuesChangesNothing)
{
    const auto x = noise (500);
    auto fixed = makeFilter<4> ({ 120.0, 0.0, 0.0, 7500.0 }, { 0.0, 0.0, 0.0, 6.0 });
    auto rewritten = makeFilter<4> ({ 120.0, 0.0, 0.0, 7500.0 }, { 0.0, 0.0, 0.0, 6.0 });

    typename CrossoverFilter<4>::Bands out;
    // The first sample writes the same values to both filters.
    fixed.processWithParameters (x[0], 600.0, 2365.0, 3.0, 3.0, 3.0, out);
    rewritten.processWithParameters (x[0], 600.0, 2365.0, 3.0, 3.0, 3.0, out);

    std::vector<std::vector<Pair>> rewrittenBands (5);
    for (size_t n = 1; n < x.size(); ++n)
    {
        // Writing identical values again each sample must register no change and trigger no
        // redesign.
        rewritten.processWithParameters (x[n], 600.0, 2365.0, 3.0, 3.0, 3.0, out);
        EXPECT_FALSE (rewritten.hasPendingChanges());
        EXPECT_FALSE (rewritten.getDesign().designChanged);
        for (size_t b = 0; b < 5; ++b)
            rewrittenBands[b].push_back (out[b]);
    }

    // Compared with the filter that got no further writes, fed the same samples from index 1 on.
    expectSameBands (rewrittenBands, split (fixed, std::vector<Pair> (x.begin() + 1, x.end())));
}

//==============================================================================
TEST (CrossoverFilter, UnusableFrequenciesAreIgnored)
{
    const auto x = noise (300);

    // NaN, both infinities and negative values, including one just below zero.
    for (auto bad : { notANumber, inf, -inf, -1.0, -1e-300 })
    {
        SCOPED_TRACE (bad);

        // One-crossover step: the bad value arrives mid-stream and stays.
        auto reference = makeFilter<1> ({ 0.0 }, { 2.0 });
        auto filter = makeFilter<1> ({ 0.0 }, { 2.0 });
        typename CrossoverFilter<1>::Bands expected, out;
        for (size_t n = 0; n < x.size(); ++n)
        {
            reference.processWithParameters (x[n], 440.0, 2.0, expected);
            // From sample 50 the bad value is written on every sample; the output must stay that
            // of 440 Hz.
            filter.processWithParameters (x[n], n < 50 ? 440.0 : bad, 2.0, out);
            ASSERT_EQ (out, expected) << n;
        }
        // The slot keeps its last usable frequency.
        EXPECT_EQ (filter.getWrittenFrequency (1), 440.0);

        // Four-crossover entry: no change is even registered.
        auto five = makeFilter<4> ({ 120.0, 0.0, 0.0, 7500.0 }, { 0.0, 0.0, 0.0, 6.0 });
        typename CrossoverFilter<4>::Bands bands;
        five.processWithParameters (x[0], 600.0, 2365.0, 3.0, 3.0, 3.0, bands);
        const auto before = five.getDesign().sections[1].lowNumerators;
        five.setCrossoverFrequency (2, bad);
        five.setCrossoverFrequency (3, bad);
        EXPECT_FALSE (five.hasPendingChanges());
        // Bad middle points through the four-crossover entry leave the sections untouched and
        // every band finite.
        five.processWithParameters (x[1], bad, bad, 3.0, 3.0, 3.0, bands);
        EXPECT_EQ (five.getDesign().sections[1].lowNumerators, before);
        for (const auto& band : bands)
            EXPECT_TRUE (std::isfinite (band[0]) && std::isfinite (band[1]));

        // Set-up keeps the slot's previous value too.
        auto three = makeFilter<3> ({ 300.0, bad, 4000.0 }, { 2.0, 2.0, 2.0 });
        // The bad slot keeps the value it held before set-up, here 400 Hz.
        EXPECT_EQ (three.getWrittenFrequency (2), 400.0);
    }
}

TEST (CrossoverFilter, OrdersAreLimitedAndNonFiniteOrNegativeOrdersPassTheSignal)
{
    const auto x = noise (300);

    auto limited = makeFilter<1> ({ 1000.0 }, { 12.0 });
    auto eight = makeFilter<1> ({ 1000.0 }, { 8.0 });
    // Order 12 is limited to 8, giving identical bands.
    expectSameBands (split (limited, x), split (eight, x));

    for (auto order : { notANumber, inf, -inf, -3.0 })
    {
        SCOPED_TRACE (order);
        auto filter = makeFilter<2> ({ 500.0, 5000.0 }, { 4.0, 4.0 });
        // The bad order goes to slot 1, the 500 Hz crossover.
        filter.setCrossoverOrder (1, order);
        const auto bands = split (filter, x);

        // Crossover 1 passes both of its bands unchanged, so bands 1 and 2 are the same signal.
        expectSignalsNear (bands[0], bands[1], 0.0);
        // The unchanged crossover 2 must still give finite output everywhere.
        for (const auto& band : bands)
            for (const auto& p : band)
                ASSERT_TRUE (std::isfinite (p[0]) && std::isfinite (p[1]));
    }
}

TEST (CrossoverFilter, CompareRules)
{
    auto filter = makeFilter<4> ({ 100.0, 300.0, 400.0, 500.0 }, { 2.0, 2.0, 2.0, 2.0 });
    typename CrossoverFilter<4>::Bands out;

    // An order of 0 is stored as 1, so writing 0 over 1 is no change.
    filter.setCrossoverOrder (1, 1.0);
    // Processing a sample applies the pending write, so the next check starts with nothing
    // pending.
    filter.processSample ({ 0.0, 0.0 }, out);
    filter.setCrossoverOrder (1, 0.0);
    EXPECT_EQ (filter.getWrittenOrder (1), 1.0);
    EXPECT_FALSE (filter.hasPendingChanges());

    // Plain: NaN differs from NaN, every write is a change.
    for (int n = 0; n < 3; ++n)
    {
        // With the plain comparison NaN never equals the stored NaN, so every write is pending
        // again.
        filter.setCrossoverOrder (2, notANumber);
        EXPECT_TRUE (filter.hasPendingChanges()) << n;
        filter.processSample ({ 0.0, 0.0 }, out);
    }

    // NaN-tolerant: only the first NaN is a change.
    for (int n = 0; n < 3; ++n)
    {
        filter.setCrossoverOrder (3, notANumber, CrossoverCompare::nanTolerant);
        EXPECT_EQ (filter.hasPendingChanges(), n == 0) << n;
        filter.processSample ({ 0.0, 0.0 }, out);
    }

    // The four-crossover entry writes its orders NaN-tolerantly.
    filter.processWithParameters ({ 0.0, 0.0 }, 300.0, 400.0, notANumber, 2.0, 2.0, out);
    EXPECT_TRUE (std::isnan (filter.getWrittenOrder (1)));
    // Writing NaN over a stored NaN with the tolerant rule is no change.
    filter.setCrossoverOrder (1, notANumber, CrossoverCompare::nanTolerant);
    EXPECT_FALSE (filter.hasPendingChanges());
}

//==============================================================================
TEST (CrossoverFilter, SetUpClearsStatesAndRelease)
{
    const auto x = noise (400);

    auto filter = makeFilter<3> ({ 300.0, 1200.0, 4000.0 }, { 2.0, 4.0, 4.0 });
    split (filter, x);
    // Release keeps the design but marks it with isInitialized 2.
    filter.release();
    EXPECT_TRUE (filter.isReleased());
    EXPECT_EQ (filter.getDesign().isInitialized, 2);

    // Setting up again returns isInitialized to 1 and clears the states, so the output equals a
    // fresh filter's.
    filter.setUp ({ 300.0, 1200.0, 4000.0 }, { 2.0, 4.0, 4.0 });
    EXPECT_FALSE (filter.isReleased());
    EXPECT_EQ (filter.getDesign().isInitialized, 1);

    auto fresh = makeFilter<3> ({ 300.0, 1200.0, 4000.0 }, { 2.0, 4.0, 4.0 });
    expectSameBands (split (filter, x), split (fresh, x));

    // Releasing an object that was never set up leaves its design untouched.
    CrossoverFilter<2> idle;
    // Without a set-up, isInitialized stays 0 even after release.
    idle.release();
    EXPECT_TRUE (idle.isReleased());
    EXPECT_EQ (idle.getDesign().isInitialized, 0);
}

TEST (CrossoverFilter, WithoutSetUpTheConstructionDefaultsAreDesignedOnFirstUse)
{
    const auto x = noise (300);

    CrossoverFilter<2> constructed;
    // Written values are stored before set-up but not registered as pending changes.
    constructed.setCrossoverFrequency (1, 2000.0); // stored, but no change before set-up
    EXPECT_FALSE (constructed.hasPendingChanges());

    auto defaults = makeFilter<2> ({ 400.0, 500.0 }, { 2.0, 2.0 });
    // The first use designs the construction defaults, giving the same bands as a set-up at 400
    // and 500 Hz, order 2.
    expectSameBands (split (constructed, x), split (defaults, x));
}

TEST (CrossoverFilter, OwnersCanRunTheSectionsThemselves)
{
    // The chain-driven objects update the design and run the cascades with their own states.
    auto filter = makeFilter<1> ({ 0.0 }, { 0.0 });
    EXPECT_EQ (filter.getDesign().frequencies[0], 1.0);
    EXPECT_EQ (filter.getDesign().orders[0], 1.0);

    filter.setCrossoverFrequency (1, 45.0);
    filter.setCrossoverOrder (1, 1.0);
    // Applies the pending writes to the design without processing a sample.
    filter.updateDesign();
    EXPECT_FALSE (filter.hasPendingChanges());

    CrossoverSections expected;
    designCrossoverSections (45.0, 1.0, modelRate, expected);
    const auto& s = filter.getDesign().sections[0];
    EXPECT_EQ (s.highNumerators, expected.highNumerators);

    // A mono cascade is the left channel of the stereo one.
    StereoCascadeState stereo {};
    // The mono state is fed only the left input and must give the stereo step's left output
    // exactly.
    MonoCascadeState mono {};
    for (const auto& p : noise (200))
    {
        auto left = p[0], right = p[1];
        stereoCascadeStep (s.highNumerators, s.highDenominators, left, right, stereo);
        ASSERT_EQ (monoCascadeStep (s.highNumerators, s.highDenominators, p[0], mono), left);
    }
}
