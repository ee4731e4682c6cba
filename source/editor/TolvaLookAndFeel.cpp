/*
 * Draws the editor's controls on top of JUCE's dark LookAndFeel_V4 scheme, replacing how buttons,
 * tick boxes, alert windows, popup menus, combo boxes, sliders and tab buttons are painted. It
 * keeps no state: each override works only from its arguments, the component's own colours and the
 * palette constants, and each font getter here returns the shared editor typeface at a fixed
 * height through editorFont. drawLinearSlider, linearPointerCentre and getSliderLayout depend on
 * each other: the layout leaves linear sliders without a thumb indent, so sliderPos covers the
 * whole slider height, and the pointer maps that height onto a fixed 67 to 337 pixel band.
 * drawAlertBox tests for AboutAlertWindow and draws that window's title as three coloured words in
 * place of its message.
 */
#include "editor/TolvaLookAndFeel.h"

#include "look/EditorFont.h"
#include "look/EditorPalette.h"

#include <algorithm>
#include <cmath>

namespace tessaline
{
namespace
{
// Only the height varies; every font this look hands out or sets comes from the one embedded
// typeface.
juce::Font editorFont (float height)
{
    return getEditorFont().withHeight (height);
}

// Rounds the measured width up, for example 57.2 to 58, so each word's box is at least as wide as
// its text and drawFittedText has no cause to squash or elide it.
int roundedUpWidth (const juce::Font& font, const juce::String& text)
{
    return (int) std::ceil (font.getStringWidthFloat (text));
}
} // namespace

// The dark scheme supplies the colours of every part this class does not draw itself.
TolvaLookAndFeel::TolvaLookAndFeel()
    : juce::LookAndFeel_V4 (juce::LookAndFeel_V4::getDarkColourScheme())
{
}

//==============================================================================
void TolvaLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                             bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // The passed-in background colour is ignored: the fill always starts from the palette's dark
    // fill, with saturation times 1.3 when the button or a child has keyboard focus and 0.9
    // otherwise, and half alpha when disabled.
    auto colour = juce::Colour (palette::darkFill)
                      .withMultipliedSaturation (button.hasKeyboardFocus (true) ? 1.3f : 0.9f)
                      .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f);

    // Pressed takes precedence over hover and contrasts more strongly, 0.2 against 0.05.
    if (shouldDrawButtonAsDown)
        colour = colour.contrasting (0.2f);
    else if (shouldDrawButtonAsHighlighted)
        colour = colour.contrasting (0.05f);

    g.setColour (colour);

    constexpr float cornerSize = 2.0f;
    // The half-pixel inset puts the edges on pixel centres; the sizes are clamped at 0 so a button
    // of width or height 0 gives an empty box rather than a negative one.
    const juce::Rectangle<float> box (0.5f, 0.5f,
                                      (float) std::max (button.getWidth() - 1, 0),
                                      (float) std::max (button.getHeight() - 1, 0));

    const auto left = button.isConnectedOnLeft();
    const auto right = button.isConnectedOnRight();
    const auto top = button.isConnectedOnTop();
    const auto bottom = button.isConnectedOnBottom();

    // A corner stays rounded only when neither of its two edges is connected; a button connected
    // on the left alone keeps round top-right and bottom-right corners and squares both left ones,
    // so it butts flush against its neighbour.
    if (left || right || top || bottom)
    {
        juce::Path path;
        path.addRoundedRectangle (box.getX(), box.getY(), box.getWidth(), box.getHeight(),
                                  cornerSize, cornerSize,
                                  ! (left || top), ! (right || top),
                                  ! (left || bottom), ! (right || bottom));
        g.fillPath (path);
    }
    else
    {
        g.fillRoundedRectangle (box, cornerSize);
    }
}

// Text drawing is left to the base look unchanged.
void TolvaLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button,
                                       bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    juce::LookAndFeel_V4::drawButtonText (g, button, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);
}

// A tick box is drawn as a lamp: a ring of stroke width 5% of w around a disc inset by 20% of w on
// every side, so w = h = 20 gives a 1 px ring and a 12 by 12 disc at (x + 4, y + 4). The inset
// uses w for both axes, and a disc that would go negative is clamped to 0.
void TolvaLookAndFeel::drawTickBox (juce::Graphics& g, juce::Component& component, float x, float y, float w,
                                    float h, bool ticked, bool, bool, bool)
{
    const auto inset = (float) (0.2 * (double) w);
    const auto thickness = 0.05f * w;

    const juce::Rectangle<float> ring (x, y, w, h);
    const juce::Rectangle<float> disc (x + inset, y + inset,
                                       std::max (w - 2.0f * inset, 0.0f),
                                       std::max (h - 2.0f * inset, 0.0f));

    auto drawLamp = [&] (juce::Colour colour)
    {
        g.setColour (colour);
        g.drawEllipse (ring, thickness);
        g.fillEllipse (disc);
    };

    // The unlit lamp is drawn every time in the disabled-tick colour; a ticked box paints the
    // accent over the same ring and disc. The enabled, highlight and down flags play no part.
    drawLamp (component.findColour (juce::ToggleButton::tickDisabledColourId));

    if (ticked)
        drawLamp (juce::Colour (palette::accent));
}

//==============================================================================
void TolvaLookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert,
                                     const juce::Rectangle<int>& textArea, juce::TextLayout& textLayout)
{
    // The outline is stroked on the full bounds first; the background is then filled one pixel in,
    // under a clip of that same area, so it stays inside the outline.
    constexpr float cornerSize = 4.0f;

    g.setColour (alert.findColour (juce::AlertWindow::outlineColourId));
    g.drawRoundedRectangle (alert.getLocalBounds().toFloat(), cornerSize, 2.0f);

    const auto bounds = alert.getLocalBounds().reduced (1);
    g.reduceClipRegion (bounds);

    g.setColour (alert.findColour (juce::AlertWindow::backgroundColourId));
    g.fillRoundedRectangle (bounds.toFloat(), cornerSize);

    // The icon exactly as the base look draws it.
    auto iconSpaceUsed = 0;
    constexpr int iconWidth = 80;
    // The icon is at most 130 px and no more than the window height plus 20; with extra components
    // or more than two buttons it is also held to the text height plus 50, so a 200 px window with
    // three buttons and a 40 px text area gets a 90 px icon.
    auto iconSize = std::min (iconWidth + 50, bounds.getHeight() + 20);

    if (alert.containsAnyExtraComponents() || alert.getNumButtons() > 2)
        iconSize = std::min (iconSize, textArea.getHeight() + 50);

    // The icon square starts a tenth of its size above and left of the origin, for example at
    // (-13, -13) for 130 px, so it runs past the top-left corner and the clip cuts it off.
    const juce::Rectangle<int> iconRect (iconSize / -10, iconSize / -10, iconSize, iconSize);

    // With no icon, iconSpaceUsed stays 0 and the text starts at the left edge.
    if (alert.getAlertType() != juce::MessageBoxIconType::NoIcon)
    {
        juce::Path icon;
        char character;
        juce::uint32 colour;

        // Warnings get a rounded triangle with '!'; every other icon type gets a circle, with 'i'
        // for info and '?' otherwise.
        if (alert.getAlertType() == juce::MessageBoxIconType::WarningIcon)
        {
            character = '!';
            icon.addTriangle ((float) iconRect.getX() + (float) iconRect.getWidth() * 0.5f, (float) iconRect.getY(),
                              (float) iconRect.getRight(), (float) iconRect.getBottom(),
                              (float) iconRect.getX(), (float) iconRect.getBottom());
            icon = icon.createPathWithRoundedCorners (5.0f);
            colour = 0x66ff2a00;
        }
        else
        {
            colour = juce::Colour (0xff00b0b9).withAlpha (0.4f).getARGB();
            character = alert.getAlertType() == juce::MessageBoxIconType::InfoIcon ? 'i' : '?';
            icon.addEllipse (iconRect.toFloat());
        }

        // The character's outline is fitted into the icon square at 90% of its height and appended
        // to the shape's path.
        juce::GlyphArrangement ga;
        ga.addFittedText ({ (float) iconRect.getHeight() * 0.9f, juce::Font::bold },
                          juce::String::charToString ((juce::juce_wchar) (juce::uint8) character),
                          (float) iconRect.getX(), (float) iconRect.getY(),
                          (float) iconRect.getWidth(), (float) iconRect.getHeight(),
                          juce::Justification::centred, false);
        ga.createPath (icon);

        // Even-odd filling leaves the character's area inside the shape unfilled, so the glyph
        // shows as a cut-out.
        icon.setUsingNonZeroWinding (false);
        g.setColour (juce::Colour (colour));
        g.fillPath (icon);

        // The text moves right by a fixed 80 px whatever size the icon was drawn at.
        iconSpaceUsed = iconWidth;
    }

    // The text row starts at y = 30 and stops 20 px above the button row.
    const auto rowHeight = bounds.getHeight() - getAlertWindowButtonHeight() - 20;

    // Any alert other than the About window draws its prepared message layout and stops here.
    if (dynamic_cast<AboutAlertWindow*> (&alert) == nullptr)
    {
        g.setColour (alert.findColour (juce::AlertWindow::textColourId));
        textLayout.draw (g, juce::Rectangle<int> (bounds.getX() + iconSpaceUsed, 30, bounds.getWidth(), rowHeight)
                                .toFloat());
        return;
    }

    // The About window: the product name as three words in two colours, one centred row.
    static const juce::String name ("Tessaline"), edition ("K7v "), maker (" by Tolva Audio");

    // All three words are measured in the 18 px title font; the third is drawn at 17 px, so its
    // box is at least as wide as its text.
    auto titleFont = getAlertWindowTitleFont();
    g.setFont (titleFont);
    const auto w1 = roundedUpWidth (titleFont, name);
    const auto w2 = roundedUpWidth (titleFont, edition);
    const auto w3 = roundedUpWidth (titleFont, maker);
    const auto total = w1 + w2 + w3;

    // The three widths are centred as one row; with a 398 px wide area, 250 px of text and no
    // icon, the first word starts at 1 + 0 + 74 = 75.
    auto x = 1 + iconSpaceUsed + (bounds.getWidth() - total) / 2;
    constexpr int top = 30;

    g.setColour (juce::Colour (palette::white));
    // Each word gets a box exactly its measured width, and x advances by that width, so the words
    // abut in one line.
    g.drawFittedText (name, x, top, w1, rowHeight, juce::Justification::centredTop, 1);
    x += w1;

    g.setColour (juce::Colour (palette::accent));
    g.drawFittedText (edition, x, top, w2, rowHeight, juce::Justification::centredTop, 1);
    x += w2;

    g.setFont (editorFont (17.0f));
    g.setColour (juce::Colour (palette::white));
    g.drawFittedText (maker, x, top, w3, rowHeight, juce::Justification::centredTop, 1);
}

// Title, message and general alert text use 18, 16 and 14 px.
juce::Font TolvaLookAndFeel::getAlertWindowTitleFont() { return editorFont (18.0f); }
juce::Font TolvaLookAndFeel::getAlertWindowMessageFont() { return editorFont (16.0f); }
juce::Font TolvaLookAndFeel::getAlertWindowFont() { return editorFont (14.0f); }

//==============================================================================
void TolvaLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int, int)
{
    // The whole menu area is filled in the dark fill; the size arguments are not needed for that.
    g.fillAll (juce::Colour (palette::darkFill));
}

void TolvaLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area,
                                          bool isSeparator, bool isActive, bool isHighlighted, bool isTicked,
                                          bool hasSubMenu, const juce::String& text,
                                          const juce::String& shortcutKeyText, const juce::Drawable*,
                                          const juce::Colour*)
{
    // A separator is a 1 px line near the item's middle, 5 px in from each side: height 9 gives
    // offset 4 and a line at y + 4. For height 0 the line height min(0, 1) is 0, so nothing is
    // drawn.
    if (isSeparator)
    {
        const auto h = std::max (area.getHeight(), 0);
        const auto offset = std::min (h, juce::roundToInt ((float) h * 0.5f - 0.5f));
        g.setColour (juce::Colour (palette::textGrey));
        g.fillRect (area.getX() + 5, area.getY() + offset, std::max (area.getWidth() - 10, 0),
                    std::min (h - offset, 1));
        return;
    }

    // Both fills use the item area less one pixel all round, so neighbouring highlighted rows stay
    // visibly separate.
    auto r = area.reduced (1);
    const juce::Colour panelColour (palette::panel);

    // Ticked rows show only as a fill; highlighting an unticked row makes it a little darker.
    if (isTicked)
    {
        g.setColour (panelColour);
        g.fillRect (r);
    }

    // Inactive items never show a highlight.
    if (isHighlighted && isActive)
    {
        g.setColour (isTicked ? panelColour : panelColour.darker (0.15f));
        g.fillRect (r);
    }

    g.setColour (juce::Colour (palette::textGrey));

    // Text padding is 5 px, or a twentieth of the width if that is smaller, plus 8 px on the left;
    // a 150 px item's text starts 1 + 5 + 8 = 14 px in.
    r.reduce (std::min (5, area.getWidth() / 20), 0);
    r.removeFromLeft (8);

    const auto font = editorFont (15.0f);
    g.setFont (font);

    if (hasSubMenu)
    {
        // The arrow is sized from the base look's popup menu font, not the 15 px editor font the
        // text uses. Its width is taken off the right of the text area before the text is drawn,
        // so the two do not overlap, and it is drawn as a chevron 0.6 of its height wide.
        const auto arrowH = 0.6f * getPopupMenuFont().getAscent();
        const auto x = (float) r.removeFromRight ((int) arrowH).getX();
        const auto halfH = (float) r.getCentreY();

        juce::Path path;
        path.startNewSubPath (x, halfH - arrowH * 0.5f);
        path.lineTo (x + arrowH * 0.6f, halfH);
        path.lineTo (x, halfH + arrowH * 0.5f);
        g.strokePath (path, juce::PathStrokeType (2.0f));
    }

    // The item text and the shortcut share the same area, one aligned left and one right; the
    // shortcut uses 0.75 of the font height, 11.25 px, squeezed to 0.95 width.
    r.removeFromRight (3);
    g.drawFittedText (text, r, juce::Justification::centredLeft, 1);

    if (shortcutKeyText.isNotEmpty())
    {
        auto shortcutFont = font;
        shortcutFont.setHeight (shortcutFont.getHeight() * 0.75f);
        shortcutFont.setHorizontalScale (0.95f);
        g.setFont (shortcutFont);
        g.drawFittedText (shortcutKeyText, r, juce::Justification::centredRight, 1);
    }
}

// Every item, separators included, asks for 150 by 25 px whatever its text.
void TolvaLookAndFeel::getIdealPopupMenuItemSize (const juce::String&, bool, int, int& idealWidth, int& idealHeight)
{
    idealWidth = 150;
    idealHeight = 25;
}

//==============================================================================
void TolvaLookAndFeel::drawComboBox (juce::Graphics&, int, int, bool, int, int, int, int, juce::ComboBox&)
{
    // The owner paints whatever the combo box shows.
}

// Combo box text uses the 15 px editor font.
juce::Font TolvaLookAndFeel::getComboBoxFont (juce::ComboBox&) { return editorFont (15.0f); }

//==============================================================================
float TolvaLookAndFeel::linearPointerCentre (float sliderPos, int height) noexcept
{
    // Position 0 gives 67, and position equal to the height gives 337; a 200 px slider at position
    // 100 gives 67 + 270 * 100 / 200 = 202.
    return 67.0f + 270.0f * sliderPos / (float) height;
}

void TolvaLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int, int width, int height, float sliderPos,
                                         float, float, const juce::Slider::SliderStyle, juce::Slider& slider)
{
    // A height of 0 would divide by zero in linearPointerCentre, so such a slider draws nothing.
    if (height <= 0)
        return;

    // The y argument is not added: the 67 to 337 band is measured from the slider's own top.
    const auto yc = linearPointerCentre (sliderPos, height);
    const auto left = (float) x;

    juce::Path pointer;
    // Only the pointer is drawn, with no track: a triangle 18 px tall with its flat side at x and
    // its tip 2 px beyond the slider's width.
    pointer.addTriangle (left, yc - 9.0f, left, yc + 9.0f, left + (float) width + 2.0f, yc);

    g.setColour (slider.findColour (juce::Slider::thumbColourId));
    g.fillPath (pointer);
}

// Thumb radius is fixed at 5 px for every slider.
int TolvaLookAndFeel::getSliderThumbRadius (juce::Slider&) { return 5; }

void TolvaLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                         float sliderPos, float rotaryStartAngle, float rotaryEndAngle,
                                         juce::Slider& slider)
{
    // The knob keeps a 3 px margin on each side; a 193 by 82 area gives 187 by 76, a radius of 38,
    // a line width of 8 (half the radius, capped at 8) and an arc radius of 34, so the stroke's
    // outer edge meets the radius.
    const auto w = (float) std::max (width - 6, 0);
    const auto h = (float) std::max (height - 6, 0);
    const auto centreX = (float) x + 3.0f + w / 2.0f;
    const auto centreY = (float) y + 3.0f + h / 2.0f;
    const auto radius = std::min (w, h) / 2.0f;

    const auto lineWidth = std::min (radius / 2.0f, 8.0f);
    const auto arcRadius = radius - lineWidth / 2.0f;
    // The angle runs linearly from the start angle at position 0 to the end angle at position 1.
    const auto angle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);
    const juce::PathStrokeType stroke (lineWidth, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    juce::Path background;
    background.addCentredArc (centreX, centreY, arcRadius, arcRadius, 0.0f, rotaryStartAngle, rotaryEndAngle, true);
    g.setColour (slider.findColour (juce::Slider::rotarySliderOutlineColourId));
    g.strokePath (background, stroke);

    // A disabled knob shows only the background arc and the pointer dot.
    if (slider.isEnabled())
    {
        juce::Path valueArc;
        valueArc.addCentredArc (centreX, centreY, arcRadius, arcRadius, 0.0f, rotaryStartAngle, angle, true);
        g.setColour (slider.findColour (juce::Slider::rotarySliderFillColourId));
        g.strokePath (valueArc, stroke);
    }

    // JUCE arc angles run clockwise from twelve o'clock while cos and sin start at three o'clock,
    // hence the quarter-turn subtraction; the dot is 1.6 line widths across, 12.8 px for an 8 px
    // line.
    const auto pointerDiameter = 1.6f * lineWidth;
    const juce::Point<float> pointerCentre (
        centreX + arcRadius * std::cos (angle - juce::MathConstants<float>::halfPi),
        centreY + arcRadius * std::sin (angle - juce::MathConstants<float>::halfPi));
    g.setColour (slider.findColour (juce::Slider::thumbColourId));
    g.fillEllipse (juce::Rectangle<float> (pointerDiameter, pointerDiameter).withCentre (pointerCentre));

    g.setColour (juce::Colour (palette::textGrey));
    g.setFont (editorFont (15.0f));
    // The current value's text is drawn centred over the whole knob area, inside the arc.
    g.drawFittedText (slider.getTextFromValue (slider.getValue()), x, y, width, height,
                      juce::Justification::centred, 1);
}

juce::Slider::SliderLayout TolvaLookAndFeel::getSliderLayout (juce::Slider& slider)
{
    // The classic layout rules, except that linear sliders get no thumb indent: the freeze
    // pointer must map its whole height onto the level meter's scale.
    const auto textBoxPos = slider.getTextBoxPosition();
    // A side text box must leave 30 px of width for the slider; a box above or below must leave 15
    // px of height.
    const auto sideBox = textBoxPos == juce::Slider::TextBoxLeft || textBoxPos == juce::Slider::TextBoxRight;
    const auto minXSpace = sideBox ? 30 : 0;
    const auto minYSpace = sideBox ? 0 : 15;

    const auto localBounds = slider.getLocalBounds();
    // The requested text box size is cut to the space left and never goes below 0; a 30 px tall
    // slider asking for a 20 px box below gets min(20, 30 - 15) = 15.
    const auto textBoxWidth = std::max (0, std::min (slider.getTextBoxWidth(), localBounds.getWidth() - minXSpace));
    const auto textBoxHeight = std::max (0, std::min (slider.getTextBoxHeight(), localBounds.getHeight() - minYSpace));

    juce::Slider::SliderLayout layout;

    if (textBoxPos != juce::Slider::NoTextBox)
    {
        // A bar slider shows its text over its whole area rather than in a separate box.
        if (slider.isBar())
        {
            layout.textBoxBounds = localBounds;
        }
        else
        {
            layout.textBoxBounds.setSize (textBoxWidth, textBoxHeight);

            if (textBoxPos == juce::Slider::TextBoxLeft)
                layout.textBoxBounds.setX (0);
            else if (textBoxPos == juce::Slider::TextBoxRight)
                layout.textBoxBounds.setX (localBounds.getWidth() - textBoxWidth);
            else
                layout.textBoxBounds.setX ((localBounds.getWidth() - textBoxWidth) / 2);

            if (textBoxPos == juce::Slider::TextBoxAbove)
                layout.textBoxBounds.setY (0);
            else if (textBoxPos == juce::Slider::TextBoxBelow)
                layout.textBoxBounds.setY (localBounds.getHeight() - textBoxHeight);
            else
                layout.textBoxBounds.setY ((localBounds.getHeight() - textBoxHeight) / 2);
        }
    }

    // The slider area starts as the whole component and loses the text box's strip on the box's
    // side, or one pixel all round for bar sliders.
    layout.sliderBounds = localBounds;

    if (slider.isBar())
    {
        layout.sliderBounds.reduce (1, 1);
    }
    else
    {
        if (textBoxPos == juce::Slider::TextBoxLeft)
            layout.sliderBounds.removeFromLeft (textBoxWidth);
        else if (textBoxPos == juce::Slider::TextBoxRight)
            layout.sliderBounds.removeFromRight (textBoxWidth);
        else if (textBoxPos == juce::Slider::TextBoxAbove)
            layout.sliderBounds.removeFromTop (textBoxHeight);
        else if (textBoxPos == juce::Slider::TextBoxBelow)
            layout.sliderBounds.removeFromBottom (textBoxHeight);

        // Width and height are kept at 0 or above.
        layout.sliderBounds.setSize (std::max (layout.sliderBounds.getWidth(), 0),
                                     std::max (layout.sliderBounds.getHeight(), 0));
    }

    return layout;
}

//==============================================================================
void TolvaLookAndFeel::drawTabButton (juce::TabBarButton& button, juce::Graphics& g, bool isMouseOver,
                                      bool isMouseDown)
{
    const auto activeArea = button.getActiveArea();
    const auto orientation = button.getTabbedButtonBar().getOrientation();
    const auto bkg = button.getTabBackgroundColour();

    // The selected tab is a flat accent fill; the others get a gradient from brighter on the bar's
    // outer edge to darker on the edge facing the content.
    if (button.getToggleState())
    {
        g.setColour (juce::Colour (palette::accent));
    }
    else
    {
        juce::Point<int> p1, p2;

        switch (orientation)
        {
            case juce::TabbedButtonBar::TabsAtBottom: p1 = activeArea.getBottomLeft(); p2 = activeArea.getTopLeft(); break;
            case juce::TabbedButtonBar::TabsAtTop: p1 = activeArea.getTopLeft(); p2 = activeArea.getBottomLeft(); break;
            case juce::TabbedButtonBar::TabsAtRight: p1 = activeArea.getTopRight(); p2 = activeArea.getTopLeft(); break;
            case juce::TabbedButtonBar::TabsAtLeft: p1 = activeArea.getTopLeft(); p2 = activeArea.getTopRight(); break;
            default: break;
        }

        g.setGradientFill (juce::ColourGradient (bkg.brighter (0.2f), p1.toFloat(), bkg.darker (0.1f), p2.toFloat(),
                                                 false));
    }

    g.fillRect (activeArea);

    g.setColour (button.findColour (juce::TabbedButtonBar::tabOutlineColourId));

    auto r = activeArea;

    // The 1 px outline is drawn on every side but the one facing the content; tabs at the top get
    // top, left and right edges and no bottom.
    if (orientation != juce::TabbedButtonBar::TabsAtBottom) g.fillRect (r.removeFromTop (1));
    if (orientation != juce::TabbedButtonBar::TabsAtTop) g.fillRect (r.removeFromBottom (1));
    if (orientation != juce::TabbedButtonBar::TabsAtRight) g.fillRect (r.removeFromLeft (1));
    if (orientation != juce::TabbedButtonBar::TabsAtLeft) g.fillRect (r.removeFromRight (1));

    // Text alpha is 0.8 normally, 1 under the mouse or while pressed and 0.3 when disabled. A text
    // colour set on the bar wins, then one set on this look; either replaces the colour outright,
    // alpha included.
    const auto alpha = button.isEnabled() ? ((isMouseOver || isMouseDown) ? 1.0f : 0.8f) : 0.3f;
    auto colour = bkg.contrasting().withMultipliedAlpha (alpha);

    if (auto* bar = button.findParentComponentOfClass<juce::TabbedButtonBar>())
    {
        const auto colourId = button.isFrontTab() ? juce::TabbedButtonBar::frontTextColourId
                                                  : juce::TabbedButtonBar::tabTextColourId;

        if (bar->isColourSpecified (colourId))
            colour = bar->findColour (colourId);
        else if (isColourSpecified (colourId))
            colour = findColour (colourId);
    }

    const auto area = button.getTextArea().toFloat();
    auto length = area.getWidth();
    auto depth = area.getHeight();

    // For vertical tabs, length and depth swap so the layout is built along the text's own
    // direction before it is rotated.
    if (button.getTabbedButtonBar().isVertical())
        std::swap (length, depth);

    auto font = getTabButtonFont (button, depth);
    // The underline shows keyboard focus on the tab itself, not on its children.
    font.setUnderline (button.hasKeyboardFocus (false));

    juce::AttributedString text;
    text.setJustification (juce::Justification::centred);
    text.append (button.getButtonText().trim(), font, colour);

    juce::TextLayout layout;
    layout.createLayout (text, length);

    juce::AffineTransform t;

    // Left-side tabs turn a quarter-turn anticlockwise about the area's bottom-left, so the text
    // reads upward; right-side tabs turn clockwise about the top-right, reading downward;
    // horizontal tabs are only moved to the text area.
    switch (orientation)
    {
        case juce::TabbedButtonBar::TabsAtLeft:
            t = t.rotated (-juce::MathConstants<float>::halfPi).translated (area.getX(), area.getBottom());
            break;
        case juce::TabbedButtonBar::TabsAtRight:
            t = t.rotated (juce::MathConstants<float>::halfPi).translated (area.getRight(), area.getY());
            break;
        case juce::TabbedButtonBar::TabsAtTop:
        case juce::TabbedButtonBar::TabsAtBottom:
        default:
            t = t.translated (area.getX(), area.getY());
            break;
    }

    g.addTransform (t);
    layout.draw (g, juce::Rectangle<float> (length, depth));
}

// Tab text is 60% of the bar depth; 30 px gives 18 px text.
juce::Font TolvaLookAndFeel::getTabButtonFont (juce::TabBarButton&, float height)
{
    return editorFont (0.6f * height);
}
} // namespace tessaline
