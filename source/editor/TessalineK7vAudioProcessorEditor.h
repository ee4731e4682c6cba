#pragma once

// The window the host or the standalone shell shows: it holds the GUI container at its fixed
// design size and draws it scaled to its own width, which the user may change between 750 and
// 1250 pixels at the container's aspect ratio. The scale is remembered in "sizeRatio".

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

#include "editor/GUI.h"

class TessalineK7vAudioProcessor;

class TessalineK7vAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    static constexpr int minimumWidth = 750;
    static constexpr int maximumWidth = 1250;

    explicit TessalineK7vAudioProcessorEditor (TessalineK7vAudioProcessor& processor);
    ~TessalineK7vAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress& key) override;

    tessaline::GUI& getGui() noexcept { return gui; }

    /** The window size the editor opens at for a stored "sizeRatio". A ratio that is not a
        finite number above 0, or one too large for a window size, counts as 1. */
    static juce::Rectangle<int> initialSizeFor (const juce::var& sizeRatio, int designHeight);

    /** The tab shortcuts: with Ctrl (the command key) pressed, a held '1' selects the first tab
        and otherwise a held '2' the second. Which keys are held is asked of `isKeyHeld`, not read
        from the press. True when a tab was selected. */
    static bool selectTabForShortcut (juce::TabbedComponent* tabs, const juce::KeyPress& key,
                                      const std::function<bool (int keyCode)>& isKeyHeld);

private:
    TessalineK7vAudioProcessor& processor;
    tessaline::GUI gui;
    // The scale last written to the state: a layout pass at an unchanged size (the window system
    // confirming it, say) writes nothing, so it cannot put back a size a host has just restored.
    float recordedScale = -1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TessalineK7vAudioProcessorEditor)
};
