/*
 * Gives every preset menu row, separators included, the fixed size itemWidth by itemHeight,
 * whatever its text. Any combo box that uses this look gets the editor font at 15 px, with its
 * text starting 37 px in.
 */
#include "presets/PresetManagerLookAndFeel.h"

#include "look/EditorFont.h"
#include "look/EditorPalette.h"

namespace tessaline
{
namespace
{
constexpr float menuFontHeight = 15.0f;
constexpr int comboTextLeft = 37;
} // namespace

void PresetManagerLookAndFeel::getIdealPopupMenuItemSize (const juce::String&, bool, int,
                                                          int& idealWidth, int& idealHeight)
{
    idealWidth = itemWidth;
    idealHeight = itemHeight;
}

void PresetManagerLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool,
                                             int, int, int, int, juce::ComboBox& box)
{
    // The placeholder is drawn only when nothing is selected (id 0); with a selection, the label
    // placed by positionComboBoxText shows the item's text.
    if (box.getSelectedId() != 0)
        return;

    g.setColour (juce::Colour (palette::textGrey));
    g.setFont (getComboBoxFont (box));
    g.drawFittedText ("New (default)", comboTextLeft, 0, juce::jmax (width - comboTextLeft, 0), height,
                      juce::Justification::centredLeft, 1);
}

juce::Font PresetManagerLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return getEditorFont().withHeight (menuFontHeight);
}

void PresetManagerLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    label.setBounds (comboTextLeft, 0, juce::jmax (box.getWidth() - comboTextLeft, 0), box.getHeight());
    label.setFont (getComboBoxFont (box));
}
} // namespace tessaline
