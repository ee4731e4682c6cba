#pragma once

// The "PROCESSING" page: the core processing controls (six knobs, the Tessaline Bass and Gate
// to Zero switches) with what the engine does with them: the levels panel, six gain-reduction
// meters, the band-gate lamps, the processing-gate word and the loudness read-outs.

#include "editor/widgets/FreezeLabel.h"
#include "editor/widgets/TessalineLogo.h"
#include "editor/widgets/TolvaGRMeter.h"
#include "editor/widgets/TolvaGateMeter.h"
#include "editor/widgets/TolvaLabel.h"
#include "editor/widgets/TolvaLevels.h"
#include "editor/widgets/TolvaLoudness.h"
#include "editor/widgets/TolvaRotarySlider.h"
#include "editor/widgets/TolvaTextButton.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

class TessalineK7vAudioProcessor;

namespace tessaline
{
class ProcessingTab : public juce::Component,
                      public juce::AudioProcessorValueTreeState::Listener,
                      public juce::Timer
{
public:
    explicit ProcessingTab (TessalineK7vAudioProcessor& processor);
    ~ProcessingTab() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** Registered for "Gate to Zero"; may run on any thread and only records the new state. */
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    /** Every 20 ms on the message thread: shows a recorded change of "Gate to Zero". */
    void timerCallback() override;

    static constexpr int numKnobs = 6;
    static constexpr int timerIntervalMs = 20;

    /** Gain-reduction meters in order: LOW, MID, PRES, HIGH, LIM, LU G/R. */
    static constexpr int numGRMeters = 6;
    static constexpr int numBandMeters = 4;

    // Children, reachable for the tests and the rendering tool.
    TolvaLevels& getLevels() noexcept { return levels; }
    TolvaRotarySlider& getKnob (int index) { return *knobs[index]; }
    TolvaLabel& getCaption (int index) { return *labels[index]; }
    TolvaTextButton& getTessalineBassButton() noexcept { return tessalineBassButton; }
    TolvaTextButton& getGateToZeroButton() noexcept { return gateToZeroButton; }
    TolvaGRMeter& getGRMeter (int index) { return *grMeters[index]; }
    TolvaGateMeter& getGateMeter (int index) { return *gateMeters[index]; }
    TolvaLUFSReading& getIntegratedReading() { return *readings[0]; }
    TolvaLUFSReading& getShortTermReading() { return *readings[1]; }
    TolvaGateText& getGateText() noexcept { return gateText; }
    TessalineLogo& getLogo() noexcept { return logo; }
    FreezeLabel& getFreezeLabel() noexcept { return freezeLabel; }

private:
    void applyGateMeterRanges();

    TolvaLevels levels;
    TessalineK7vAudioProcessor* processor;
    juce::OwnedArray<TolvaRotarySlider> knobs;
    juce::OwnedArray<TolvaLabel> labels;
    juce::OwnedArray<juce::AudioProcessorValueTreeState::SliderAttachment> sliderAttachments;
    TolvaTextButton tessalineBassButton;
    TolvaTextButton gateToZeroButton;
    juce::OwnedArray<juce::AudioProcessorValueTreeState::ButtonAttachment> buttonAttachments;
    juce::OwnedArray<TolvaGRMeter> grMeters;
    juce::OwnedArray<TolvaGateMeter> gateMeters;
    juce::OwnedArray<TolvaLUFSReading> readings;
    TolvaGateText gateText;
    TessalineLogo logo;
    FreezeLabel freezeLabel;
    std::atomic<bool> gateChanged { false };
    std::atomic<bool> gateToZeroOn { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProcessingTab)
};
} // namespace tessaline
