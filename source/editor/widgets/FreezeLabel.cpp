/*
 * Paints a grey caption centred in the component, with a one-pixel rule at mid-height on each
 * side; each rule is half the width the text leaves free, so with width 200 and text 61 wide both
 * rules are 69 pixels and the right one starts at 130.
 */
#include "editor/widgets/FreezeLabel.h"

#include "look/EditorFont.h"
#include "look/EditorPalette.h"

#include <cmath>

namespace tessaline
{
void FreezeLabel::paint (juce::Graphics& g)
{
    const auto width = getWidth();
    const auto height = getHeight();
    const auto font = getEditorFont().withHeight (15.0f);
    // The width is rounded up so the rules stop short of the glyphs.
    const auto textWidth = (int) std::ceil (font.getStringWidthFloat (text));

    g.setColour (juce::Colour (palette::textGrey));
    g.setFont (font);
    g.drawFittedText (text, 0, 0, width, height, juce::Justification::centred, 1, 1.0f);

    const auto ruleWidth = (width - textWidth) / 2;
    g.fillRect (0, height / 2, ruleWidth, 1);
    g.fillRect (width / 2 + textWidth / 2, height / 2, ruleWidth, 1);
}
} // namespace tessaline
