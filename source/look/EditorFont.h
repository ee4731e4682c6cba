#pragma once

// The embedded Roboto Regular typeface, shared by the editor and the preset bar.

#include <juce_graphics/juce_graphics.h>

namespace tessaline
{
/** A new font object on the embedded typeface, at the framework's default height; callers set
    the height they draw with. The typeface is parsed once, on first use, and shared. */
juce::Font getEditorFont();
} // namespace tessaline
