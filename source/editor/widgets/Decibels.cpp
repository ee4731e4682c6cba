/*
 * Turns meter values into text: signed one-decimal decibel readings with a placeholder at or below
 * a floor, and signed integer scale labels drawn beside a tick.
 */
#include "editor/widgets/Decibels.h"

#include <cmath>

namespace tessaline
{
juce::String formatDecibels (float value, float floor, const char* placeholder)
{
    // A NaN reading is no number to show: it takes the placeholder like a reading below range.
    if (value <= floor || std::isnan (value))
        return placeholder != nullptr && *placeholder != 0 ? juce::String (placeholder) : juce::String ("-INF");

    // This rounds the magnitude to tenths and takes the sign from the value: -3.04 gives 30 tenths
    // and reads -3.0, while 12.34 gives 123 tenths and reads +12.3.
    const auto tenths = std::round (std::abs ((double) value) * 10.0);
    return juce::String (value >= 0.0f ? "+" : "-") + juce::String (tenths / 10.0, 1);
}

juce::String formatScaleLabel (int value)
{
    if (value > 0)
        return "+" + juce::String (value);

    if (value == 0)
        return "  0";

    return juce::String (value);
}

void drawScaleLabel (juce::Graphics& g, const juce::Font& font, int value, float x, float tickY)
{
    g.setFont (font);
    const auto text = formatScaleLabel (value);
    const auto width = std::ceil (font.getStringWidthFloat (text));
    const auto height = (int) font.getHeight();
    // Integer-halving the height centres the text on the tick: a font height of 11 gives top =
    // tickY - 4.75.
    const auto top = tickY + 0.25f - (float) (height / 2);

    g.drawText (text, juce::Rectangle<float> (x, top, width, (float) height), juce::Justification::centredLeft,
                false);
}
} // namespace tessaline
