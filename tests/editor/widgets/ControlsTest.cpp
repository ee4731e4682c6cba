/*
 * Unit tests for the shared widgets: line splitting for button text, the text button's clickable
 * box and shown colour, knob-and-label placement, the rotary knob's typed-value entry and value
 * pop-up, the freeze slider's gate-driven pointer colour, and where the label draws its text. Most
 * render off screen. The two pop-up tests open a desktop window and skip when no display is
 * present.
 */
#include "editor/widgets/TolvaFreezeSlider.h"
#include "editor/widgets/TolvaLabel.h"
#include "editor/widgets/TolvaRotarySlider.h"
#include "editor/widgets/TolvaTextButton.h"
#include "look/EditorPalette.h"
#include "WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

using namespace tessaline;

// Text splits at each space. Exactly three pieces fold the first two into one line, and any other
// count keeps one piece per line. For "a  b" the pieces are "a", "" and "b", so the first line is
// "a" + " " + "" = "a ".
TEST (SplitIntoLines, SplitsAtSpacesAndFoldsThreeWordsIntoTwoLines)
{
    struct Case { const char* text; juce::StringArray lines; };
    const Case cases[] = {
        { "Gate to Zero", { "Gate to", "Zero" } },
        { "Tight Control", { "Tight", "Control" } },
        { "Input", { "Input" } },
        { "", {} },
        { "Input ", { "Input" } },
        { " Input", { "", "Input" } },
        { "a  b", { "a ", "b" } }, // the empty piece between two spaces is the middle word
        { "One Two Three Four", { "One", "Two", "Three", "Four" } },
        { "x", { "x" } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (splitIntoLines (c.text), c.lines) << '"' << c.text << '"';
}

TEST (TolvaTextButton, OnlyTheBoxTakesClicks)
{
    TolvaTextButton button ("Off", "On", true);
    button.setSize (200, 40);
    EXPECT_EQ (button.getBoxBounds(), juce::Rectangle<int> (52, 0, 95, 40));

    struct Case { int x, y; bool hit; };
    const Case cases[] = {
        { 40, 20, false }, { 51, 20, false }, { 52, 20, true }, { 146, 20, true }, { 147, 20, false },
        { 100, 0, true }, { 100, 39, true }, { 100, 40, false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (button.hitTest (c.x, c.y), c.hit) << c.x << ", " << c.y;

    // Odd spare space rounds the box toward the top left.
    button.setSize (100, 51);
    // (100 − 95) / 2 = 2.5 gives 2, and (51 − 40) / 2 = 5.5 gives 5.
    EXPECT_EQ (button.getBoxBounds(), juce::Rectangle<int> (2, 5, 95, 40));
}

// With fitToLines, single-line texts get a box 25 high, placed at ((120 − 95) / 2, (60 − 25) / 2)
// = (12.5, 17.5), which rounds to (12, 17). "Gate to Zero" splits into two lines and keeps the
// 40-high box.
TEST (TolvaTextButton, FittedBoxFollowsTheLongestText)
{
    TolvaTextButton inputOutput ("Input", "Output", true);
    TolvaTextButton gateToZero ("Gate to Zero", "Gate to Zero", true);
    for (auto* b : { &inputOutput, &gateToZero })
    {
        b->setSize (120, 60);
        EXPECT_EQ (b->getBoxBounds().getHeight(), 40);
        b->fitToLines = true;
    }

    EXPECT_EQ (inputOutput.getBoxBounds(), juce::Rectangle<int> (12, 17, 95, 25));
    EXPECT_EQ (gateToZero.getBoxBounds().getHeight(), 40);
}

TEST (TolvaTextButton, ShownStateIsTheToggleOrWhileHeldDown)
{
    // At 95×40 the box fills the button, so pixel (5, 5) is box fill.
    auto boxColour = [] (TolvaTextButton& b) { return test::render (b).getPixelAt (5, 5); };
    const juce::Colour offFill (palette::buttonGrey);

    TolvaTextButton momentary ("Off", "On", false);
    momentary.setSize (95, 40);
    EXPECT_TRUE (test::samePixel (boxColour (momentary), offFill));
    // A held momentary button shows its on fill even though its toggle state stays off.
    momentary.setState (juce::Button::buttonDown);
    EXPECT_FALSE (test::samePixel (boxColour (momentary), offFill)); // the on fill, brightened
    EXPECT_FALSE (momentary.getToggleState());

    TolvaTextButton toggle ("Off", "On", true);
    toggle.setSize (95, 40);
    toggle.onFill = juce::Colours::green;
    toggle.setToggleState (true, juce::dontSendNotification);
    EXPECT_TRUE (test::samePixel (boxColour (toggle), juce::Colours::green));
    toggle.setState (juce::Button::buttonOver);
    EXPECT_TRUE (test::samePixel (boxColour (toggle), juce::Colours::green.brighter (0.05f)));
}

// The third constructor argument decides whether a click flips the toggle state.
TEST (TolvaTextButton, AToggleableButtonFlipsOnEachClick)
{
    TolvaTextButton toggle ("Input", "Output", true), momentary ("Hold", "Held", false);
    EXPECT_TRUE (toggle.getClickingTogglesState());
    EXPECT_FALSE (momentary.getClickingTogglesState());
    EXPECT_FALSE (momentary.isToggleable());
}

// Of a 100-high area, the knob takes the top 75 and the label the remaining 25, and the area is
// left equal to the label's bounds. For a height of 7, 7 × 3/4 = 5.25 gives 5, leaving 2.
TEST (PlaceKnob, KnobTakesTheTopThreeQuarters)
{
    juce::Component knob, label;

    juce::Rectangle<int> area (10, 20, 80, 100);
    placeKnob (area, knob, label);
    EXPECT_EQ (knob.getBounds(), juce::Rectangle<int> (10, 20, 80, 75));
    EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (10, 95, 80, 25));
    EXPECT_EQ (area, label.getBounds());

    juce::Rectangle<int> odd (0, 0, 50, 7);
    placeKnob (odd, knob, label);
    EXPECT_EQ (knob.getHeight(), 5);
    EXPECT_EQ (label.getHeight(), 2);
}

namespace
{
// The range -20…10 in steps of 0.5 lets the cases below show limiting and snapping. enter types
// into the value editor and applies it the way the pop-up does.
struct KnobFixture : public ::testing::Test
{
    void SetUp() override
    {
        knob.setRange (-20.0, 10.0, 0.5);
        knob.setValue (3.0);
    }

    double enter (const juce::String& text)
    {
        knob.getValueEditor().setText (text, false);
        knob.applyEnteredValue();
        return knob.getValue();
    }

    TolvaRotarySlider knob;
};
} // namespace

// Only a number at the very start counts, so "dB -3" reads as 0. "-12.7" snaps to the nearest
// step, -12.5, while 250 and -99 are limited to 10 and -20.
TEST_F (KnobFixture, EnteredTextTakesTheNumberAtItsStartLimitedAndSnapped)
{
    struct Case { const char* text; double value; };
    const Case cases[] = {
        { "-12.5", -12.5 }, { "-12.5 dB", -12.5 }, { "  4", 4.0 }, { "-12.7", -12.5 },
        { "abc", 0.0 },     { "", 0.0 },           { "dB -3", 0.0 }, { "250", 10.0 }, { "-99", -20.0 },
    };

    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (enter (c.text), c.value) << '"' << c.text << '"';

    // Letters alone give the legal value nearest to 0.
    knob.setRange (5.0, 50.0, 1.0);
    EXPECT_DOUBLE_EQ (enter ("none"), 5.0);
}

TEST_F (KnobFixture, EnteringAValueGivesUpTheFieldsFocusPermission)
{
    knob.getValueEditor().setWantsKeyboardFocus (true);
    enter ("1");
    EXPECT_FALSE (knob.getValueEditor().getWantsKeyboardFocus());
}

// The callback is made while the knob exists. Result 0 applies the typed text, and after the knob
// is destroyed the callback is called again.
TEST (TolvaRotarySlider, PopUpClosingAfterTheKnobHasGoneDoesNothing)
{
    auto knob = std::make_unique<TolvaRotarySlider>();
    auto callback = knob->makeValueMenuCallback();

    knob->getValueEditor().setText ("7", false);
    callback (0);
    EXPECT_DOUBLE_EQ (knob->getValue(), 7.0);

    knob.reset();
    callback (1); // must not touch the destroyed knob
}

// The value pop-up goes on the desktop: these need a display (run them on a virtual one).
TEST (TolvaRotarySliderOnDesktop, DoubleClickOpensTheFieldAndReturnAppliesIt)
{
    // Without a display the pop-up cannot open, so the test is skipped.
    if (! test::haveDisplay())
        GTEST_SKIP() << "no X display";

    juce::Component window;
    window.setSize (300, 300);
    window.addToDesktop (0);
    window.setVisible (true);

    TolvaRotarySlider knob;
    knob.setRange (-20.0, 10.0, 0.5);
    knob.setValue (-16.0);
    knob.setBounds (0, 0, 100, 100);
    window.addAndMakeVisible (knob);

    // A click count of 2 makes this a double click. The field opens showing the current value as
    // "-16", with no decimal places.
    knob.mouseDoubleClick (test::mouseEventOn (knob, 50.0f, 50.0f, 2));
    test::deliverMessages();
    EXPECT_EQ (knob.getValueEditor().getText(), "-16");
    EXPECT_TRUE (knob.getValueEditor().isShowing());
    EXPECT_TRUE (knob.getValueEditor().getWantsKeyboardFocus());

    knob.getValueEditor().setText ("-12.7 dB", false);
    // Return applies the text the same way as enter does: "-12.7 dB" becomes -12.5. It also hides
    // the field and takes back its focus permission.
    knob.textEditorReturnKeyPressed (knob.getValueEditor());
    test::deliverMessages();
    EXPECT_DOUBLE_EQ (knob.getValue(), -12.5);
    EXPECT_FALSE (knob.getValueEditor().isShowing());
    EXPECT_FALSE (knob.getValueEditor().getWantsKeyboardFocus());

    window.removeFromDesktop();
}

TEST (TolvaRotarySliderOnDesktop, ClosingTheKnobWithItsPopUpOpenIsHarmless)
{
    if (! test::haveDisplay())
        GTEST_SKIP() << "no X display";

    juce::Component window;
    window.setSize (300, 300);
    window.addToDesktop (0);
    window.setVisible (true);

    auto knob = std::make_unique<TolvaRotarySlider>();
    knob->setBounds (0, 0, 100, 100);
    window.addAndMakeVisible (*knob);

    knob->mouseDoubleClick (test::mouseEventOn (*knob, 50.0f, 50.0f, 2));
    test::deliverMessages();
    ASSERT_TRUE (knob->getValueEditor().isShowing());

    // The knob is destroyed while its pop-up is still open; once the queued messages run, no modal
    // component may remain.
    knob.reset();
    test::deliverMessages(); // the pop-up's closing callback arrives after the knob has gone
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);

    window.removeFromDesktop();
}

TEST (TolvaRotarySlider, StyleAndSuffix)
{
    TolvaRotarySlider knob;
    EXPECT_EQ (knob.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
    EXPECT_EQ (knob.getTextBoxPosition(), juce::Slider::NoTextBox);
    EXPECT_EQ (knob.findColour (juce::Slider::thumbColourId), juce::Colour (palette::accent));
    EXPECT_TRUE (knob.getWantsKeyboardFocus());
    EXPECT_FALSE (knob.getValueEditor().getWantsKeyboardFocus());

    // A 0.1 step shows one decimal place, so -16 reads "-16.0" followed by the suffix that
    // applyKnobStyle adds.
    knob.setRange (-30.0, 0.0, 0.1);
    knob.setValue (-16.0);
    applyKnobStyle (knob, " LUFS");
    EXPECT_EQ (knob.getTextFromValue (knob.getValue()), "-16.0 LUFS");
}

TEST (TolvaFreezeSlider, PointerColourFollowsTheGateAndRepaintsOnlyOnChange)
{
    int gate = 0;
    // The slider reads the gate through this lambda, so changing gate here is what each timer tick
    // will see.
    TolvaFreezeSlider slider ([&] { return gate; });
    slider.setSize (18, 346);

    EXPECT_EQ (slider.getSliderStyle(), juce::Slider::LinearVertical);
    EXPECT_EQ (slider.getMinimum(), -60.0);
    EXPECT_EQ (slider.getMaximum(), 0.0);
    EXPECT_EQ (slider.findColour (juce::Slider::thumbColourId), juce::Colour (palette::freezeOff));

    auto& repaints = test::countRepaints (slider);

    // An unchanged gate must neither repaint nor change the colour.
    slider.timerCallback();
    EXPECT_EQ (repaints.count, 0);

    gate = 3;
    slider.timerCallback();
    EXPECT_EQ (slider.findColour (juce::Slider::thumbColourId), juce::Colour (palette::accent));
    EXPECT_GE (repaints.count, 1);

    // A second tick with the same gate value must add no repaint.
    const auto afterChange = repaints.count;
    slider.timerCallback();
    EXPECT_EQ (repaints.count, afterChange);

    gate = 0;
    slider.timerCallback();
    EXPECT_EQ (slider.findColour (juce::Slider::thumbColourId), juce::Colour (palette::freezeOff));
}

// Construction reads the gate at once, so the pointer colour is right before the first tick.
TEST (TolvaFreezeSlider, ConstructionReadsTheGateAtOnce)
{
    TolvaFreezeSlider frozen ([] { return 1; });
    EXPECT_EQ (frozen.findColour (juce::Slider::thumbColourId), juce::Colour (palette::accent));
    EXPECT_EQ (frozen.getShownGateState(), 1);
}

// A single line draws only in rows 0…19 of a 40-high label. The label stays fully transparent
// until a colour is set.
TEST (TolvaLabel, OneLineSitsInTheUpperHalf)
{
    TolvaLabel label ("Drive");
    label.colour = juce::Colour (palette::textGrey);
    label.setSize (100, 40);

    auto image = test::render (label);
    auto inkInRows = [&] (int top, int bottom)
    {
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < 100; ++x)
                if (image.getPixelAt (x, y).getAlpha() != 0)
                    return true;
        return false;
    };

    EXPECT_TRUE (inkInRows (0, 20));
    EXPECT_FALSE (inkInRows (20, 40));

    TolvaLabel invisible ("Drive"); // transparent until the page colours it
    invisible.setSize (100, 40);
    auto blank = test::render (invisible);
    EXPECT_EQ (blank.getPixelAt (50, 10).getAlpha(), 0);
}
