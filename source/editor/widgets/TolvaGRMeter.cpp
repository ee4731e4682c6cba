/*
 * Shows one reading, polled every 60 ms, as a bar filled down from its top, with the name above,
 * the number below and tick labels to the right. The fill uses the minDb/maxDb given at
 * construction, while setScaleRange only changes which label set scaleLabels picks. The timer
 * keeps the reading in an atomic and repaints only on change; paint reads it back.
 */
#include "editor/widgets/TolvaGRMeter.h"

#include "editor/widgets/Decibels.h"
#include "look/EditorFont.h"
#include "look/EditorPalette.h"

#include <algorithm>

namespace tessaline
{
TolvaGRMeter::TolvaGRMeter (MeterSource meterSource, const juce::String& meterName, const juce::String& meterUnit,
                            float minimumDb, float maximumDb)
    : source (std::move (meterSource)),
      name (meterName),
      unit (meterUnit),
      minDb (minimumDb),
      maxDb (maximumDb),
      scaleMinDb (minimumDb),
      scaleMaxDb (maximumDb)
{
    startTimer (60);
}

void TolvaGRMeter::setScaleRange (float newMinDb, float newMaxDb)
{
    scaleMinDb = newMinDb;
    scaleMaxDb = newMaxDb;
    repaint();
}

void TolvaGRMeter::timerCallback()
{
    // The source is called twice, once to compare and once to store.
    if (source() != value.load())
    {
        value = source();
        repaint();
    }
}

int TolvaGRMeter::barFillHeight (float reading, float minimumDb, float maximumDb) noexcept
{
    // Zero, positive and NaN readings fill nothing.
    if (! (reading < 0.0f))
        return 0;

    // Example: reading -6 on -20..0 gives a length of 14 * 250 / 20 = 175, so 75 pixels are filled
    // from the top; -20 or lower gives length 0 and the full 250.
    const auto length = std::min (barHeight, (int) ((std::max (reading, minimumDb) - minimumDb) * (float) barHeight
                                                    / (maximumDb - minimumDb)));
    return barHeight - length;
}

void TolvaGRMeter::paint (juce::Graphics& g)
{
    const auto width = getWidth();
    const auto height = getHeight();
    const auto font = getEditorFont();

    const auto nameHeight = std::min (height, 15);
    g.setColour (juce::Colour (palette::textGrey));
    g.setFont (font.withHeight (15.0f));
    g.drawFittedText (name, 0, 0, width, nameHeight, juce::Justification::centred, 1);

    const auto valueHeight = std::min (height - nameHeight, 11);
    g.setFont (font.withHeight (11.0f));
    g.setColour (juce::Colour (palette::panel));
    // Readings at or below minDb - 1 show "MAX" instead of a number.
    g.drawFittedText (formatDecibels (value.load(), minDb - 1.0f, "MAX"), 0, height - valueHeight, width, valueHeight,
                      juce::Justification::centred, 1);

    const auto x = (width - barWidth) / 2;
    // The bar starts up to 7 pixels below the name, less when the component is too short.
    const auto top = nameHeight + std::min (height - nameHeight - valueHeight, 7);
    g.setColour (juce::Colour (palette::darkFill));
    g.fillRect (x, top, barWidth, barHeight);

    // The scale starts at the bar's right edge and bottom, and is drawn before the fill and the
    // frame.
    paintScale (g, x + barWidth, top + barHeight);

    const auto fill = barFillHeight (value.load(), minDb, maxDb);

    if (fill > 0)
    {
        g.setColour (juce::Colour (palette::accent));
        g.fillRect (x, top, barWidth, fill);
    }

    g.setColour (juce::Colour (palette::frameGrey));
    g.drawRect (x, top, barWidth, barHeight, 1);
}

juce::Array<int> TolvaGRMeter::scaleLabels (float bottomDb)
{
    // These are exact comparisons: only bottoms of exactly -10 or -20 pick the first two sets.
    if (bottomDb == -10.0f)
        return { -10, -8, -6, -4, -2, 0 };

    if (bottomDb == -20.0f)
        return { -20, -10, 0, 10, 20 };

    return { -40, -30, -20, -10, 0 };
}

void TolvaGRMeter::paintScale (juce::Graphics& g, int right, int bottom) const
{
    // Six ticks 50 pixels apart, each labelled; or nine ticks 31.25 apart, every second labelled.
    const auto labels = scaleLabels (scaleMinDb);
    const auto sixTicks = labels.size() == 6;
    const auto ticks = sixTicks ? 6 : 9;
    const auto labelEvery = sixTicks ? 1 : 2;
    const auto lowerTicks = sixTicks ? 3 : 4;

    // Example: six ticks are 250 / 5 = 50 pixels apart; nine are 250 / 8 = 31.25 apart.
    const auto spacing = (float) barHeight / (float) (ticks - 1);
    const auto font = getEditorFont().withHeight (11.0f);
    g.setColour (juce::Colour (palette::textGrey));

    for (int i = 0; i < ticks; ++i)
    {
        // The lower ticks (three of six, four of nine) move half a pixel up, the rest half a pixel
        // down.
        const auto y = (float) bottom - (float) i * spacing + (i < lowerTicks ? -0.5f : 0.5f);
        g.fillRect ((float) right, y, 5.0f, 0.5f);

        if (i % labelEvery == 0)
            drawScaleLabel (g, font, labels[i / labelEvery], (float) right + 10.0f, y);
    }
}
} // namespace tessaline
