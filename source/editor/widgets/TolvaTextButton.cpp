/*
 * Draws a fixed-width caption box centred in the component; only that box takes clicks. Captions
 * are split into lines at their spaces. A toggleable button picks its fill and line set from its
 * toggle state. Other buttons show their "on" look only while pressed. The box is 40 high, or
 * sized to the longer line set when fitToLines is set.
 */
#include "editor/widgets/TolvaTextButton.h"

#include "look/EditorFont.h"
#include "look/EditorPalette.h"

#include <algorithm>

namespace tessaline
{
juce::StringArray splitIntoLines (const juce::String& text)
{
    juce::StringArray pieces;
    const auto length = text.length();
    int start = 0;

    // A space closes the current piece, and the last character closes the final one. "Gate to
    // Zero" gives "Gate", "to", "Zero", which the three-word rule turns into "Gate to" and "Zero".
    // Empty text gives no lines.
    for (int i = 0; i < length; ++i)
    {
        if (text[i] == ' ')
        {
            pieces.add (text.substring (start, i));
            start = i + 1;
        }
        else if (i == length - 1)
        {
            pieces.add (text.substring (start));
        }
    }

    if (pieces.size() == 3)
        return { pieces[0] + " " + pieces[1], pieces[2] };

    return pieces;
}

TolvaTextButton::TolvaTextButton (const juce::String& offText, const juce::String& onText, bool isToggleable)
    : juce::Button ({}),
      offLines (splitIntoLines (offText)),
      onLines (splitIntoLines (onText)),
      toggleable (isToggleable)
{
    setToggleable (isToggleable);
    setClickingTogglesState (isToggleable);
}

int TolvaTextButton::getBoxHeight() const noexcept
{
    // 15 per line plus 10: two lines give 40 and three give 55.
    return fitToLines ? std::max (offLines.size(), onLines.size()) * 15 + 10 : 40;
}

juce::Rectangle<int> TolvaTextButton::getBoxBounds() const noexcept
{
    const auto boxHeight = getBoxHeight();
    return { (getWidth() - boxWidth) / 2, (getHeight() - boxHeight) / 2, boxWidth, boxHeight };
}

bool TolvaTextButton::hitTest (int x, int y)
{
    return getBoxBounds().contains (x, y);
}

void TolvaTextButton::paint (juce::Graphics& g)
{
    const auto state = getState();
    // Any state other than normal, whether hovered or pressed, counts as highlighted.
    paintButton (g, state != buttonNormal, state == buttonDown);
}

void TolvaTextButton::paintButton (juce::Graphics& g, bool over, bool down)
{
    const auto box = getBoxBounds();
    const auto shownOn = toggleable ? getToggleState() : down;

    auto fill = shownOn ? onFill : offFill;
    g.setColour (over ? fill.brighter (0.05f) : fill);
    g.fillRect (box);

    g.setColour (juce::Colour (palette::frameGrey));
    g.drawRect (box, 1);

    // The text colour follows the toggle state even for a button that is not toggleable.
    g.setColour (getToggleState() ? onTextColour : offTextColour);
    // While pressed, the text shrinks slightly, so the press shows even when the fill does not
    // change.
    g.setFont (getEditorFont().withHeight (down ? 14.5f : 15.0f));

    const auto& lines = shownOn ? onLines : offLines;
    const auto count = lines.size();

    // With no lines, only the box and frame are drawn.
    if (count == 0)
        return;

    // Lines are at most 15 high and are centred as a block. A 40-high box at y with two lines
    // gives lineHeight 15 and a first top of y + 20 - 15 = y + 5.
    const auto lineHeight = std::min (box.getHeight() / count, 15);
    const auto firstTop = (float) (box.getHeight() / 2 + box.getY()) - (float) (count * lineHeight) / 2.0f;

    for (int i = 0; i < count; ++i)
        g.drawFittedText (lines[i], box.getX(), (int) (firstTop + (float) (i * lineHeight)), boxWidth, lineHeight,
                          juce::Justification::centred, 1);
}
} // namespace tessaline
