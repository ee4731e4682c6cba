#pragma once

// A caption with a rule on each side running from the edges up to the text.

#include <juce_gui_basics/juce_gui_basics.h>

namespace tessaline
{
class FreezeLabel : public juce::Component
{
public:
    FreezeLabel() = default;

    void paint (juce::Graphics&) override;

    juce::String text;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FreezeLabel)
};
} // namespace tessaline
