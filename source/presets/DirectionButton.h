#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tessaline
{
/** A flat button showing one chevron: the preset bar's previous, next and menu buttons. */
class DirectionButton : public juce::Button
{
public:
    DirectionButton();

    /** The chevron as stored for a direction (0 left, 1 right, 2 down); empty for any other. */
    static juce::Path createChevron (int direction);

    /** The box the chevron is fitted into, centred in a button of the given size; the pressed
        chevron is 2 units smaller and moved one pixel right and down. */
    static juce::Rectangle<float> getChevronBox (int direction, int width, int height, bool down);

    /** 0 left (previous), 1 right (next), 2 down (menu); anything else draws no chevron. */
    int direction = 0;

    /** Draws the chevron white even without the mouse over the button (the bar lights its menu
        button while the mouse is over the preset name). */
    bool lit = false;

protected:
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DirectionButton)
};
} // namespace tessaline
