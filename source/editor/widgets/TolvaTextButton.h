#pragma once

// A switch drawn as a fixed-width box that shows one text while off and another while on.

#include <juce_gui_basics/juce_gui_basics.h>

namespace tessaline
{
/** Splits a caption into lines at its spaces; three words become two lines (the first two
    words together), any other count one word per line. */
juce::StringArray splitIntoLines (const juce::String& text);

class TolvaTextButton : public juce::Button
{
public:
    TolvaTextButton (const juce::String& offText, const juce::String& onText, bool toggleable);

    void paint (juce::Graphics&) override;
    bool hitTest (int x, int y) override;

    /** The box inside the component: 95 wide, centred; only it takes clicks. */
    juce::Rectangle<int> getBoxBounds() const noexcept;

    // Owners may change these right after construction; a change shows at the next repaint.
    bool fitToLines = false;
    juce::StringArray offLines;
    juce::StringArray onLines;
    bool toggleable;
    juce::Colour offFill { 0xff424242 };
    juce::Colour onFill { 0xfa3682d9 };
    juce::Colour onTextColour { 0xffb9b9be };
    juce::Colour offTextColour { 0xffb9b9be };

    static constexpr int boxWidth = 95;

protected:
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    int getBoxHeight() const noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TolvaTextButton)
};
} // namespace tessaline
