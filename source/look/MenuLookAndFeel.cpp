/*
 * Draws popup menus in the editor's dark style: a flat dark background, and rows whose tick and
 * highlight show only as fills, with text in the embedded font at a fixed height. Separators are
 * one-pixel lines whose vertical place comes from separatorLineOffset. Shortcut text shares the
 * row's text area, right-aligned, and is either squeezed or truncated according to the style fixed
 * at construction.
 */
#include "look/MenuLookAndFeel.h"

#include "look/EditorFont.h"
#include "look/EditorPalette.h"

#include <cmath>

namespace tessaline
{
namespace
{
constexpr float menuFontHeight = 15.0f;
constexpr float highlightDarkening = 0.15f;

/** Nearest whole number, halves to the even neighbour. */
int roundHalfToEven (double value)
{
    // Floor-based, so negatives work too: -0.5 gives below -1 and fraction 0.5, and -1 is odd, so
    // the result is 0.
    const auto below = std::floor (value);
    const auto fraction = value - below;
    auto result = static_cast<int> (below);

    // 2.5 stays 2 and 3.5 becomes 4, since only an odd floor is bumped on an exact half.
    if (fraction > 0.5 || (fraction == 0.5 && (result % 2) != 0))
        ++result;

    return result;
}
} // namespace

MenuLookAndFeel::MenuLookAndFeel (ShortcutText style)
    : juce::LookAndFeel_V4 (juce::LookAndFeel_V4::getDarkColourScheme()), shortcutStyle (style)
{
}

int MenuLookAndFeel::separatorLineOffset (int rowHeight)
{
    const auto h = juce::jmax (rowHeight, 0);
    // A row of 20 gives 9.5, which rounds to 10; a row of 21 also gives 10; a row of 0 gives -0.5,
    // which rounds to 0. The jmin keeps the offset inside the row.
    return juce::jmin (h, roundHalfToEven (h * 0.5 - 0.5));
}

void MenuLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int, int)
{
    g.fillAll (juce::Colour (palette::darkFill));
}

void MenuLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area,
                                         bool isSeparator, bool isActive, bool isHighlighted,
                                         bool isTicked, bool hasSubMenu,
                                         const juce::String& text, const juce::String& shortcutKeyText,
                                         const juce::Drawable*, const juce::Colour*)
{
    const juce::Colour textColour (palette::textGrey);

    if (isSeparator)
    {
        const auto h = juce::jmax (area.getHeight(), 0);
        const auto offset = separatorLineOffset (h);
        g.setColour (textColour);
        // Inset 5 pixels on each side; the height is one pixel unless the offset has reached the
        // row's bottom, where it is zero.
        g.fillRect (area.getX() + 5, area.getY() + offset, juce::jmax (area.getWidth() - 10, 0), juce::jmin (h - offset, 1));
        return;
    }

    auto r = area.reduced (1);
    const juce::Colour panel (palette::panel);

    // Ticked rows show only as a fill; highlighting an unticked row makes it a little darker.
    if (isTicked)
    {
        g.setColour (panel);
        g.fillRect (r);
    }

    if (isHighlighted && isActive)
    {
        // A highlighted ticked row keeps the plain panel fill, so hovering does not change how it
        // looks.
        g.setColour (isTicked ? panel : panel.darker (highlightDarkening));
        g.fillRect (r);
    }

    // Disabled rows keep the normal text colour (the preset menu's "No user presets").
    g.setColour (textColour);

    // The side inset is at most 5 and shrinks on narrow rows: a 60-pixel row gets 3.
    r.reduce (juce::jmin (5, area.getWidth() / 20), 0);
    r.removeFromLeft (8);

    const auto font = getEditorFont().withHeight (menuFontHeight);

    if (hasSubMenu)
    {
        // The arrow is sized from the popup-menu font's ascent, not from the font the row's text
        // is drawn in.
        const auto arrowHeight = 0.6f * getPopupMenuFont().getAscent();
        const auto x = (float) r.removeFromRight ((int) arrowHeight).getX();
        const auto halfHeight = (float) r.getCentreY();

        juce::Path arrow;
        arrow.startNewSubPath (x, halfHeight - arrowHeight * 0.5f);
        // An open right-pointing chevron whose width is 0.6 of its height, stroked 2 pixels wide.
        arrow.lineTo (x + arrowHeight * 0.6f, halfHeight);
        arrow.lineTo (x, halfHeight + arrowHeight * 0.5f);
        g.strokePath (arrow, juce::PathStrokeType (2.0f));
    }

    r.removeFromRight (3);
    g.setFont (font);
    // The row text is fitted onto one line; the shortcut below is drawn into the same rectangle,
    // right-aligned.
    g.drawFittedText (text, r, juce::Justification::centredLeft, 1);

    if (shortcutKeyText.isNotEmpty())
    {
        auto shortcutFont = font;
        shortcutFont.setHeight (shortcutFont.getHeight() * 0.75f); // the framework keeps it in 0.1 ... 10000
        shortcutFont.setHorizontalScale (0.95f);
        g.setFont (shortcutFont);

        if (shortcutStyle == ShortcutText::squeezed)
            g.drawFittedText (shortcutKeyText, r, juce::Justification::centredRight, 1);
        else
            g.drawText (shortcutKeyText, r, juce::Justification::centredRight, true);
    }
}
} // namespace tessaline
