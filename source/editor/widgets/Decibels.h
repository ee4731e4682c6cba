#pragma once

// Number texts of the meters, and the scale labels that sit beside their bars.

#include <juce_graphics/juce_graphics.h>

namespace tessaline
{
/** One decimal place, the magnitude rounded half away from zero, "+" for 0 and above;
    the placeholder (or "-INF" when it is empty) at or below `floor`. */
juce::String formatDecibels (float value, float floor, const char* placeholder);

/** A scale mark's whole number: "+" above 0, "  0" for 0, negatives as written. */
juce::String formatScaleLabel (int value);

/** Draws one scale label left-aligned in a box exactly as wide as its text and one font
    height tall, vertically centred on the tick at `tickY`. */
void drawScaleLabel (juce::Graphics& g, const juce::Font& font, int value, float x, float tickY);
} // namespace tessaline
