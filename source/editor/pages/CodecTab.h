#pragma once

// The "ENHANCE" page: five tone knobs on the left; on the right the codec the processing
// prepares the audio for (four mutually exclusive toggles) and the Mono Bass switch. The codec
// and Mono Bass toggles set their parameters themselves and follow them through a listener.

#include "editor/widgets/TessalineLogo.h"
#include "editor/widgets/TolvaLabel.h"
#include "editor/widgets/TolvaRotarySlider.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>

class TessalineK7vAudioProcessor;

namespace tessaline
{
class CodecTab : public juce::Component,
                 public juce::AudioProcessorValueTreeState::Listener,
                 public juce::Timer
{
public:
    explicit CodecTab (TessalineK7vAudioProcessor& processor);
    ~CodecTab() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** Registered for "CODEC" and "Mono Bass"; may run on any thread. On the message thread
        the toggles follow at once, from any other thread at the next timer tick. */
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    /** Carries a refresh asked for off the message thread over to it. */
    void timerCallback() override;

    static constexpr int numKnobs = 5;
    static constexpr int numCodecs = 4;
    static constexpr int timerIntervalMs = 20;
    static const std::array<int, numKnobs> knobParameters;

    // Children, reachable for the tests and the rendering tool.
    TolvaRotarySlider& getKnob (int index) { return *knobs[index]; }
    TolvaLabel& getCaption (int index) { return *labels[index]; }
    juce::ToggleButton& getCodecToggle (int index) { return *codecToggles[(size_t) index]; }
    juce::ToggleButton& getMonoBassToggle() noexcept { return monoBassToggle; }
    TessalineLogo& getLogo() noexcept { return logo; }

private:
    void refreshCodecToggles();
    void codecToggleClicked (int index);
    void monoBassToggleClicked();

    TessalineK7vAudioProcessor* processor;
    juce::OwnedArray<TolvaRotarySlider> knobs;
    juce::OwnedArray<TolvaLabel> labels;
    juce::OwnedArray<juce::AudioProcessorValueTreeState::SliderAttachment> sliderAttachments;
    juce::ToggleButton codecOffToggle;
    juce::ToggleButton codecAacToggle;
    juce::ToggleButton codecHeAacToggle;
    juce::ToggleButton codecMp3Toggle;
    std::array<juce::ToggleButton*, numCodecs> codecToggles {};
    juce::ToggleButton monoBassToggle;
    juce::String signatureTitle, enhanceTitle, codecTitle;
    TessalineLogo logo;
    std::atomic<bool> refreshPending { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CodecTab)
};
} // namespace tessaline
