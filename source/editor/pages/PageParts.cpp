/*
 * Holds helpers both tab pages call. They bind a knob to a parameter by its index in the parameter
 * tables, caption it and make Ctrl-click reset it. They also paint the common panels at fixed
 * coordinates for a 1000-wide page.
 */
#include "editor/pages/PageParts.h"

#include "look/EditorFont.h"
#include "look/EditorPalette.h"
#include "state/ParameterTables.h"

namespace tessaline::pages
{
void describeControl (juce::Component& control, int parameterIndex)
{
    control.setTitle (parameterNames[parameterIndex]);
    control.setDescription (parameterDescriptions[parameterIndex]);
}

std::unique_ptr<SliderAttachment> attachKnob (TolvaRotarySlider& knob, juce::AudioProcessorValueTreeState& state,
                                              int parameterIndex)
{
    // The style goes on before the attachment; the attachment then loads the parameter's range,
    // current value and default into the knob.
    applyKnobStyle (knob, parameterUnits[parameterIndex]);
    return std::make_unique<SliderAttachment> (state, parameterNames[parameterIndex], knob);
}

void enableCtrlClickDefault (juce::Slider& knob)
{
    // This keeps the current double-click value and only adds Ctrl as a single-click modifier, so
    // it must run after attachKnob or the knob keeps whatever value it had before.
    knob.setDoubleClickReturnValue (true, knob.getDoubleClickReturnValue(), juce::ModifierKeys::ctrlModifier);
}

std::unique_ptr<TolvaLabel> makeCaption (int parameterIndex)
{
    auto caption = std::make_unique<TolvaLabel> (parameterCaptions[parameterIndex]);
    caption->colour = juce::Colour (palette::textGrey);
    return caption;
}

void paintPanels (juce::Graphics& g, const juce::String& meterHeading, const juce::String& bottomHeading)
{
    g.fillAll (juce::Colour (palette::darkFill));

    g.setColour (juce::Colour (palette::panel));
    g.fillRect (5, 5, 207, 428);
    g.fillRect (222, 5, 485, 428);
    g.fillRect (717, 5, 268, 428);
    g.fillRect (5, 443, 980, 135);

    g.setColour (juce::Colour (palette::textGrey));
    g.setFont (getEditorFont().withHeight (18.0f));
    // Each heading is inset 10 px on both sides of its panel: LEVELS starts at x 15 and spans 187
    // inside the panel at x 5 that spans 207.
    g.drawText ("LEVELS", 15, 15, 187, 10, juce::Justification::centred, true);
    g.drawText (meterHeading, 232, 15, 465, 10, juce::Justification::centred, true);
    g.drawText ("FINAL", 727, 15, 248, 10, juce::Justification::centred, true);
    g.drawText (bottomHeading, 15, 453, 960, 10, juce::Justification::centred, true);
}
} // namespace tessaline::pages
