#include "look/EditorFont.h"

#include "TessalineBinaryData.h"

namespace tessaline
{
juce::Font getEditorFont()
{
    // A function-local static: thread-safe creation on first use, alive until program exit.
    static const juce::Typeface::Ptr typeface = juce::Typeface::createSystemTypefaceFor (
        TessalineBinaryData::RobotoRegular_ttf, (size_t) TessalineBinaryData::RobotoRegular_ttfSize);

    return juce::Font (typeface);
}
} // namespace tessaline
