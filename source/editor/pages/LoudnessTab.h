#pragma once

// The "LOUDNESS" page: the measured loudness as three bar meters judged against the target and
// as two read-outs, the limiter and leveller gain reduction, the levels panel, and the
// loudness-management controls.

#include "editor/widgets/TessalineLogo.h"
#include "editor/widgets/TolvaGRMeter.h"
#include "editor/widgets/TolvaLabel.h"
#include "editor/widgets/TolvaLevels.h"
#include "editor/widgets/TolvaLoudness.h"
#include "editor/widgets/TolvaRotarySlider.h"
#include "editor/widgets/TolvaTextButton.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>

class TessalineK7vAudioProcessor;

namespace tessaline
{
class LoudnessTab : public juce::Component,
                    public juce::AudioProcessorValueTreeState::Listener,
                    public juce::Timer
{
public:
    explicit LoudnessTab (TessalineK7vAudioProcessor& processor);
    ~LoudnessTab() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** Registered for "LUFS Target"; may run on any thread and only records the new target. */
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    /** Every 20 ms on the message thread: hands a recorded new target to the meters. */
    void timerCallback() override;

    static constexpr int numKnobs = 5;
    static constexpr int numLoudnessMeters = 3;
    static constexpr int timerIntervalMs = 20;
    static const std::array<int, numKnobs> knobParameters;

    // Children, reachable for the tests and the rendering tool.
    TolvaLevels& getLevels() noexcept { return levels; }
    TolvaRotarySlider& getKnob (int index) { return *knobs[index]; }
    TolvaLabel& getCaption (int index) { return *labels[index]; }
    TolvaTextButton& getWindowButton() noexcept { return windowButton; }
    /** LIM, then LU G/R. */
    TolvaGRMeter& getGRMeter (int index) { return *grMeters[index]; }
    /** Momentary, Short Term, 30 Sec Int. */
    TolvaLoudnessMeter& getLoudnessMeter (int index) { return *loudnessMeters[index]; }
    TolvaLUFSReading& getShortTermReading() { return *readings[0]; }
    TolvaLUFSReading& getIntegratedReading() { return *readings[1]; }
    TessalineLogo& getLogo() noexcept { return logo; }

private:
    void addKnob (int parameterIndex);
    void applyLoudnessTarget();

    TolvaLevels levels;
    TessalineK7vAudioProcessor* processor;
    juce::OwnedArray<TolvaRotarySlider> knobs;
    juce::OwnedArray<TolvaLabel> labels;
    juce::OwnedArray<juce::AudioProcessorValueTreeState::SliderAttachment> sliderAttachments;
    TolvaTextButton windowButton;
    juce::OwnedArray<juce::AudioProcessorValueTreeState::ButtonAttachment> buttonAttachments;
    juce::OwnedArray<TolvaGRMeter> grMeters;
    juce::OwnedArray<TolvaLoudnessMeter> loudnessMeters;
    juce::OwnedArray<TolvaLUFSReading> readings;
    TessalineLogo logo;
    std::atomic<bool> targetChanged { false };
    std::atomic<float> lufsTarget { -16.0f };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoudnessTab)
};
} // namespace tessaline
