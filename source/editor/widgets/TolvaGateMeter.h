#pragma once

// Gate indicators: a round lamp with an optional caption, and a word that lights.

#include "editor/widgets/MeterSource.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

namespace tessaline
{
class TolvaGateMeter : public juce::Component,
                       public juce::Timer
{
public:
    TolvaGateMeter (GateSource source, const juce::String& caption);

    void paint (juce::Graphics&) override;
    void timerCallback() override;

    int getShownState() const noexcept { return state.load(); }

    /** Where the 22-pixel lamp sits in a component of this size. */
    static juce::Rectangle<int> lampBounds (int width, int height, bool hasCaption) noexcept;

private:
    GateSource source;
    std::atomic<int> state { 0 };
    juce::String caption;
    bool noCaption;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TolvaGateMeter)
};

class TolvaGateText : public juce::Component,
                      public juce::Timer
{
public:
    TolvaGateText (GateSource source, const juce::String& text, juce::Colour litColour);

    void paint (juce::Graphics&) override;
    void timerCallback() override;

    void setText (const juce::String& newText);

    int getShownState() const noexcept { return state.load(); }

private:
    GateSource source;
    std::atomic<int> state { 0 };
    juce::String text;
    bool noText;
    juce::Colour litColour;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TolvaGateText)
};
} // namespace tessaline
