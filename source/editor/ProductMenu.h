#pragma once

// The product name at the left of the top bar, drawn as a menu title. An invisible combo box
// over the whole of it opens the menu; the GUI container listens to that combo box.

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/TolvaLookAndFeel.h"

namespace tessaline
{
class TolvaAccountDropdown : public juce::Component
{
public:
    /** Menu item ids. */
    static constexpr int aboutItemId = 1;

    TolvaAccountDropdown();
    ~TolvaAccountDropdown() override;

    /** Refills the menu and leaves it without a selection, so every entry can be chosen again. */
    void rebuildMenu();

    bool isHovered() const noexcept { return hovered; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

    juce::ComboBox comboBox;

private:
    TolvaLookAndFeel lookAndFeel;
    bool hovered = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TolvaAccountDropdown)
};
} // namespace tessaline
