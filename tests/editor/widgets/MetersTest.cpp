/*
 * Tests the meter widgets and their helpers. formatDecibels and formatScaleLabel produce the text
 * for readings and scale marks. TolvaGRMeter maps a gain reduction to a bar fill that grows down
 * from the top. It picks its labels from the scale range and repaints on a tick only when the
 * reading changed. TolvaGateMeter and TolvaGateText poll a gate state in the same way.
 * TessalineLogo and FreezeLabel are checked only by their rendered pixels.
 */
#include "editor/widgets/Decibels.h"
#include "editor/widgets/FreezeLabel.h"
#include "editor/widgets/TessalineLogo.h"
#include "editor/widgets/TolvaGRMeter.h"
#include "editor/widgets/TolvaGateMeter.h"
#include "look/EditorPalette.h"
#include "WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

using namespace tessaline;

TEST (FormatDecibels, OneDecimalRoundedAwayFromZeroWithPlaceholderAtTheFloor)
{
    const auto inf = std::numeric_limits<float>::infinity();

    // The cases fix the rules. There is always one decimal, with an explicit sign even for -0.04
    // and 0. -12.35 and 12.35 go away from zero. Any value at or below the floor, and NaN, gives
    // the placeholder; an empty placeholder gives "-INF". -40.99 is just above -41, so it still
    // prints.
    struct Case { float value; float floor; const char* placeholder; const char* text; };
    const Case cases[] = {
        { 0.04f, -41.0f, "MAX", "+0.0" },
        { -0.04f, -41.0f, "MAX", "-0.0" },
        { 0.0f, -41.0f, "MAX", "+0.0" },
        { 3.0f, -41.0f, "MAX", "+3.0" },
        { -12.34f, -41.0f, "MAX", "-12.3" },
        { -12.35f, -41.0f, "MAX", "-12.4" },
        { 12.35f, -41.0f, "MAX", "+12.4" },
        { -40.99f, -41.0f, "MAX", "-41.0" },
        { -41.0f, -41.0f, "MAX", "MAX" },
        { -45.0f, -41.0f, "MAX", "MAX" },
        { -41.0f, -41.0f, "", "-INF" },
        { -50.0f, -61.0f, "-Inf", "-50.0" },
        { -61.0f, -61.0f, "-Inf", "-Inf" },
        { -inf, -61.0f, "-Inf", "-Inf" },
        { std::numeric_limits<float>::quiet_NaN(), -61.0f, "-Inf", "-Inf" },
        { -0.05f, -41.0f, "MAX", "-0.1" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (formatDecibels (c.value, c.floor, c.placeholder), juce::String (c.text)) << c.value;
}

TEST (FormatScaleLabel, SignedWholeNumbersWithAPaddedZero)
{
    EXPECT_EQ (formatScaleLabel (10), "+10");
    // Zero gets two leading spaces, giving it the same width as "+10". -9 gets no padding.
    EXPECT_EQ (formatScaleLabel (0), "  0");
    EXPECT_EQ (formatScaleLabel (-24), "-24");
    EXPECT_EQ (formatScaleLabel (-9), "-9");
}

TEST (TolvaGRMeter, BarFillsDownFromTheTopAsTheReductionDeepens)
{
    struct Case { float value, minDb, maxDb; int fill; };
    // The fill is the reduction as a share of the range times 250 rows: -20 of -40..0 is 125, and
    // -1 of -10..0 is 25. Values past either end clamp to 250 or 0. A fraction of a row (-0.1
    // gives 0.625) still fills 1. NaN fills nothing.
    const Case cases[] = {
        { -20.0f, -40.0f, 0.0f, 125 }, { -45.0f, -40.0f, 0.0f, 250 }, { -40.0f, -40.0f, 0.0f, 250 },
        { 0.0f, -40.0f, 0.0f, 0 },     { 3.0f, -40.0f, 0.0f, 0 },     { -0.1f, -40.0f, 0.0f, 1 },
        { -5.0f, -10.0f, 0.0f, 125 },  { -11.0f, -10.0f, 0.0f, 250 }, { -1.0f, -10.0f, 0.0f, 25 },
        { std::numeric_limits<float>::quiet_NaN(), -40.0f, 0.0f, 0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (TolvaGRMeter::barFillHeight (c.value, c.minDb, c.maxDb), c.fill) << c.value << " in " << c.minDb;
}

TEST (TolvaGRMeter, LabelSetFollowsTheScaleRangeNotTheBar)
{
    float reading = -20.0f;
    TolvaGRMeter meter ([&] { return reading; }, "LOW", "dB", -40.0f, 0.0f);
    meter.setSize (80, 290);
    // One tick reads -20 into the meter before it renders.
    meter.timerCallback();

    // A 40 dB span steps by 10. -20 gives a range up to +20, still in tens. A 10 dB span steps by
    // 2.
    EXPECT_EQ (TolvaGRMeter::scaleLabels (-40.0f), juce::Array<int> ({ -40, -30, -20, -10, 0 }));
    EXPECT_EQ (TolvaGRMeter::scaleLabels (-20.0f), juce::Array<int> ({ -20, -10, 0, 10, 20 }));
    EXPECT_EQ (TolvaGRMeter::scaleLabels (-10.0f), juce::Array<int> ({ -10, -8, -6, -4, -2, 0 }));

    // Bar box at (22, 22, 35, 250): -20 fills its top 125 rows whatever the label set.
    const juce::Colour dark (palette::darkFill);
    for (bool gateToZeroOff : { false, true })
    {
        if (gateToZeroOff)
            meter.setScaleRange (-20.0f, 20.0f);

        auto image = test::render (meter);
        // Column 39 is inside the bar box. Rows 23 to 146 are filled, row 147 is the first dark
        // one, and row 270 is near the bottom.
        EXPECT_FALSE (test::samePixel (image.getPixelAt (39, 23), dark));
        EXPECT_FALSE (test::samePixel (image.getPixelAt (39, 22 + 124), dark));
        EXPECT_TRUE (test::samePixel (image.getPixelAt (39, 22 + 125), dark));
        EXPECT_TRUE (test::samePixel (image.getPixelAt (39, 22 + 248), dark));
    }
}

TEST (TolvaGRMeter, RepaintsOnlyWhenTheReadingChanges)
{
    float reading = 0.0f;
    TolvaGRMeter meter ([&] { return reading; }, "LIM", "dB", -10.0f, 0.0f);
    meter.setSize (80, 290);
    auto& repaints = test::countRepaints (meter);

    meter.timerCallback();
    // A reading of 0 equals the value shown from the start, so no repaint.
    EXPECT_EQ (repaints.count, 0);

    reading = -3.2f;
    meter.timerCallback();
    EXPECT_EQ (repaints.count, 1);
    EXPECT_FLOAT_EQ (meter.getShownValue(), -3.2f);

    meter.timerCallback();
    EXPECT_EQ (repaints.count, 1);
}

TEST (TolvaGateMeter, LampCentresAboveTheCaptionBand)
{
    // The lamp is a 22-pixel square centred across (19 of 60). A caption moves it up: 10 rows at
    // height 60. At height 20 it starts at -6, above the top edge.
    EXPECT_EQ (TolvaGateMeter::lampBounds (60, 60, false), juce::Rectangle<int> (19, 19, 22, 22));
    EXPECT_EQ (TolvaGateMeter::lampBounds (60, 60, true), juce::Rectangle<int> (19, 9, 22, 22));
    EXPECT_EQ (TolvaGateMeter::lampBounds (60, 20, true), juce::Rectangle<int> (19, -6, 22, 22));
}

TEST (TolvaGateMeter, LightsWithTheGateAndRepaintsOnlyOnChange)
{
    int gate = 0;
    TolvaGateMeter lamp ([&] { return gate; }, {});
    lamp.setSize (60, 60);

    const juce::Colour dark (palette::darkFill);
    // Before any tick the lamp shows unlit.
    EXPECT_TRUE (test::samePixel (test::render (lamp).getPixelAt (30, 30), dark));

    auto& repaints = test::countRepaints (lamp);
    lamp.timerCallback();
    EXPECT_EQ (repaints.count, 0);

    gate = 1;
    lamp.timerCallback();
    lamp.timerCallback();
    // Two ticks with the same new state ask for one repaint.
    EXPECT_EQ (repaints.count, 1);
    EXPECT_EQ (lamp.getShownState(), 1);

    // Removing the repaint counter lets the lamp paint again, since a counting component draws
    // nothing.
    lamp.setCachedComponentImage (nullptr);
    EXPECT_FALSE (test::samePixel (test::render (lamp).getPixelAt (30, 30), dark));
}

TEST (TolvaGateText, EmptyTextDrawsNothingLitOrNot)
{
    int gate = 1;
    TolvaGateText word ([&] { return gate; }, {}, juce::Colour (palette::accent));
    word.setSize (100, 40);

    // True when any pixel of a fresh render has nonzero alpha.
    auto hasInk = [&]
    {
        auto image = test::render (word);
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() != 0)
                    return true;
        return false;
    };

    for (int state : { 0, 1 })
    {
        gate = state;
        word.timerCallback();
        // With empty text nothing is drawn in either gate state.
        EXPECT_FALSE (hasInk());
    }

    word.setText ("FREEZE");
    EXPECT_TRUE (hasInk());
}

TEST (TessalineLogo, EmbeddedArtworkParsesAndBadDataLeavesItBlank)
{
    TessalineLogo logo;
    EXPECT_TRUE (logo.hasArtwork());

    const char notAnImage[] = "<svg this is not";
    // Bytes that do not parse as artwork leave the logo with none, and it renders fully
    // transparent.
    TessalineLogo blank (notAnImage, sizeof (notAnImage));
    EXPECT_FALSE (blank.hasArtwork());
    blank.setSize (121, 135);
    EXPECT_EQ (test::render (blank).getPixelAt (60, 60).getAlpha(), 0);
}

TEST (FreezeLabel, RulesRunFromTheEdgesUpToTheText)
{
    FreezeLabel label;
    label.text = "GATE OVERRIDE";
    label.setSize (300, 20);
    auto image = test::render (label);

    // Row 10 is the middle of the 20-row label. The rule reaches column 0 at the left and column
    // 297 at the right; row 9 above it is clear.
    EXPECT_GT (image.getPixelAt (0, 10).getAlpha(), 0);
    EXPECT_GT (image.getPixelAt (297, 10).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (0, 9).getAlpha(), 0);
}
