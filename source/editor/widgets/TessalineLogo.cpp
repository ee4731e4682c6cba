/*
 * Holds the logo as a Drawable parsed once at construction, from the embedded SVG by default, and
 * draws it centred and scaled into the component's bounds on each paint.
 */
#include "editor/widgets/TessalineLogo.h"

#include "TessalineBinaryData.h"

namespace tessaline
{
TessalineLogo::TessalineLogo()
    : TessalineLogo (TessalineBinaryData::TessalineLogo_svg, (size_t) TessalineBinaryData::TessalineLogo_svgSize)
{
}

TessalineLogo::TessalineLogo (const void* imageData, size_t numBytes)
    : logo (juce::Drawable::createFromImageData (imageData, numBytes))
{
}

void TessalineLogo::paint (juce::Graphics& g)
{
    // Data that did not parse leaves a null drawable, and then nothing is painted.
    if (logo != nullptr)
        logo->drawWithin (g, getLocalBounds().toFloat(), juce::RectanglePlacement::centred, 1.0f);
}
} // namespace tessaline
