/*
 * Two gate indicators, each polling a gate source every 20 ms through pollGate. One is a lamp that
 * fills with the accent colour while the state is non-zero, with an optional caption along the
 * bottom; the other is a bold word in its lit colour or the dark fill. Each keeps the last state
 * in an atomic that paint and the getters read. An empty caption or word is kept as a flag, and an
 * empty word paints nothing.
 */
#include "editor/widgets/TolvaGateMeter.h"

#include "look/EditorPalette.h"

#include <algorithm>

namespace tessaline
{
namespace
{
constexpr int captionBand = 20;
constexpr int lampSize = 22;

/** Both gate widgets poll alike: a repaint only when the state changed. */
template <typename Widget>
void pollGate (Widget& widget, const GateSource& source, std::atomic<int>& state)
{
    // The source is called twice, once to compare and once to store.
    if (source() != state.load())
    {
        state = source();
        widget.repaint();
    }
}
} // namespace

TolvaGateMeter::TolvaGateMeter (GateSource gateSource, const juce::String& lampCaption)
    : source (std::move (gateSource)),
      caption (lampCaption),
      noCaption (lampCaption.isEmpty())
{
    startTimer (20);
}

void TolvaGateMeter::timerCallback()
{
    pollGate (*this, source, state);
}

juce::Rectangle<int> TolvaGateMeter::lampBounds (int width, int height, bool hasCaption) noexcept
{
    // Both sizes lose a 5-pixel margin on each side, floored at zero.
    auto c = std::max (height - 10, 0);
    const auto d = std::max (width - 10, 0);

    // With a caption the lamp is centred in the area above the 20-pixel caption band.
    if (hasCaption)
        c -= std::min (c, captionBand);

    // Example: 100 x 100 with a caption gives c = 90 - 20 = 70 and d = 90, so the 22-pixel lamp
    // sits at (39, 29).
    return { d / 2 + 5 - lampSize / 2, c / 2 + 5 - lampSize / 2, lampSize, lampSize };
}

void TolvaGateMeter::paint (juce::Graphics& g)
{
    const auto c = std::max (getHeight() - 10, 0);
    const auto d = std::max (getWidth() - 10, 0);

    if (! noCaption)
    {
        const auto captionHeight = std::min (c, captionBand);
        g.setColour (juce::Colour (palette::white));
        g.setFont (juce::Font (18.0f));
        // The caption band sits at the bottom of the inset area, below where lampBounds centres
        // the lamp.
        g.drawFittedText (caption, 5, 5 + c - captionHeight, d, captionHeight, juce::Justification::centred, 1);
    }

    const auto lamp = lampBounds (getWidth(), getHeight(), ! noCaption).toFloat();
    g.setColour (juce::Colour (state.load() != 0 ? palette::accent : palette::darkFill));
    g.fillEllipse (lamp);
    g.setColour (juce::Colour (palette::frameGrey));
    g.drawEllipse (lamp, 1.0f);
}

//==============================================================================
TolvaGateText::TolvaGateText (GateSource gateSource, const juce::String& word, juce::Colour lit)
    : source (std::move (gateSource)),
      text (word),
      noText (word.isEmpty()),
      litColour (lit)
{
    startTimer (20);
}

void TolvaGateText::timerCallback()
{
    pollGate (*this, source, state);
}

void TolvaGateText::setText (const juce::String& newText)
{
    // The flag is updated with the text, so setting an empty text hides the word.
    text = newText;
    noText = newText.isEmpty();
    repaint();
}

void TolvaGateText::paint (juce::Graphics& g)
{
    if (noText)
        return;

    g.setColour (state.load() != 0 ? litColour : juce::Colour (palette::darkFill));
    g.setFont (juce::Font (18.0f, juce::Font::bold));
    g.drawFittedText (text, 5, 5, std::max (getWidth() - 10, 0), std::max (getHeight() - 10, 0),
                      juce::Justification::centred, 1);
}
} // namespace tessaline
