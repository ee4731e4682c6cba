#pragma once

// The caption under a knob: fitted lines in the editor font, each at most half the height.

#include <juce_gui_basics/juce_gui_basics.h>

namespace tessaline
{
class TolvaLabel : public juce::Component
{
public:
    explicit TolvaLabel (const juce::String& text);

    void paint (juce::Graphics&) override;

    juce::StringArray lines;
    juce::Colour colour { 0x00000000 }; // transparent until the page sets it
    float fontHeight = 15.0f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TolvaLabel)
};
} // namespace tessaline
