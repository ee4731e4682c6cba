/*
 * A vertical slider from -60 to 0 whose thumb colour follows a gate source polled every 20 ms,
 * recoloured and repainted only when the polled state differs from the one last shown.
 */
#include "editor/widgets/TolvaFreezeSlider.h"

#include "look/EditorPalette.h"

namespace tessaline
{
TolvaFreezeSlider::TolvaFreezeSlider (GateSource source)
    : gateSource (std::move (source))
{
    setRange (-60.0, 0.0);
    setSliderSnapsToMousePosition (false);
    setSliderStyle (juce::Slider::LinearVertical);
    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    setMouseDragSensitivity (315);
    setLookAndFeel (&lookAndFeel);

    // Colours the thumb before the first timer tick, so it starts in the state's colour.
    updateThumbColour();
    startTimer (20);
}

TolvaFreezeSlider::~TolvaFreezeSlider()
{
    stopTimer();
    // The look-and-feel is a member, so the slider's pointer to it is cleared before the member is
    // destroyed.
    setLookAndFeel (nullptr);
}

void TolvaFreezeSlider::timerCallback()
{
    if (gateSource() != gateState.load())
        updateThumbColour();
}

void TolvaFreezeSlider::updateThumbColour()
{
    gateState = gateSource();
    setColour (juce::Slider::thumbColourId,
               juce::Colour (gateState.load() != 0 ? palette::accent : palette::freezeOff));
    repaint();
}
} // namespace tessaline
