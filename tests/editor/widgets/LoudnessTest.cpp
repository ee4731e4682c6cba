/*
 * Tests the loudness widgets. loudnessColour picks grey, amber or red from a reading, a target,
 * whether the display holds, an over-target count and a threshold. TolvaLoudnessMeter polls a
 * reading lambda on each poll tick and feeds a bar and a value box. In hold mode the box shows the
 * maximum since the last hold-reset tick, and each tick held above the target raises an over
 * count; the box turns red once the count reaches 750. TolvaLUFSReading holds the maximum between
 * reset ticks and shows it as text after its caption.
 */
#include "core/TessalineK7vAudioProcessor.h"
#include "editor/widgets/TolvaLoudness.h"
#include "look/EditorPalette.h"
#include "WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

using namespace tessaline;

namespace
{
const juce::Colour grey (palette::textGrey), amber (palette::amber), red (palette::red);
// Used as a reading of total silence, below every range in these tests.
constexpr float minusInfinity = -std::numeric_limits<float>::infinity();
} // namespace

TEST (LoudnessColour, AgainstTheTargetWithTheOverCount)
{
    struct Case { float value; bool holding; int overCount; juce::Colour colour; };
    // With target -16 and threshold 750: not holding, values below -17 are grey, -17 through -16
    // are amber, and values above -16 are red whatever the count. Holding, red needs both more
    // than 0.2 LU over (-15.8 is still amber) and a count of at least 750; 749 stays amber.
    const Case cases[] = {
        // Not holding: amber from 1 LU below the target up to the target, red above it.
        { -17.0f, false, 0, amber }, { -17.1f, false, 0, grey }, { -16.0f, false, 0, amber },
        { -15.9f, false, 0, red },   { -15.9f, false, 750, red },
        // Holding: red only 0.2 LU over the target and once the count reached the threshold.
        { -17.1f, true, 750, grey }, { -17.0f, true, 0, amber },  { -15.9f, true, 750, amber },
        { -15.8f, true, 750, amber }, { -15.5f, true, 749, amber }, { -15.5f, true, 750, red },
        { -15.5f, true, 9999, red },  { 0.0f, true, 0, amber },
    };

    for (const auto& c : cases)
        EXPECT_EQ (loudnessColour (c.value, -16.0f, c.holding, c.overCount, 750), c.colour)
            << c.value << (c.holding ? " holding, count " : " not holding, count ") << c.overCount;

    // A new target moves the thresholds with it.
    EXPECT_EQ (loudnessColour (-24.0f, -23.0f, false, 0, 750), amber);
    // -24.1 is more than 1 LU under the -23 target, so it is grey.
    EXPECT_EQ (loudnessColour (-24.1f, -23.0f, false, 0, 750), grey);
    EXPECT_EQ (loudnessColour (-22.8f, -23.0f, true, 750, 750), amber);
    // -22.8 sits exactly 0.2 LU over -23 and stays amber; -22.7 is over that margin.
    EXPECT_EQ (loudnessColour (-22.7f, -23.0f, true, 750, 750), red);
}

namespace
{
struct LoudnessMeterFixture : public ::testing::Test
{
    TolvaLoudnessMeter& makeMeter (bool hold)
    {
        // Replaces any earlier meter; its scale runs from -40 to 0. The lambda reads the fixture's
        // `reading` on every poll.
        meter = std::make_unique<TolvaLoudnessMeter> (processor, [this] { return reading; }, "Short Term",
                                                      -40.0f, 0.0f, hold);
        meter->setSize (90, 320);
        return *meter;
    }

    // Only poll ticks: with no hold-reset tick, a held maximum persists across the whole run.
    void ticks (int count)
    {
        for (int i = 0; i < count; ++i)
            meter->timerCallback (TolvaLoudnessMeter::pollTimer);
    }

    TessalineK7vAudioProcessor processor;
    // Starts below the -40 floor of the meter's range.
    float reading = -60.0f;
    std::unique_ptr<TolvaLoudnessMeter> meter;
};
} // namespace

TEST_F (LoudnessMeterFixture, SteadyLoudnessJustOverTheTargetTurnsRedAfterFifteenSeconds)
{
    auto& m = makeMeter (true);
    auto& box = m.getValueBox();

    reading = -15.5f;
    // -15.5 is 0.5 LU over -16. After 749 held ticks it is still amber, and the 750th tick brings
    // the count to the threshold and turns it red.
    ticks (749);
    EXPECT_EQ (box.getText(), "-15.5");
    EXPECT_EQ (box.getTextColour(), amber);
    ticks (1);
    EXPECT_EQ (box.overCount, 750);
    EXPECT_EQ (box.getTextColour(), red);

    // A tick whose held maximum is at the target starts the count again.
    reading = -16.0f;
    // The hold is reset first so the held maximum falls to -16. A tick held at the target then
    // clears the count in both the box and the bar.
    m.timerCallback (TolvaLoudnessMeter::holdResetTimer);
    ticks (1);
    EXPECT_EQ (box.overCount, 0);
    EXPECT_EQ (m.getBar().overCount, 0);
    EXPECT_EQ (box.getTextColour(), amber);

    reading = -15.9f; // within 0.2 LU: amber however long it lasts
    ticks (2000);
    EXPECT_EQ (box.getTextColour(), amber);
}

TEST_F (LoudnessMeterFixture, TargetChangeMovesTheColoursAndRestartsTheCount)
{
    auto& m = makeMeter (true);
    reading = -15.0f;
    // 800 ticks pass the 750 threshold, so the box is red before the target changes.
    ticks (800);
    EXPECT_EQ (m.getValueBox().getTextColour(), red);

    // Changing the target clears the over count and passes the new target to the bar.
    m.setTarget (-23.0f);
    EXPECT_EQ (m.getValueBox().overCount, 0);
    EXPECT_EQ (m.getBar().target, -23.0f);

    reading = -23.5f;
    ticks (1);
    // One tick later the box shows -23.5, not the -15 held before the change. -23.5 is within 1 LU
    // under -23, so it is amber.
    EXPECT_EQ (m.getValueBox().getText(), "-23.5");
    EXPECT_EQ (m.getValueBox().getTextColour(), amber);
}

TEST_F (LoudnessMeterFixture, NonHoldingBoxShowsTheReadingOfTheMoment)
{
    auto& m = makeMeter (false);
    reading = -10.0f;
    ticks (1);
    reading = -17.06f;
    ticks (1);
    // -17.06 shows as -17.1 because the box formats to one decimal.
    EXPECT_EQ (m.getValueBox().getText(), "-17.1"); // the bar's held line keeps -10, the box does not
    EXPECT_FLOAT_EQ (m.getBar().held, -10.0f);
    EXPECT_EQ (m.getValueBox().overCount, 0);
}

TEST_F (LoudnessMeterFixture, BelowTheRangeTheBarIsEmptyAndTheBoxShowsMinusInf)
{
    auto& m = makeMeter (true);
    // The bar is 35 by 250, placed 27 columns in and 22 rows down. The value box takes the bottom
    // 27 rows (293 to 320).
    EXPECT_EQ (m.getBar().getBounds(), juce::Rectangle<int> (27, 22, 35, 250));
    EXPECT_EQ (m.getValueBox().getBounds(), juce::Rectangle<int> (27, 293, 35, 27));

    for (float quiet : { -45.0f, minusInfinity })
    {
        reading = quiet;
        // Resetting the hold before the tick makes the held value follow the quiet reading instead
        // of an earlier, louder one.
        m.timerCallback (TolvaLoudnessMeter::holdResetTimer);
        ticks (1);
        EXPECT_EQ (m.getValueBox().getText(), "-Inf") << quiet;

        // Dark inside: no bar, and no held line (the held value -41 is below the range).
        auto image = test::render (m.getBar());
        // Every eighth inner row from 1 to 248 is sampled down the bar's middle column.
        for (int y = 1; y < 249; y += 8)
            EXPECT_TRUE (test::samePixel (image.getPixelAt (17, y), juce::Colour (palette::darkFill))) << y;
    }
}

TEST_F (LoudnessMeterFixture, RepaintsOnlyWhenTheReadingOrTheHeldMaximumChanges)
{
    auto& m = makeMeter (true);
    auto& barRepaints = test::countRepaints (m.getBar());
    auto& boxRepaints = test::countRepaints (m.getValueBox());

    reading = -20.0f;
    ticks (1);
    // The first change from the starting -60 repaints both parts once.
    EXPECT_EQ (barRepaints.count, 1);
    EXPECT_EQ (boxRepaints.count, 1);

    // Five more ticks at -20 change nothing and ask for no repaint.
    ticks (5);
    EXPECT_EQ (barRepaints.count, 1);

    reading = -25.0f; // the held maximum stays, the reading moves
    ticks (1);
    // The held maximum stays at -20, but the lower reading alone repaints both the bar and the
    // box.
    EXPECT_EQ (barRepaints.count, 2);
    EXPECT_EQ (boxRepaints.count, 2);
}

TEST_F (LoudnessMeterFixture, ClickingTheValueBoxChangesNothing)
{
    auto& m = makeMeter (true);
    reading = -18.0f;
    ticks (1);
    auto& box = m.getValueBox();
    const auto text = box.getText();
    const auto colour = box.getTextColour();

    // A mouse event built without a window, at (10, 10) inside the box.
    const auto click = test::mouseEventOn (box, 10.0f, 10.0f);

    box.mouseDown (click);
    // Pressing sets only the `pressed` flag; releasing clears it, and the text and colour stay as
    // they were.
    EXPECT_TRUE (box.pressed);
    box.mouseUp (click);
    EXPECT_FALSE (box.pressed);
    EXPECT_EQ (box.getText(), text);
    EXPECT_EQ (box.getTextColour(), colour);
}

TEST (TolvaLUFSReading, ShowsTheReadingOfTheMomentWithItsCaption)
{
    float reading = -50.0f;
    // The caption, two spaces, the value and " LUFS" form the text. The scale runs from -60 to 0.
    TolvaLUFSReading readout ([&] { return reading; }, "Integrated", -60.0f, 0.0f);

    EXPECT_EQ (readout.getText(), "Integrated  +0.0 LUFS"); // before the first display tick

    struct Case { float reading; const char* text; };
    // -61 and below, including -inf, show -Inf. -60.9 still shows a number although it is under
    // the -60 bottom of the scale.
    const Case cases[] = {
        { -50.0f, "Integrated  -50.0 LUFS" }, { -61.0f, "Integrated  -Inf LUFS" },
        { -60.9f, "Integrated  -60.9 LUFS" }, { -80.0f, "Integrated  -Inf LUFS" },
        { minusInfinity, "Integrated  -Inf LUFS" }, { -14.04f, "Integrated  -14.0 LUFS" },
    };

    for (const auto& c : cases)
    {
        reading = c.reading;
        // Reset before display, so each case replaces the previous maximum instead of being held
        // under it.
        readout.timerCallback (TolvaLUFSReading::resetTimer);
        readout.timerCallback (TolvaLUFSReading::displayTimer);
        EXPECT_EQ (readout.getText(), juce::String (c.text)) << c.reading;
    }
}

TEST (TolvaLUFSReading, HoldsTheMaximumBetweenResetsAndRepaintsOnlyOnChange)
{
    float reading = -20.0f;
    TolvaLUFSReading readout ([&] { return reading; }, "Momentary", -60.0f, 0.0f);
    readout.setSize (200, 20);
    auto& repaints = test::countRepaints (readout);

    readout.timerCallback (TolvaLUFSReading::displayTimer);
    // The first display tick changes the text from its +0.0 start, which is one repaint; the same
    // reading again asks for none.
    EXPECT_EQ (repaints.count, 1);
    readout.timerCallback (TolvaLUFSReading::displayTimer);
    EXPECT_EQ (repaints.count, 1);

    reading = -30.0f; // lower, but the maximum since the last reset is still -20
    readout.timerCallback (TolvaLUFSReading::displayTimer);
    EXPECT_EQ (readout.getText(), "Momentary  -20.0 LUFS");
    EXPECT_EQ (repaints.count, 1);

    // After the reset the held maximum falls to the current -30, which changes the text and
    // repaints.
    readout.timerCallback (TolvaLUFSReading::resetTimer);
    readout.timerCallback (TolvaLUFSReading::displayTimer);
    EXPECT_EQ (readout.getText(), "Momentary  -30.0 LUFS");
    EXPECT_EQ (repaints.count, 2);
}
