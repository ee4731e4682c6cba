#pragma once

// What the three tab pages share: binding a knob to its parameter, and the four dark panels
// with their headings that the processing and loudness pages draw.

#include "editor/widgets/TolvaLabel.h"
#include "editor/widgets/TolvaRotarySlider.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace tessaline::pages
{
using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;

/** Accessibility title and description of a control from the parameter tables. */
void describeControl (juce::Component& control, int parameterIndex);

/** Gives the knob its parameter's unit as value suffix and binds it to the parameter. The
    returned attachment must go before the knob does. */
std::unique_ptr<SliderAttachment> attachKnob (TolvaRotarySlider& knob, juce::AudioProcessorValueTreeState& state,
                                              int parameterIndex);

/** A click with Ctrl held sets the knob to the value the attachment gave for a double-click:
    its parameter's default. */
void enableCtrlClickDefault (juce::Slider& knob);

/** The caption under a knob, in text grey. */
std::unique_ptr<TolvaLabel> makeCaption (int parameterIndex);

/** Page background, the levels, meters, final and bottom panels, and their four headings. */
void paintPanels (juce::Graphics& g, const juce::String& meterHeading, const juce::String& bottomHeading);
} // namespace tessaline::pages
