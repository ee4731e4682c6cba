#include "engine/blocks/design/ParametricEqDesign.h"
#include "engine/blocks/filters/ParametricEqFilter.h"

#include <gtest/gtest.h>

#include "engine/blocks/SectionResponse.h"
#include "engine/blocks/SectionTestSupport.h"

#include <cmath>
#include <limits>
#include <vector>

namespace tessaline
{
namespace
{
    using test::expectSameSection;
    using test::expectSection;
    using test::testInput;

    constexpr double nyquist = 24000.0;
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
} // namespace

TEST (ParametricEqDesign, MatchesWorkedRows)
{
    struct Row
    {
        double gainDb, centre, bandwidth;
        std::array<double, 3> b, a;
    };

    const Row rows[] = {
        { 5.4, 5500.0 / nyquist, 2000.0 / nyquist,
          { 1.07585431203964, -1.37137212784918, 0.748167393391981 },
          { 1, -1.37137212784918, 0.824021705431617 } },
        { 20.0, 17500.0 / nyquist, 2800.0 / nyquist,
          { 1.49828028455068, 1.24568295900783, 0.390990763326941 },
          { 1, 1.24568295900783, 0.889271047877626 } },
        { 0.3, 3000.0 / nyquist, 2500.0 / nyquist,
          { 1.00490646672516, -1.58977928673051, 0.715858233418356 },
          { 1, -1.58977928673051, 0.720764700143512 } },
        { 6.0, 0.0, 0.1,
          { 1.10034493516732, -0.698009863043938, 0 },
          { 1, -0.798354798211255, 0 } },
        { -6.0, 1.0, 0.2,
          { 0.843083058182855, 0.527755250715229, 0 },
          { 1, 0.370838308898084, 0 } },
        { -inf, 0.3, 0.1,
          { 0.863271264002681, -1.01483623541732, 0.863271264002681 },
          { 1, -1.01483623541732, 0.726542528005361 } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (testing::Message() << "gain " << row.gainDb << " centre " << row.centre);
        expectSection (designParametricEq (row.gainDb, row.centre, row.bandwidth), row.b, row.a, 1e-12);
    }
}

TEST (ParametricEqDesign, MovingGainFormAgreesWithTheFullDesign)
{
    // Gains the bass equaliser sweeps through, tiny ones (where the full design's quotient cancels
    // most, so the coefficients themselves may part in the 12th digit while the response does not),
    // large ones, the flat and notch ends and NaN.
    const double gains[] = { 1e-15, -3e-12, 1e-6, -0.01, 0.3, 1.5, -2.0, 4.5, -9.0, 15.0, -24.0, 40.0, 0.0, -inf, nan };
    const ParametricEqShape shapes[] = { parametricEqShape (45.0 / nyquist, 20.0 / nyquist), parametricEqShape (90.0 / nyquist, 10.0 / nyquist),
                                         parametricEqShape (0.0, 0.1), parametricEqShape (1.0, 0.2) };

    for (const auto& shape : shapes)
        for (const auto gain : gains)
        {
            SCOPED_TRACE (testing::Message() << "gain " << gain << " t " << shape.t << " c " << shape.c);
            const auto full = designParametricEq (gain, shape);
            const auto moving = designParametricEqForMovingGain (gain, shape);
            EXPECT_EQ (moving.a[0], 1.0);
            EXPECT_EQ (std::isnan (moving.b[0]), std::isnan (full.b[0]));
            if (std::isnan (gain))
                continue;

            // The bass sections' poles sit within 0.002 of the unit circle, so their responses below
            // the centre are only evaluated to about 1e-11; a wrong term would part them by far more.
            for (const auto hz : { 10.0, 45.0, 90.0, 180.0, 1000.0, 12000.0, 23900.0 })
            {
                const auto expected = test::response (full, hz);
                EXPECT_LE (std::abs (test::response (moving, hz) - expected), 1e-10 * std::abs (expected)) << hz << " Hz";
            }
        }
}

TEST (ParametricEqDesign, NegligibleGainIsTheIdentity)
{
    const SectionCoefficients identity;

    for (const auto gain : { 0.0, -0.0, 2.220446049250313e-16, -2.220446049250313e-16 })
        expectSameSection (designParametricEq (gain, 0.3, 0.1), identity);

    EXPECT_NE (designParametricEq (1e-12, 0.3, 0.1).b[0], 1.0);
}

TEST (ParametricEqDesign, NanGainGivesNanSectionWithUnitA0)
{
    const auto s = designParametricEq (nan, 0.3, 0.1);

    for (const auto value : { s.b[0], s.b[1], s.b[2], s.a[1], s.a[2] })
        EXPECT_TRUE (std::isnan (value));
    EXPECT_EQ (s.a[0], 1.0);
}

TEST (ParametricEqDesign, QuarterRateCentreHasNegativeZeroMiddleTerms)
{
    const auto s = designParametricEq (5.0, 0.5, 0.1);

    EXPECT_EQ (s.b[1], 0.0);
    EXPECT_TRUE (std::signbit (s.b[1]));
    EXPECT_EQ (s.a[1], 0.0);
    EXPECT_TRUE (std::signbit (s.a[1]));
}

TEST (ParametricEqDesign, OutOfRangeArgumentsAreLimitedOrFloored)
{
    // Above half the rate: a high shelf; a width above half the rate counts as the full width.
    expectSameSection (designParametricEq (4.0, 1.25, 0.1), designParametricEq (4.0, 1.0, 0.1));
    expectSameSection (designParametricEq (4.0, 0.3, 3.0), designParametricEq (4.0, 0.3, 1.0));

    // A negative width counts as zero width, which leaves numerator and denominator equal (flat).
    const auto zeroWidth = designParametricEq (4.0, 0.3, -0.2);
    expectSameSection (zeroWidth, designParametricEq (4.0, 0.3, 0.0));
    for (size_t i = 0; i < 3; ++i)
        EXPECT_NEAR (zeroWidth.b[i], zeroWidth.a[i], 1e-15);
}

// Runs the filter object next to a plain section recursion that takes the given design at each sample.
class ParametricEqObjectTest : public testing::Test
{
protected:
    // Writes (centre, bandwidth, gain) per sample, returns the maximum deviation from a reference whose
    // coefficients come from designFor (n) with one continuous state.
    template <typename Values, typename Design>
    double runAgainstReference (ParametricEqFilter& eq, int numSamples, Values valuesFor, Design designFor)
    {
        std::array<double, 4> state {};
        double worst = 0.0;

        for (int n = 0; n < numSamples; ++n)
        {
            const auto v = valuesFor (n);
            double left, right;
            eq.processSample (testInput (n, 0), testInput (n, 1), left, right, v[0], v[1], v[2]);

            const auto s = designFor (n);
            double refLeft, refRight;
            stereoBiquadStep (s.b, s.a, testInput (n, 0), testInput (n, 1), state, refLeft, refRight, state);

            worst = std::fmax (worst, std::fabs (left - refLeft));
            worst = std::fmax (worst, std::fabs (right - refRight));
            EXPECT_TRUE (std::isfinite (left) && std::isfinite (right)) << "sample " << n;
        }

        return worst;
    }

    static SectionCoefficients designHz (double gainDb, double centreHz, double bandwidthHz)
    {
        return designParametricEq (gainDb, centreHz / nyquist, bandwidthHz / nyquist);
    }
};

TEST_F (ParametricEqObjectTest, SetUpDesignsAndGainZeroPassesTheSignal)
{
    ParametricEqFilter full;
    full.setUp (ParametricEqFilter::Kind::full, 5500.0, 2000.0, 5.4);
    expectSection (full.getSection(), { 1.07585431203964, -1.37137212784918, 0.748167393391981 },
                   { 1, -1.37137212784918, 0.824021705431617 }, 1e-12);

    ParametricEqFilter gainDriven;
    gainDriven.setUp (ParametricEqFilter::Kind::gainDriven, 45.0, 20.0, 0.0);
    expectSameSection (gainDriven.getSection(), SectionCoefficients {});

    for (int n = 0; n < 64; ++n)
    {
        double left, right;
        gainDriven.processSample (testInput (n, 0), testInput (n, 1), left, right, 45.0, 20.0, 0.0);
        EXPECT_EQ (left, testInput (n, 0));
        EXPECT_EQ (right, testInput (n, 1));
    }
}

TEST_F (ParametricEqObjectTest, ChangedValueRedesignsAndKeepsTheStates)
{
    using Kind = ParametricEqFilter::Kind;

    struct Case
    {
        const char* name;
        Kind kind;
        std::array<double, 3> setUpValues, before, after; // centre Hz, bandwidth Hz, gain dB
    };

    const Case cases[] = {
        { "full, every value", Kind::full, { 5500, 2000, 5.4 }, { 5500, 2000, 5.4 }, { 7000, 3000, -3.0 } },
        { "gain-driven, gain", Kind::gainDriven, { 90, 10, 0 }, { 90, 10, 0 }, { 90, 10, 4.5 } },
        { "centre-driven, centre and gain", Kind::centreDriven, { 0, 2000, 0 }, { 3000, 2000, 2.0 },
          { 5000, 2000, 2.0 } },
    };

    constexpr int switchSample = 100;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ParametricEqFilter eq;
        eq.setUp (c.kind, c.setUpValues[0], c.setUpValues[1], c.setUpValues[2]);

        const auto valuesFor = [&] (int n) { return n < switchSample ? c.before : c.after; };
        const auto designFor = [&] (int n)
        {
            const auto v = valuesFor (n);
            return designHz (v[2], v[0], v[1]);
        };

        // Same values every sample before the switch: a fixed filter; after it: new coefficients, same states.
        EXPECT_EQ (runAgainstReference (eq, 300, valuesFor, designFor), 0.0);
        expectSameSection (eq.getSection(), designFor (switchSample));
    }
}

TEST_F (ParametricEqObjectTest, InvalidFrequenciesAreIgnored)
{
    using Kind = ParametricEqFilter::Kind;

    // (centre, bandwidth) writes that must leave the last valid design in place.
    const std::array<double, 2> badWrites[] = {
        { nan, 2000 }, { inf, 2000 }, { -inf, 2000 }, { -100, 2000 },
        { 5500, nan }, { 5500, inf }, { 5500, -inf }, { 5500, -1 }, { -0.5, -0.5 },
    };

    for (const auto kind : { Kind::full, Kind::gainDriven, Kind::centreDriven })
    {
        SCOPED_TRACE (static_cast<int> (kind));
        ParametricEqFilter eq;
        eq.setUp (kind, 5500.0, 2000.0, 5.4);
        const auto good = designHz (5.4, 5500.0, 2000.0);

        const auto valuesFor = [&] (int n) -> std::array<double, 3>
        {
            const auto phase = n % 20;
            if (phase < 10)
                return { 5500.0, 2000.0, 5.4 };
            const auto& bad = badWrites[(size_t) (n / 20) % std::size (badWrites)];
            return { bad[0], bad[1], 5.4 };
        };

        EXPECT_EQ (runAgainstReference (eq, 20 * (int) std::size (badWrites), valuesFor,
                                        [&] (int) { return good; }),
                   0.0);
        EXPECT_EQ (eq.getCentreFrequency(), 5500.0);
        EXPECT_EQ (eq.getBandwidth(), 2000.0);

        // A valid value after a bad one still redesigns.
        double left, right;
        eq.processSample (0.0, 0.0, left, right, nan, 2000.0, 5.4);
        eq.processSample (0.0, 0.0, left, right, 6000.0, 2000.0, 5.4);
        expectSameSection (eq.getSection(), designHz (5.4, 6000.0, 2000.0));
    }
}

TEST_F (ParametricEqObjectTest, ZeroCentreIsALowShelf)
{
    ParametricEqFilter eq;
    eq.setUp (ParametricEqFilter::Kind::centreDriven, 0.0, 100.0, 0.0);

    double left, right;
    eq.processSample (0.0, 0.0, left, right, 1000.0, 100.0, 6.0);
    eq.processSample (0.0, 0.0, left, right, 0.0, 100.0, 6.0);

    const auto s = eq.getSection();
    expectSameSection (s, designParametricEq (6.0, 0.0, 100.0 / nyquist));
    EXPECT_EQ (s.b[2], 0.0);
    EXPECT_EQ (s.a[2], 0.0);
}

TEST_F (ParametricEqObjectTest, NanGainStaysNanUntilAValidGainIsWritten)
{
    // The gain is not guarded: a NaN gain designs a NaN section, and a valid gain written after it
    // (held for a while or not) redesigns it again.
    for (const auto kind : { ParametricEqFilter::Kind::full, ParametricEqFilter::Kind::gainDriven })
    {
        ParametricEqFilter eq;
        eq.setUp (kind, 90.0, 10.0, 0.0);

        double left, right;
        eq.processSample (0.0, 0.0, left, right, 90.0, 10.0, nan);
        eq.processSample (0.0, 0.0, left, right, 90.0, 10.0, nan);
        EXPECT_TRUE (std::isnan (eq.getSection().b[0]));

        eq.processSample (0.0, 0.0, left, right, 90.0, 10.0, 3.0);
        expectSameSection (eq.getSection(), designHz (3.0, 90.0, 10.0));
    }
}
} // namespace tessaline

namespace tessaline
{
namespace
{
    // The gain-driven kind's short way to a new gain gives what the general writes give: the moving
    // gain's design of the set-up shape, through gains that move every sample, the flat and notch
    // ends, NaN written twice (which then runs on in the states of both), and back.
    TEST (ParametricEqObject, GainDrivenMovesDesignAsTheGeneralWritesDo)
    {
        const double gains[] = { 0.0, 6.02, 6.0199999, 3.5, 1e-17, 0.0, -2.0, -inf, 2.5, 1.0, 1.0, nan, nan, 4.0 };
        const auto shape = parametricEqShape (45.0 / nyquist, 20.0 / nyquist);

        ParametricEqFilter moving, general;
        moving.setUp (ParametricEqFilter::Kind::gainDriven, 45.0, 20.0, 0.0);
        general.setUp (ParametricEqFilter::Kind::gainDriven, 45.0, 20.0, 0.0);

        int n = 0;
        for (const auto gain : gains)
        {
            SCOPED_TRACE (testing::Message() << "gain " << gain);
            double left, right, generalLeft, generalRight;
            moving.processSample (testInput (n, 0), testInput (n, 1), left, right, gain);
            general.processSample (testInput (n, 0), testInput (n, 1), generalLeft, generalRight, 45.0, 20.0, gain);
            ++n;

            const auto expected = designParametricEqForMovingGain (gain, shape);
            if (std::isnan (gain))
            {
                EXPECT_TRUE (std::isnan (moving.getSection().b[0]));
                continue;
            }
            test::expectSameSection (moving.getSection(), expected);
            test::expectSameSection (general.getSection(), expected);
            const auto same = [] (double a, double b) { return a == b || (std::isnan (a) && std::isnan (b)); };
            EXPECT_TRUE (same (left, generalLeft) && same (right, generalRight));
        }
    }

    // A gain handed in as a factor designs what the same gain in decibels designs, to a rounding, by
    // either entry in any order: a decibel write after factors compares with the gain as it stands,
    // (3 dB after a factor still redesigns, NaN over a factor's gain is a change, NaN over NaN none).
    TEST (ParametricEqObject, GainFactorsDesignAsTheirDecibelsDo)
    {
        struct Write
        {
            bool asFactor;
            double value; // a factor, or a gain in dB
        };
        const Write writes[] = {
            { true, 1.0 },    { true, 2.0 },   { true, 1.9999999 }, { false, 3.0 }, { true, 1.5 },  { false, 3.0 },
            { true, 1.0 },    { true, 0.5 },   { true, 0.0 },       { true, 0.0 },  { true, 1.25 }, { true, nan },
            { true, nan },    { false, nan },  { true, 1.1 },       { true, inf },  { true, 0.8 },  { true, -1.0 },
            { false, -2.0 },  { true, 1.0 },   { true, 1.0 + 0x1p-51 },
        };
        const auto shape = parametricEqShape (45.0 / nyquist, 20.0 / nyquist);

        ParametricEqFilter mixed, decibels;
        mixed.setUp (ParametricEqFilter::Kind::gainDriven, 45.0, 20.0, 0.0);
        decibels.setUp (ParametricEqFilter::Kind::gainDriven, 45.0, 20.0, 0.0);

        // Equal, both NaN, or within the tolerance.
        const auto near = [] (double a, double b, double tolerance)
        { return a == b || (std::isnan (a) && std::isnan (b)) || std::fabs (a - b) <= tolerance; };

        int n = 0;
        for (const auto& write : writes)
        {
            const auto gainDb = write.asFactor ? 20.0 * std::log10 (write.value) : write.value;
            SCOPED_TRACE (testing::Message() << (write.asFactor ? "factor " : "dB ") << write.value << ", sample " << n);
            const auto x = lanesOf (testInput (n, 0), testInput (n, 1));
            const auto y = write.asFactor ? mixed.processAtPeakGain (x, write.value) : mixed.process (x, write.value);
            const auto expected = decibels.process (x, gainDb);
            ++n;

            const auto designed = designParametricEqForMovingGain (gainDb, shape);
            for (std::size_t i = 0; i < 3; ++i)
            {
                EXPECT_TRUE (near (mixed.getSection().b[i], designed.b[i], 1e-14)) << "b" << i;
                EXPECT_TRUE (near (mixed.getSection().a[i], designed.a[i], 1e-14)) << "a" << i;
            }
            EXPECT_TRUE (near (mixed.getGainDb(), gainDb, 1e-12)) << mixed.getGainDb() << " dB";
            // Once NaN has run through, the states of both stay NaN.
            EXPECT_TRUE (near (y.lane0(), expected.lane0(), 1e-12) && near (y.lane1(), expected.lane1(), 1e-12));
        }
    }
} // namespace
} // namespace tessaline
