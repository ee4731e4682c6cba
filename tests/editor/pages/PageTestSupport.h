#pragma once

// Helpers for the tab-page tests: what the host hears, a Ctrl click on a knob, host changes
// from another thread, and the knob table the pages share.

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <map>
#include <thread>

#include "core/TessalineK7vAudioProcessor.h"
#include "editor/EditorTestSupport.h"
#include "editor/widgets/TolvaLabel.h"
#include "editor/widgets/TolvaRotarySlider.h"
#include "state/ParameterTables.h"

namespace tessaline::test::pages
{
using test::click;
using test::deliverPendingMessages;

/** A left click with Ctrl held, at the centre of the knob. */
inline void ctrlClick (juce::Slider& knob)
{
    const auto now = juce::Time::getCurrentTime();
    const auto centre = knob.getLocalBounds().getCentre().toFloat();
    const juce::ModifierKeys mods (juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::leftButtonModifier);
    const juce::MouseEvent press { juce::Desktop::getInstance().getMainMouseSource(), centre, mods, 0.0f, 0.0f, 0.0f,
                                   0.0f, 0.0f, &knob, &knob, now, centre, now, 1, false };
    knob.mouseDown (press);
    knob.mouseUp (press);
}

/** Runs `change` on a thread of its own, as host automation does, and waits for it. */
template <typename Change>
void onAnotherThread (Change change)
{
    std::thread thread (change);
    thread.join();
}

inline void setFromHost (TessalineK7vAudioProcessor& processor, int parameterIndex, float value)
{
    auto* parameter = processor.apvts.getParameter (parameterNames[parameterIndex]);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

inline float valueOf (TessalineK7vAudioProcessor& processor, int parameterIndex)
{
    return processor.apvts.getRawParameterValue (parameterNames[parameterIndex])->load();
}

/** What a host hears from the processor: value changes and gestures, per parameter index. */
struct HostEar : juce::AudioProcessorListener
{
    explicit HostEar (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~HostEar() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { ++changes[index]; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { ++gestureBegins[index]; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { ++gestureEnds[index]; }

    void clear() { changes.clear(); gestureBegins.clear(); gestureEnds.clear(); }

    juce::AudioProcessor& processor;
    std::map<int, int> changes, gestureBegins, gestureEnds;
};

/** One row of a page's knob table. */
struct KnobRow
{
    int parameter;
    const char* caption;
    float start, end, interval, defaultValue;
    const char* suffix;
    juce::Rectangle<int> knobBounds, captionBounds;
};

/** Checks one knob against its row: binding, range, step, suffix, texts, Ctrl click to the
    default, both directions between knob and parameter, and its bounds on the page. */
inline void checkKnob (TessalineK7vAudioProcessor& processor, TolvaRotarySlider& knob, TolvaLabel& caption,
                       const KnobRow& row)
{
    SCOPED_TRACE (parameterNames[row.parameter].toStdString());

    EXPECT_EQ (knob.getTitle(), parameterNames[row.parameter]);
    EXPECT_EQ (knob.getDescription(), parameterDescriptions[row.parameter]);
    EXPECT_EQ (knob.getTextValueSuffix(), juce::String (row.suffix));
    EXPECT_DOUBLE_EQ (knob.getMinimum(), row.start);
    EXPECT_DOUBLE_EQ (knob.getMaximum(), row.end);
    EXPECT_NEAR (knob.getInterval(), row.interval, 1e-6);
    EXPECT_EQ (knob.getBounds(), row.knobBounds);
    EXPECT_EQ (caption.getBounds(), row.captionBounds);
    EXPECT_EQ (caption.lines, juce::StringArray (row.caption));

    // Parameter to knob.
    setFromHost (processor, row.parameter, row.end);
    EXPECT_DOUBLE_EQ (knob.getValue(), row.end);

    // Knob to parameter, snapped to the parameter's step.
    knob.setValue (row.start + 2.4 * row.interval, juce::sendNotificationSync);
    EXPECT_NEAR (valueOf (processor, row.parameter), row.start + 2.0f * row.interval, 1e-4);

    // Ctrl click: the default, whatever the knob showed.
    ctrlClick (knob);
    EXPECT_NEAR (knob.getValue(), row.defaultValue, 1e-4);
    EXPECT_NEAR (valueOf (processor, row.parameter), row.defaultValue, 1e-4);
}
} // namespace tessaline::test::pages
