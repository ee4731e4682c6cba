#pragma once

// The gate-threshold pointer beside the input level meter; it turns to the accent colour while
// the gate is frozen.

#include "editor/TolvaLookAndFeel.h"
#include "editor/widgets/MeterSource.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

namespace tessaline
{
class TolvaFreezeSlider : public juce::Slider,
                          public juce::Timer
{
public:
    explicit TolvaFreezeSlider (GateSource gateSource);
    ~TolvaFreezeSlider() override;

    void timerCallback() override;

    int getShownGateState() const noexcept { return gateState.load(); }

private:
    void updateThumbColour();

    TolvaLookAndFeel lookAndFeel;
    GateSource gateSource;
    std::atomic<int> gateState { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TolvaFreezeSlider)
};
} // namespace tessaline
