/*
 * Tests drawing and layout decisions of TolvaLookAndFeel. These are the freeze pointer position,
 * linear slider bounds, popup menu item size, the tick box lamp and the rotary knob arc. Tests
 * that attach it to a component set the look and feel back to nullptr before finishing.
 */
#include "editor/TolvaLookAndFeel.h"
#include "look/EditorPalette.h"
#include "WidgetTestSupport.h"

#include <gtest/gtest.h>

using namespace tessaline;

TEST (TolvaLookAndFeel, FreezePointerMapsTheSliderHeightOntoTheMeterScale)
{
    struct Case { float sliderPos; int height; float centre; };
    // The pointer centre runs from 67 at position 0 to 337 at the full height, whatever the
    // height. It is 67 + pos / height * 270, so 173 of 346 gives 202.
    const Case cases[] = {
        { 0.0f, 346, 67.0f }, { 346.0f, 346, 337.0f }, { 173.0f, 346, 202.0f },
        { 0.0f, 100, 67.0f }, { 100.0f, 100, 337.0f },
    };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (TolvaLookAndFeel::linearPointerCentre (c.sliderPos, c.height), c.centre)
            << c.sliderPos << " of " << c.height;
}

TEST (TolvaLookAndFeel, LinearSlidersGetNoThumbIndent)
{
    TolvaLookAndFeel look;
    juce::Slider slider (juce::Slider::LinearVertical, juce::Slider::NoTextBox);
    slider.setLookAndFeel (&look);
    slider.setBounds (0, 0, 18, 346);

    // With no text box the slider fills all 18 by 346, with no inset for a thumb.
    EXPECT_EQ (look.getSliderLayout (slider).sliderBounds, juce::Rectangle<int> (0, 0, 18, 346));

    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 40, 20);
    // A text box below takes its 20 rows from the bottom, leaving the track 326 tall.
    EXPECT_EQ (look.getSliderLayout (slider).sliderBounds, juce::Rectangle<int> (0, 0, 18, 326));
    EXPECT_EQ (look.getSliderLayout (slider).textBoxBounds, juce::Rectangle<int> (0, 326, 18, 20));

    slider.setLookAndFeel (nullptr);
}

TEST (TolvaLookAndFeel, EveryStandardMenuItemIsTheSameSize)
{
    TolvaLookAndFeel look;
    for (bool separator : { false, true })
    {
        int w = 0, h = 0;
        // The item is 150 by 25 for long text and for a separator alike; the standard height of 30
        // passed in does not change it.
        look.getIdealPopupMenuItemSize ("A rather long menu entry text", separator, 30, w, h);
        EXPECT_EQ (w, 150);
        EXPECT_EQ (h, 25);
    }
}

TEST (TolvaLookAndFeel, TickBoxIsALampLitInTheAccentWhenTicked)
{
    TolvaLookAndFeel look;
    juce::ToggleButton toggle;
    toggle.setLookAndFeel (&look);

    auto centreOf = [&] (bool ticked)
    {
        juce::Image image (juce::Image::ARGB, 40, 40, true);
        juce::Graphics g (image);
        look.drawTickBox (g, toggle, 0.0f, 0.0f, 40.0f, 40.0f, ticked, true, false, false);
        return image.getPixelAt (20, 20);
    };

    // The accent is drawn over the half-transparent white of the unticked lamp.
    EXPECT_EQ (centreOf (false).getAlpha(), 0x80);
    EXPECT_GT (centreOf (true).getAlpha(), 0xf0);
    EXPECT_GT (centreOf (true).getBlue(), centreOf (true).getRed());

    toggle.setLookAndFeel (nullptr);
}

TEST (TolvaLookAndFeel, DisabledKnobHasNoValueArc)
{
    TolvaLookAndFeel look;
    juce::Slider knob (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    knob.setLookAndFeel (&look);
    knob.setRange (0.0, 1.0);
    knob.setValue (1.0);
    knob.setBounds (0, 0, 106, 106);

    // Straight above the centre the arc (radius 50 - 4 = 46 from (53, 53)) is the value arc when enabled.
    auto arcPixel = [&]
    {
        auto image = test::render (knob);
        return image.getPixelAt (53, 7);
    };

    const auto outline = knob.findColour (juce::Slider::rotarySliderOutlineColourId);
    const auto fill = knob.findColour (juce::Slider::rotarySliderFillColourId);

    EXPECT_TRUE (test::samePixel (arcPixel(), fill));
    knob.setEnabled (false);
    // Disabled, the same pixel shows the outline colour, so no value arc is drawn.
    EXPECT_TRUE (test::samePixel (arcPixel(), outline));

    knob.setLookAndFeel (nullptr);
}
