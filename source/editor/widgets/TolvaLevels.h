#pragma once

// The "LEVELS" panel: a two-channel peak and RMS meter with held peaks, the Input/Output
// switch and, while the input is metered, the freeze-gate threshold pointer.

#include "editor/widgets/MeterSource.h"
#include "editor/widgets/TolvaFreezeSlider.h"
#include "editor/widgets/TolvaTextButton.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

class TessalineK7vAudioProcessor;

namespace tessaline
{
/** One channel's bar: peak (half-transparent) and RMS (full accent) growing from the bottom,
    with the held peak as a two-pixel line. */
class SingleChannelPaint : public juce::Component
{
public:
    SingleChannelPaint (float minDb, float maxDb);

    void paint (juce::Graphics&) override;

    /** The held line's colour: grey below -1 dB, amber from -1 to 0 dB, red above 0 dB. */
    static juce::Colour heldColour (float heldDb) noexcept;

    std::atomic<float> peak { -61.0f };
    std::atomic<float> rms { -61.0f };
    float held = -61.0f;
    float minDb, maxDb;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SingleChannelPaint)
};

class TolvaLevelsMeter : public juce::Component,
                         public juce::MultiTimer
{
public:
    TolvaLevelsMeter (MeterSource peakLeft, MeterSource peakRight, MeterSource rmsLeft, MeterSource rmsRight);
    ~TolvaLevelsMeter() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback (int timerId) override;

    enum TimerIds { pollTimer = 0, holdResetTimer = 1 };

    const float minDb = -60.0f;
    const float maxDb = 10.0f;

private:
    MeterSource peakLeft, peakRight, rmsLeft, rmsRight;

public:
    SingleChannelPaint left, right;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TolvaLevelsMeter)
};

class TolvaLevels : public juce::Component,
                    public juce::Button::Listener
{
public:
    TolvaLevels (TessalineK7vAudioProcessor& processor, int toggleIndex);
    ~TolvaLevels() override;

    void resized() override;
    void buttonClicked (juce::Button*) override;

    /** Re-reads the switch from the state tree; the processor is not told. */
    void syncFromState();

    /** The switch: on = the output is metered. */
    TolvaTextButton& getIoButton() noexcept { return ioButton; }
    TolvaFreezeSlider& getFreezeSlider() noexcept { return freezeSlider; }
    TolvaLevelsMeter& getMeter() noexcept { return meter; }

private:
    TessalineK7vAudioProcessor& processor;
    const int toggleIndex;
    TolvaLevelsMeter meter;
    TolvaTextButton ioButton;
    juce::OwnedArray<juce::AudioProcessorValueTreeState::SliderAttachment> attachments;
    TolvaFreezeSlider freezeSlider;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TolvaLevels)
};
} // namespace tessaline
