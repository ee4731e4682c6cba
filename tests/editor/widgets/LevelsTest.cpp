/*
 * Tests the stereo level meter and the panel built around it. SingleChannelPaint picks a colour
 * for its held line and moves the line up to the peak while it paints. TolvaLevelsMeter reads four
 * level sources on each poll tick, repaints both bars only when a reading changed, and drops the
 * held marks to -61 on a hold-reset tick. TolvaLevels lays the meter beside a freeze-threshold
 * slider with an input/output switch below. Panel index 0 follows levelsToggleA and index 1
 * follows levelsToggleB; each reads its property when built and again on syncFromState.
 */
#include "core/TessalineK7vAudioProcessor.h"
#include "editor/widgets/TolvaLevels.h"
#include "look/EditorPalette.h"
#include "state/ParameterTables.h"
#include "WidgetTestSupport.h"

#include <gtest/gtest.h>

using namespace tessaline;

TEST (SingleChannelPaint, HeldLineColourByLevel)
{
    // The cases fix the colour bands: above 0 is red, -1 through 0 inclusive is amber, and below
    // -1 (-1.01 and the -61 floor) is grey.
    struct Case { float held; std::uint32_t colour; };
    const Case cases[] = {
        { -0.5f, palette::amber }, { 0.1f, palette::red },       { -1.0f, palette::amber },
        { -1.01f, palette::textGrey }, { 0.0f, palette::amber }, { -61.0f, palette::textGrey },
        { 10.0f, palette::red },
    };

    for (const auto& c : cases)
        EXPECT_EQ (SingleChannelPaint::heldColour (c.held), juce::Colour (c.colour)) << c.held;
}

TEST (SingleChannelPaint, HeldMarkRisesWhilePaintingAndSitsWhereTheScaleSays)
{
    // The bar's scale runs from -60 to +10.
    SingleChannelPaint bar (-60.0f, 10.0f);
    bar.setSize (35, 315);

    // Inner height 313: the held line row for a level v is (v + 60) * -312 / 70 + 313.
    bar.peak = -0.5f;
    auto image = test::render (bar);
    EXPECT_FLOAT_EQ (bar.held, -0.5f);
    // Worked row: (59.5 * -312) / 70 + 313 = 313 - 265.2 = 47.8, truncated to 47, at column 17 in
    // the middle of the 35-wide bar.
    const auto row = (int) ((-0.5f + 60.0f) * (1.0f - 313.0f) / 70.0f + 313.0f);
    EXPECT_TRUE (test::samePixel (image.getPixelAt (17, row), juce::Colour (palette::amber)));

    // A lower peak keeps the mark until it is dropped.
    bar.peak = -20.0f;
    // The paint that follows keeps the higher held value, so -0.5 stays.
    test::render (bar);
    EXPECT_FLOAT_EQ (bar.held, -0.5f);

    // Silence before preparing: no bars, and the mark sinks under the bottom frame.
    SingleChannelPaint silent (-60.0f, 10.0f);
    silent.setSize (35, 315);
    auto quiet = test::render (silent);
    // Row 313 is the last inner row and row 314 is the bottom frame, so the mark of a fresh bar
    // draws nowhere inside.
    EXPECT_TRUE (test::samePixel (quiet.getPixelAt (17, 313), juce::Colour (palette::darkFill)));
    EXPECT_TRUE (test::samePixel (quiet.getPixelAt (17, 314), juce::Colour (palette::frameGrey)));

    // Above the top of the scale: the bar is full and the mark clamps to the top row.
    silent.peak = 15.0f;
    auto loud = test::render (silent);
    // A peak of 15 is above the +10 top, so the fill reaches row 1 and shows red, which is the
    // colour for levels over 0.
    EXPECT_TRUE (test::samePixel (loud.getPixelAt (17, 1), juce::Colour (palette::red)));
}

TEST (TolvaLevelsMeter, RepaintsBarsOnlyOnChangeAndDropsHeldMarksOnceASecond)
{
    // All four sources start at the -61 floor, which matches what the bars hold before any
    // reading, so the first poll sees no change.
    float peakL = -61.0f, peakR = -61.0f, rmsL = -61.0f, rmsR = -61.0f;
    // The lambdas capture by reference, so changing a variable between ticks changes what the next
    // poll reads.
    TolvaLevelsMeter meter ([&] { return peakL; }, [&] { return peakR; }, [&] { return rmsL; }, [&] { return rmsR; });
    meter.setSize (105, 346);
    // The two 35-wide bars sit side by side, 22 rows down. They end at row 337 of 346 and leave 35
    // columns free on the right.
    EXPECT_EQ (meter.left.getBounds(), juce::Rectangle<int> (0, 22, 35, 315));
    EXPECT_EQ (meter.right.getBounds(), juce::Rectangle<int> (35, 22, 35, 315));

    auto& leftRepaints = test::countRepaints (meter.left);
    auto& rightRepaints = test::countRepaints (meter.right);

    meter.timerCallback (TolvaLevelsMeter::pollTimer);
    EXPECT_EQ (leftRepaints.count, 0);

    // A change in any one source repaints both bars, as the left count shows.
    rmsR = -20.0f; // the last of the four to be compared
    meter.timerCallback (TolvaLevelsMeter::pollTimer);
    EXPECT_EQ (leftRepaints.count, 1);
    EXPECT_EQ (rightRepaints.count, 1);
    EXPECT_FLOAT_EQ (meter.right.rms, -20.0f);

    meter.timerCallback (TolvaLevelsMeter::pollTimer);
    EXPECT_EQ (leftRepaints.count, 1);

    meter.left.held = -3.0f;
    meter.right.held = 2.0f;
    // The hold-reset tick lowers both held marks to -61 but asks for no repaint.
    meter.timerCallback (TolvaLevelsMeter::holdResetTimer);
    EXPECT_FLOAT_EQ (meter.left.held, -61.0f);
    EXPECT_FLOAT_EQ (meter.right.held, -61.0f);
    EXPECT_EQ (leftRepaints.count, 1);
}

namespace
{
// Each test gets a fresh processor, so state properties set in one test do not carry over to
// another.
struct LevelsFixture : public ::testing::Test
{
    TessalineK7vAudioProcessor processor;
};
} // namespace

TEST_F (LevelsFixture, LayoutPutsTheMeterRightThePointerBesideItAndTheSwitchBelow)
{
    TolvaLevels levels (processor, 0);
    levels.setSize (140, 400);

    // The meter takes the right 105 columns. The 18-wide slider sits just left of it at the same
    // height. The switch fills the 47 rows from 353 (7 + 346) to the bottom.
    EXPECT_EQ (levels.getMeter().getBounds(), juce::Rectangle<int> (35, 7, 105, 346));
    EXPECT_EQ (levels.getFreezeSlider().getBounds(), juce::Rectangle<int> (17, 7, 18, 346));
    EXPECT_EQ (levels.getIoButton().getBounds(), juce::Rectangle<int> (0, 353, 140, 47));
    EXPECT_EQ (levels.getIoButton().getTitle(), "Input Output Meter Toggle");
    EXPECT_EQ (levels.getIoButton().getBoxBounds().getHeight(), 25);
}

TEST_F (LevelsFixture, EachPanelFollowsItsOwnStateProperty)
{
    // Set before either panel exists, so panel 1 picks it up at construction while panel 0 keeps
    // its default.
    processor.apvts.state.setProperty (stateIds::levelsToggleB, true, nullptr);

    TolvaLevels processing (processor, 0), loudness (processor, 1);

    EXPECT_FALSE (processing.getIoButton().getToggleState());
    EXPECT_TRUE (processing.getFreezeSlider().isVisible());
    EXPECT_TRUE (loudness.getIoButton().getToggleState());
    EXPECT_FALSE (loudness.getFreezeSlider().isVisible());

    // A replaced state is read again on request.
    processor.apvts.state.setProperty (stateIds::levelsToggleA, true, nullptr);
    // With the property removed, panel 1 reads false when it syncs.
    processor.apvts.state.removeProperty (stateIds::levelsToggleB, nullptr);
    processing.syncFromState();
    loudness.syncFromState();
    EXPECT_TRUE (processing.getIoButton().getToggleState());
    EXPECT_FALSE (loudness.getIoButton().getToggleState());
    EXPECT_TRUE (loudness.getFreezeSlider().isVisible());
}

TEST_F (LevelsFixture, ClickingTheSwitchMetersTheOutputAndHidesThePointer)
{
    TolvaLevels levels (processor, 0);
    levels.setSize (140, 400);

    // Snapshot of the other panel's property, to show that clicking panel 0's switch leaves it
    // alone.
    const auto otherPanel = processor.apvts.state.getProperty (stateIds::levelsToggleB);

    // A synchronous notification runs the click handler before the expectations below.
    levels.getIoButton().setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE ((bool) processor.apvts.state.getProperty (stateIds::levelsToggleA));
    EXPECT_EQ (processor.apvts.state.getProperty (stateIds::levelsToggleB), otherPanel);
    EXPECT_FALSE (levels.getFreezeSlider().isVisible());

    levels.getIoButton().setToggleState (false, juce::sendNotificationSync);
    EXPECT_FALSE ((bool) processor.apvts.state.getProperty (stateIds::levelsToggleA));
    EXPECT_TRUE (levels.getFreezeSlider().isVisible());
}

TEST_F (LevelsFixture, FreezePointerForMinus30PointsAtTheMinus30Tick)
{
    TolvaLevels levels (processor, 0);
    levels.setSize (140, 400);

    auto* threshold = processor.apvts.getParameter ("Freeze Gate Threshold");
    // The parameter is set through its normalised value, and the slider already shows -30 on the
    // next line.
    threshold->setValueNotifyingHost (threshold->convertTo0to1 (-30.0f));
    EXPECT_DOUBLE_EQ (levels.getFreezeSlider().getValue(), -30.0);

    auto image = test::render (levels.getFreezeSlider());
    // Row 202 is the centre that TolvaLookAndFeel::linearPointerCentre gives for position 173 of
    // 346. Rows 12 above and below it stay clear.
    EXPECT_GT (image.getPixelAt (3, 202).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (3, 190).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (3, 214).getAlpha(), 0);
}

TEST_F (LevelsFixture, SourcesReadTheProcessorsUnpreparedLevels)
{
    TolvaLevels levels (processor, 0);
    // An unprepared processor reports the -61 floor for its levels and gate state 0.
    levels.getMeter().timerCallback (TolvaLevelsMeter::pollTimer);
    EXPECT_FLOAT_EQ (levels.getMeter().left.peak, -61.0f);
    EXPECT_FLOAT_EQ (levels.getMeter().right.rms, -61.0f);
    EXPECT_EQ (levels.getFreezeSlider().getShownGateState(), 0);
}
