/*
 * Paints the preset bar's chevron buttons. Each paint decodes the stored path for the button's
 * direction, works out a box centred in the button, and fills the path scaled into that box, above
 * a faint tint while hovered.
 */
#include "presets/DirectionButton.h"

#include "look/EditorPalette.h"
#include "presets/ChevronPaths.h"

namespace tessaline
{
namespace
{
// The stored outlines are 10.3 x 16 (left, right) or 16 x 10.3 (down).
constexpr float chevronLength = 16.0f;
constexpr float chevronDepth = 10.3f;
constexpr float hoverTintAlpha = 0.1f;
} // namespace

DirectionButton::DirectionButton()
    : juce::Button ({})
{
    setFocusContainerType (juce::Component::FocusContainerType::focusContainer);
}

juce::Path DirectionButton::createChevron (int direction)
{
    juce::Path path;

    // An unknown direction gets no block, so the path stays empty.
    if (const auto* block = chevrons::blockFor (direction))
    {
        // The final false means the stream reads the stored block in place rather than copying it.
        juce::MemoryInputStream stream (block, chevrons::blockSize, false);
        path.loadPathFromStream (stream);
    }

    return path;
}

juce::Rectangle<float> DirectionButton::getChevronBox (int direction, int width, int height, bool down)
{
    auto w = direction == 2 ? chevronLength : chevronDepth;
    auto h = direction == 2 ? chevronDepth : chevronLength;
    // In a 30 x 24 button, direction 0 gives x 9.85 and y 4 for a 10.3 x 16 box.
    auto x = (float) width * 0.5f - w * 0.5f;
    auto y = (float) height * 0.5f - h * 0.5f;

    if (down)
    {
        // Shrinking by 2 and shifting by 1 keeps the box's centre: pressed, that example becomes
        // 10.85, 5, 8.3 x 14.
        w = juce::jmax (w - 2.0f, 0.0f);
        h = juce::jmax (h - 2.0f, 0.0f);
        x += 1.0f;
        y += 1.0f;
    }

    return { x, y, w, h };
}

void DirectionButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto chevron = createChevron (direction);
    const auto box = getChevronBox (direction, getWidth(), getHeight(), down);

    if (highlighted)
    {
        g.setColour (juce::Colour (palette::freezeOff).withAlpha (hoverTintAlpha));
        // A 2-pixel inset, clamped to zero size on buttons under 4 pixels.
        g.fillRect (juce::Rectangle<float> (2.0f, 2.0f,
                                            (float) juce::jmax (getWidth() - 4, 0),
                                            (float) juce::jmax (getHeight() - 4, 0)));
    }

    // With no chevron, only the hover tint is drawn.
    if (chevron.isEmpty())
        return;

    g.setColour (juce::Colour (lit || highlighted ? palette::white : palette::textGrey));
    // Scaled with its proportions kept, centred in the box.
    g.fillPath (chevron, chevron.getTransformToScaleToFit (box, true, juce::Justification::centred));
}
} // namespace tessaline
