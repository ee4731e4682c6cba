/*
 * Checks the shelving filter design against tabled coefficients and its edge inputs, then checks
 * the ShelvingFilter object against that design. designShelvingFilter turns rate, gain, slope,
 * cut-off and type into one biquad section; the object does the same and also keeps a stereo
 * state. Its outputs are compared exactly with stereoBiquadStep run on the designed section, so
 * any change to the object's arithmetic or order shows up as a failed sample. The object is never
 * given a rate, so these tests hold only while a default-constructed ShelvingFilter designs at
 * 48000 Hz.
 */
#include "engine/blocks/filters/ShelvingFilter.h"

#include <gtest/gtest.h>

#include "engine/blocks/SectionTestSupport.h"

#include <cmath>
#include <limits>

namespace tessaline
{
namespace
{
    using test::expectSameSection;
    using test::expectSection;
    using test::testInput;

    // Every design in this file is made at this rate, including the ones the object's sections are
    // compared with.
    constexpr double rate = 48000.0;
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
} // namespace

TEST (ShelvingFilterDesign, MatchesWorkedRowsAndFlatCases)
{
    struct Row
    {
        const char* name;
        // type is a double, as the design takes it, so a row can carry a value other than the two
        // named types.
        double type, gainDb, slope, cutoffHz;
        // b holds the numerator and a the denominator, with a[0] normalised to 1 in every row.
        std::array<double, 3> b, a;
    };

    // At 0 dB b equals a, so the section passes the signal unchanged. A cut-off of 30000 Hz is
    // above the 24000 Hz half rate, and both sides come out as { 1, 2, 1 }, which is also a unity
    // section.
    const Row rows[] = {
        { "high +5 dB 3500 Hz", ShelvingFilter::highShelf, 5.0, 1.0, 3500.0,
          { 1.62291907018245, -2.34747831947533, 0.924105640828142 },
          { 1, -1.27641746438819, 0.475963855923448 } },
        { "low -15 dB 25 Hz", ShelvingFilter::lowShelf, -15.0, 2.0, 25.0,
          { 0.998865049437946, -1.99607798694332, 0.997217444697329 },
          { 1, -1.99606756763782, 0.996092913440779 } },
        { "low +12 dB 200 Hz", ShelvingFilter::lowShelf, 12.0, 0.5, 200.0,
          { 1.01943102914872, -1.96061844143674, 0.942528627508165 },
          { 1, -1.96112060003115, 0.961457498062475 } },
        { "flat low 1000 Hz", ShelvingFilter::lowShelf, 0.0, 1.0, 1000.0,
          { 1, -1.81534108270457, 0.831005589346758 },
          { 1, -1.81534108270457, 0.831005589346758 } },
        { "high at and above half the rate", ShelvingFilter::highShelf, 6.0, 1.0, 30000.0,
          { 1, 2, 1 }, { 1, 2, 1 } },
    };

    for (const auto& row : rows)
    {
        // Names the row in any failure, since the loop otherwise reports only the failing
        // coefficient.
        SCOPED_TRACE (row.name);
        // Each coefficient must lie within 1e-12 of the table.
        expectSection (designShelvingFilter (rate, row.gainDb, row.slope, row.cutoffHz, row.type), row.b, row.a,
                       1e-12);
    }
}

TEST (ShelvingFilterDesign, SpecialInputs)
{
    // Slope 0 is the smallest slope, not a division by zero.
    expectSameSection (designShelvingFilter (rate, 5.0, 0.0, 3500.0, ShelvingFilter::highShelf),
                       designShelvingFilter (rate, 5.0, 1e-05, 3500.0, ShelvingFilter::highShelf));

    // Only exactly 1 selects the low shelf.
    expectSameSection (designShelvingFilter (rate, 5.0, 1.0, 3500.0, 2.0),
                       designShelvingFilter (rate, 5.0, 1.0, 3500.0, ShelvingFilter::highShelf));

    const auto s = designShelvingFilter (rate, nan, 1.0, 3500.0, ShelvingFilter::lowShelf);
    for (const auto value : { s.b[0], s.b[1], s.b[2], s.a[1], s.a[2] })
        EXPECT_TRUE (std::isnan (value));
    // Even with a NaN gain a[0] stays exactly 1, while all five other coefficients become NaN.
    EXPECT_EQ (s.a[0], 1.0);
}

TEST (ShelvingFilterObject, RunsTheDesignAndRedesignsOnChangeKeepingStates)
{
    ShelvingFilter shelf;
    // setUp takes the type first and the cut-off last, which is a different order from
    // designShelvingFilter's arguments.
    shelf.setUp (ShelvingFilter::lowShelf, -15.0, 2.0, 25.0);
    const auto first = designShelvingFilter (rate, -15.0, 2.0, 25.0, ShelvingFilter::lowShelf);
    expectSameSection (shelf.getSection(), first);

    // Gain moves at sample 100, slope at 200, cut-off at 300; the same values are written every sample.
    const auto valuesFor = [] (int n) -> std::array<double, 3>
    {
        // Each value is held after it changes, so the 400 samples cover a change of each parameter
        // alone and also many rewrites of unchanged values.
        return { n < 100 ? -15.0 : -9.0, n < 200 ? 2.0 : 0.7, n < 300 ? 25.0 : 60.0 };
    };

    // The reference's two-channel state starts at zero, as the freshly set up filter's does, and
    // each step reads and writes it in place.
    std::array<double, 4> state {};
    for (int n = 0; n < 400; ++n)
    {
        const auto v = valuesFor (n);
        shelf.setGainDb (v[0]);
        shelf.setSlope (v[1]);
        shelf.setCutoffFrequency (v[2]);

        double left, right;
        shelf.processSample (testInput (n, 0), testInput (n, 1), left, right);

        // Redesigning on every sample gives the reference the exact section the object should hold
        // at that sample.
        const auto s = designShelvingFilter (rate, v[0], v[1], v[2], ShelvingFilter::lowShelf);
        double refLeft, refRight;
        stereoBiquadStep (s.b, s.a, testInput (n, 0), testInput (n, 1), state, refLeft, refRight, state);

        // Equality is exact and ASSERT stops at the first wrong sample, so a late or missed
        // redesign, or a state reset on redesign, fails right at the sample where it happens.
        ASSERT_EQ (left, refLeft) << "sample " << n;
        ASSERT_EQ (right, refRight) << "sample " << n;
    }
}

TEST (ShelvingFilterObject, InvalidCutoffIsIgnoredAndZeroIsKept)
{
    ShelvingFilter shelf;
    shelf.setUp (ShelvingFilter::highShelf, 5.0, 1.0, 3500.0);
    const auto good = shelf.getSection();

    double left = 0.0, right = 0.0;
    // NaN, both infinities and negatives are each followed by a processed sample. That way any
    // redesign deferred to processing would already have happened when the stored cut-off, section
    // and output are checked.
    for (const auto bad : { nan, inf, -inf, -1.0, -3500.0 })
    {
        shelf.setCutoffFrequency (bad);
        shelf.processSample (1.0, -1.0, left, right);
        EXPECT_EQ (shelf.getCutoffFrequency(), 3500.0);
        expectSameSection (shelf.getSection(), good);
        EXPECT_TRUE (std::isfinite (left) && std::isfinite (right));
    }

    // Zero is accepted as a cut-off, unlike the negatives above, and the section becomes the
    // design at 0 Hz.
    shelf.setCutoffFrequency (0.0);
    shelf.processSample (1.0, -1.0, left, right);
    EXPECT_EQ (shelf.getCutoffFrequency(), 0.0);
    expectSameSection (shelf.getSection(), designShelvingFilter (rate, 5.0, 1.0, 0.0, ShelvingFilter::highShelf));
}

TEST (ShelvingFilterObject, SetUpClearsTheStates)
{
    ShelvingFilter used, fresh;
    used.setUp (ShelvingFilter::highShelf, 5.0, 1.0, 3500.0);

    double left, right;
    for (int n = 0; n < 50; ++n)
        used.processSample (testInput (n, 0), testInput (n, 1), left, right);

    // A second setUp with the same values follows 50 processed samples. Matching a never-used
    // filter exactly over the next 50 samples shows that setUp cleared the states.
    used.setUp (ShelvingFilter::highShelf, 5.0, 1.0, 3500.0);
    fresh.setUp (ShelvingFilter::highShelf, 5.0, 1.0, 3500.0);

    for (int n = 0; n < 50; ++n)
    {
        double freshLeft, freshRight;
        used.processSample (testInput (n, 0), testInput (n, 1), left, right);
        fresh.processSample (testInput (n, 0), testInput (n, 1), freshLeft, freshRight);
        ASSERT_EQ (left, freshLeft);
        ASSERT_EQ (right, freshRight);
    }
}
} // namespace tessaline
