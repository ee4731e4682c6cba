/*
 * Paints its lines stacked from the top in one colour and font, each row limited to half the
 * height, an equal share of the height and whatever height is left.
 */
#include "editor/widgets/TolvaLabel.h"

#include "look/EditorFont.h"

#include <algorithm>

namespace tessaline
{
TolvaLabel::TolvaLabel (const juce::String& text)
{
    lines.add (text);
}

void TolvaLabel::paint (juce::Graphics& g)
{
    const auto count = lines.size();

    if (count == 0)
        return;

    g.setColour (colour);
    g.setFont (getEditorFont().withHeight (fontHeight));

    const auto width = getWidth();
    const auto height = getHeight();
    const auto rowHeight = height / count;
    auto top = 0;
    auto left = height;

    for (const auto& line : lines)
    {
        // Example: height 40 with three lines gives rows of 13 (40 / 3); a single line gets 20,
        // half the height, not 40.
        const auto h = std::min ({ height / 2, rowHeight, left });
        g.drawFittedText (line, 0, top, width, h, juce::Justification::centred, 1);
        top += h;
        left -= h;
    }
}
} // namespace tessaline
