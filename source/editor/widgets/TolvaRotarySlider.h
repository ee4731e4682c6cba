#pragma once

// The parameter knob, which also takes a typed value after a double-click; plus the knob
// styling and the knob-over-caption layout that the pages share.

#include "editor/TolvaLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tessaline
{
class TolvaRotarySlider : public juce::Slider,
                          public juce::TextEditor::Listener
{
public:
    TolvaRotarySlider();
    ~TolvaRotarySlider() override;

    /** Opens the value-entry field in a pop-up at the pointer. */
    void mouseDoubleClick (const juce::MouseEvent&) override;

    /** Return in the field closes the pop-up, which applies the value. */
    void textEditorReturnKeyPressed (juce::TextEditor&) override;

    /** What runs when the value pop-up closes, for any reason: the number at the start of the
        field (0 when there is none) becomes the value, limited and snapped to the range. */
    void applyEnteredValue();

    /** The pop-up's closing callback. It holds the knob only through a safe pointer, so a
        pop-up that closes after the knob has gone does nothing. */
    std::function<void (int)> makeValueMenuCallback();

    juce::TextEditor& getValueEditor() noexcept { return valueEditor; }

private:
    TolvaLookAndFeel lookAndFeel;
    juce::PopupMenu valueMenu;
    juce::TextEditor valueEditor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TolvaRotarySlider)
};

/** The knob look the loudness page gives its knobs. */
void applyKnobStyle (TolvaRotarySlider& knob, const juce::String& suffix);

/** The knob takes the top three quarters of `area`, the label what is left; `area` loses
    the knob's part. */
void placeKnob (juce::Rectangle<int>& area, juce::Component& knob, juce::Component& label);
} // namespace tessaline
