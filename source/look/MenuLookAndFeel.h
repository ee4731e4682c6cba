#pragma once

// The popup-menu rows shared by the editor's look and the preset bar's: dark rows in the
// editor's font, a ticked row marked by its fill instead of a tick.

#include <juce_gui_basics/juce_gui_basics.h>

namespace tessaline
{
class MenuLookAndFeel : public juce::LookAndFeel_V4
{
public:
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;

    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area,
                            bool isSeparator, bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                            const juce::String& text, const juce::String& shortcutKeyText,
                            const juce::Drawable* icon, const juce::Colour* textColour) override;

    /** Where a separator's one-pixel line starts, measured from the row's top: the middle,
        halves to the even neighbour. */
    static int separatorLineOffset (int rowHeight);

protected:
    /** How a row's shortcut text is made to fit beside its text. */
    enum class ShortcutText
    {
        squeezed,  // drawn fitted, narrowed as needed
        truncated, // drawn at its width, cut off with an ellipsis
    };

    explicit MenuLookAndFeel (ShortcutText shortcutStyle);

private:
    ShortcutText shortcutStyle;
};
} // namespace tessaline
