#pragma once

// A vertical gain-reduction bar with a dB scale, its name above and the value below.

#include "editor/widgets/MeterSource.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

namespace tessaline
{
class TolvaGRMeter : public juce::Component,
                     public juce::Timer
{
public:
    TolvaGRMeter (MeterSource source, const juce::String& name, const juce::String& unit, float minDb, float maxDb);

    void paint (juce::Graphics&) override;
    void timerCallback() override;

    /** Chooses the scale's label set; the bar's own range stays. */
    void setScaleRange (float minDb, float maxDb);

    float getShownValue() const noexcept { return value.load(); }

    /** Pixels of the 250-pixel bar filled from its top for a reading: none at 0 dB and above,
        all of it at minDb and below. */
    static int barFillHeight (float value, float minDb, float maxDb) noexcept;

    /** The scale's labels from the bottom tick up, chosen by the scale's bottom: -10 gives
        six ticks all labelled, -20 and anything else nine ticks labelled every second one. */
    static juce::Array<int> scaleLabels (float scaleMinDb);

    static constexpr int barWidth = 35;
    static constexpr int barHeight = 250;

private:
    void paintScale (juce::Graphics&, int right, int bottom) const;

    MeterSource source;
    std::atomic<float> value { 0.0f };
    juce::String name;
    juce::String unit;
    float minDb, maxDb;
    float scaleMinDb, scaleMaxDb;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TolvaGRMeter)
};
} // namespace tessaline
