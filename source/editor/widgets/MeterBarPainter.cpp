/*
 * Paints one meter bar step by step on the caller's Graphics. The constructor fills the dark
 * inside, then fillLevel and drawHeldLine map dB to rows inside a one-pixel border, and drawFrame
 * comes last so the border covers them.
 */
#include "editor/widgets/MeterBarPainter.h"

#include "look/EditorPalette.h"

#include <algorithm>

namespace tessaline
{
MeterBarPainter::MeterBarPainter (juce::Graphics& graphics, int barWidth, int barHeight, float bottomDb, float topDb)
    : g (graphics),
      width (barWidth),
      height (barHeight),
      innerWidth (std::max (barWidth - 2, 0)),
      innerHeight (std::max (barHeight - 2, 0)),
      minDb (bottomDb),
      maxDb (topDb)
{
    g.fillAll (juce::Colour (palette::darkFill));
}

void MeterBarPainter::fillLevel (float level, juce::Colour colour)
{
    // The negated comparison also rejects NaN.
    if (! (level > minDb))
        return;

    // Example: innerHeight 313, scale -60..10, level -25 gives 35 * 312 / 70 + 1 = 157 pixels; any
    // level above the bottom gets at least one pixel.
    const auto h = std::min (innerHeight,
                             (int) ((std::min (level, maxDb) - minDb) * (float) (innerHeight - 1) / (maxDb - minDb) + 1.0f));
    g.setColour (colour);
    g.fillRect (1, 1 + innerHeight - h, innerWidth, h);
}

void MeterBarPainter::drawHeldLine (float level, juce::Colour colour)
{
    // maxDb maps to row 1 and minDb to row innerHeight, then the row is clamped to 1..innerHeight
    // + 1.
    const auto y = juce::jlimit (1.0f, (float) innerHeight + 1.0f,
                                 (level - minDb) * (1.0f - (float) innerHeight) / (maxDb - minDb) + (float) innerHeight);
    g.setColour (colour);
    g.fillRect (1, (int) y, innerWidth, 2);
}

void MeterBarPainter::drawFrame()
{
    g.setColour (juce::Colour (palette::frameGrey));
    g.drawRect (0, 0, width, height, 1);
}
} // namespace tessaline
