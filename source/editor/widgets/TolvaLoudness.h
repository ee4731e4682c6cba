#pragma once

// The loudness display: a one-line read-out, and a vertical meter with a held-maximum line and
// a value box coloured by how the loudness stands against the target.

#include "editor/widgets/MeterSource.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <functional>

class TessalineK7vAudioProcessor;

namespace tessaline
{
/** Text grey below target - 1 LU; amber up to the target (not holding) or up to 0.2 LU above it
    (holding); above that red, for a holding display only once the over-target count has reached
    the threshold, amber until then. */
juce::Colour loudnessColour (float value, float target, bool holding, int overCount, int overThreshold) noexcept;

/** "<caption>  <value> LUFS", showing the loudness of the moment. */
class TolvaLUFSReading : public juce::Component,
                         public juce::MultiTimer
{
public:
    TolvaLUFSReading (MeterSource source, const juce::String& caption, float floorLufs, float ceilingLufs);
    ~TolvaLUFSReading() override;

    void paint (juce::Graphics&) override;
    void timerCallback (int timerId) override;

    enum TimerIds { displayTimer = 0, resetTimer = 1 };

    juce::String getText() const;

private:
    MeterSource source;
    std::atomic<float> value { 0.0f };
    juce::String caption;
    float floorLufs;
    float heldMax;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TolvaLUFSReading)
};

/** The meter's bar. */
class LUFSPaint : public juce::Component
{
public:
    LUFSPaint (float minLufs, float maxLufs, bool showHeld);

    void paint (juce::Graphics&) override;

    std::atomic<float> value { -60.0f };
    std::atomic<float> held { -60.0f };
    float minLufs, maxLufs;
    bool showHeld;
    float target = -16.0f;
    int overThreshold = 750;
    int overCount = 0;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LUFSPaint)
};

/** The meter's value box: coloured text under the bar. */
class TolvaLoudnessButton : public juce::Component
{
public:
    TolvaLoudnessButton (float floorLufs, float maxLufs, bool hold);

    void paint (juce::Graphics&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    juce::String getText() const;
    juce::Colour getTextColour() const noexcept;

    std::function<void()> onClick;
    std::atomic<float> value { -41.0f };
    bool hover = false;
    bool pressed = false;
    float floorLufs, maxLufs;
    bool hold;
    float target = -16.0f;
    int overThreshold = 750;
    int overCount = 0;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TolvaLoudnessButton)
};

class TolvaLoudnessMeter : public juce::Component,
                           public juce::MultiTimer
{
public:
    TolvaLoudnessMeter (TessalineK7vAudioProcessor& processor, MeterSource source, const juce::String& caption,
                        float minLufs, float maxLufs, bool hold);
    ~TolvaLoudnessMeter() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback (int timerId) override;

    enum TimerIds { pollTimer = 0, holdResetTimer = 1 };

    /** New target loudness: the colours move at the next tick and the over-target count
        starts again. */
    void setTarget (float targetLufs);

    LUFSPaint& getBar() noexcept { return bar; }
    TolvaLoudnessButton& getValueBox() noexcept { return valueBox; }

    static constexpr int barWidth = 35;
    static constexpr int barHeight = 250;

private:
    TessalineK7vAudioProcessor& processor;
    float minLufs, maxLufs;
    bool hold;
    float target = -16.0f;
    float heldMax = -41.0f;
    MeterSource source;
    juce::String caption;
    LUFSPaint bar;
    TolvaLoudnessButton valueBox;
    const std::array<int, 10> marks { -40, -30, -24, -20, -16, -12, -9, -6, -3, 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TolvaLoudnessMeter)
};
} // namespace tessaline
