#pragma once

// The product logo, drawn from the embedded artwork.

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace tessaline
{
class TessalineLogo : public juce::Component
{
public:
    TessalineLogo();

    /** From other image data; data that does not parse leaves the logo blank. */
    TessalineLogo (const void* imageData, size_t numBytes);

    void paint (juce::Graphics&) override;

    bool hasArtwork() const noexcept { return logo != nullptr; }

private:
    std::unique_ptr<juce::Drawable> logo;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TessalineLogo)
};
} // namespace tessaline
