#pragma once

#include "look/MenuLookAndFeel.h"

namespace tessaline
{
/** The look of the preset menu: dark rows of equal size in the editor's font, the current
    preset marked by its row colour instead of a tick. */
class PresetManagerLookAndFeel : public MenuLookAndFeel
{
public:
    PresetManagerLookAndFeel() : MenuLookAndFeel (ShortcutText::truncated) {}

    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;

    // No combo box uses this look; these keep it consistent should one ever do.
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

    static constexpr int itemWidth = 245;
    static constexpr int itemHeight = 25;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetManagerLookAndFeel)
};
} // namespace tessaline
