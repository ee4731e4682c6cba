#pragma once

// The painting shared by the level and loudness bars: a dark inside within a one-pixel frame,
// levels growing from the bottom and a two-pixel held line, on a scale from `minDb` at the
// bottom to `maxDb` at the top.

#include <juce_graphics/juce_graphics.h>

namespace tessaline
{
class MeterBarPainter
{
public:
    /** Fills the whole bar of `width` x `height` with the dark inside. */
    MeterBarPainter (juce::Graphics&, int width, int height, float minDb, float maxDb);

    /** A level in `colour` from the bottom up; nothing at or below the bottom of the scale,
        the full inside above its top. */
    void fillLevel (float level, juce::Colour colour);

    /** The held line at `level`, kept inside the bar. */
    void drawHeldLine (float level, juce::Colour colour);

    /** The frame, drawn last over everything else. */
    void drawFrame();

private:
    juce::Graphics& g;
    int width, height, innerWidth, innerHeight;
    float minDb, maxDb;
};
} // namespace tessaline
