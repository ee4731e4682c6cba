/*
 * Paints loudness readings in three forms: a one-line caption with the held maximum as text, a bar
 * with an optional held line, and a number box that also takes clicks. TolvaLoudnessMeter ties a
 * bar and a box to one source. Every 20 ms it reads the source, keeps the highest reading since
 * the last reset, counts polls spent above the target, and stores the values in the children's
 * atomics before repainting them. loudnessColour turns a value, the target and that count into
 * grey, amber or red.
 */
#include "editor/widgets/TolvaLoudness.h"

#include "editor/widgets/Decibels.h"
#include "look/EditorFont.h"
#include "look/EditorPalette.h"

#include <algorithm>

namespace tessaline
{
juce::Colour loudnessColour (float value, float target, bool holding, int overCount, int overThreshold) noexcept
{
    // More than 1 below the target is grey in either mode.
    if (value < target - 1.0f)
        return juce::Colour (palette::textGrey);

    if (holding)
        return juce::Colour (value > target + 0.2f && overCount >= overThreshold ? palette::red : palette::amber);

    // Without hold, any value over the target is red, and the last 1 below it up to the target is
    // amber.
    return juce::Colour (value > target ? palette::red : palette::amber);
}

//==============================================================================
TolvaLUFSReading::TolvaLUFSReading (MeterSource readingSource, const juce::String& readingCaption, float floor,
                                    float /*ceilingLufs*/)
    : source (std::move (readingSource)),
      caption (readingCaption),
      floorLufs (floor),
      heldMax (floor - 1.0f)
{
    startTimer (displayTimer, 80);
    // The reset timer runs every 20 ms and the display timer every 80 ms; the display shows the
    // highest reading since the last reset.
    startTimer (resetTimer, 20);
}

TolvaLUFSReading::~TolvaLUFSReading()
{
    stopTimer (displayTimer);
    stopTimer (resetTimer);
}

void TolvaLUFSReading::timerCallback (int timerId)
{
    if (timerId == resetTimer)
    {
        heldMax = floorLufs - 1.0f;
        return;
    }

    if (timerId != displayTimer)
        return;

    // The text changes only when the maximum since the last reset differs from the value shown.
    heldMax = std::max (heldMax, source());

    if (value.load() != heldMax)
    {
        value = heldMax;
        repaint();
    }
}

juce::String TolvaLUFSReading::getText() const
{
    // Example: caption "M" and -14.25 read "M  -14.3 LUFS"; values at or below floor - 1 read
    // "-Inf".
    return caption + "  " + formatDecibels (value.load(), floorLufs - 1.0f, "-Inf") + " LUFS";
}

void TolvaLUFSReading::paint (juce::Graphics& g)
{
    g.setFont (getEditorFont().withHeight (15.0f));
    g.setColour (juce::Colour (palette::textGrey));
    g.drawFittedText (getText(), 10, 0, std::max (getWidth() - 20, 0), std::max (getHeight(), 0),
                      juce::Justification::centred, 1);
}

//==============================================================================
LUFSPaint::LUFSPaint (float minimum, float maximum, bool withHeld)
    : minLufs ((float) (int) minimum),
      maxLufs ((float) (int) maximum),
      showHeld (withHeld)
{
}

void LUFSPaint::paint (juce::Graphics& g)
{
    const auto width = getWidth();
    const auto height = getHeight();
    const auto innerWidth = std::max (width - 2, 0);
    const auto innerHeight = std::max (height - 2, 0);
    const auto range = maxLufs - minLufs;

    g.fillAll (juce::Colour (palette::darkFill));

    const auto level = value.load();

    if (level > minLufs)
    {
        // Same mapping as the level bars: just above minLufs fills one pixel, and maxLufs or more
        // fills the whole inside.
        const auto h = std::min (innerHeight,
                                 (int) ((std::min (level, maxLufs) - minLufs) * (float) (innerHeight - 1) / range + 1.0f));
        g.setColour (juce::Colour (palette::accent));
        g.fillRect (1, innerHeight - h + 1, innerWidth, h);
    }

    const auto heldLevel = held.load();

    // The held line is skipped when hold is off or the held value is at or below the bottom.
    if (showHeld && heldLevel > minLufs)
    {
        // The held value is clamped to the top before both the position and the colour are worked
        // out.
        const auto v = std::min (heldLevel, maxLufs);
        const auto y = juce::jlimit (1.0f, (float) innerHeight + 1.0f,
                                     (v - minLufs) * (1.0f - (float) innerHeight) / range + (float) innerHeight);
        g.setColour (loudnessColour (v, target, true, overCount, overThreshold));
        g.fillRect (1, (int) y, innerWidth, 2);
    }

    g.setColour (juce::Colour (palette::frameGrey));
    g.drawRect (0, 0, width, height, 1);
}

//==============================================================================
TolvaLoudnessButton::TolvaLoudnessButton (float floor, float maximum, bool holding)
    : floorLufs ((float) (int) floor),
      maxLufs ((float) (int) maximum),
      hold (holding)
{
}

juce::String TolvaLoudnessButton::getText() const
{
    // One decimal place, or "-Inf" at or below floor - 1.
    return formatDecibels (value.load(), floorLufs - 1.0f, "-Inf");
}

juce::Colour TolvaLoudnessButton::getTextColour() const noexcept
{
    // Uses the box's own target and over count, which the owning meter sets.
    return loudnessColour (value.load(), target, hold, overCount, overThreshold);
}

void TolvaLoudnessButton::paint (juce::Graphics& g)
{
    g.setFont (getEditorFont().withHeight (15.0f));
    g.setColour (getTextColour());
    g.drawFittedText (getText(), 0, 5, std::max (getWidth(), 0), std::max (getHeight() - 10, 0),
                      juce::Justification::centred, 1);
}

void TolvaLoudnessButton::mouseEnter (const juce::MouseEvent&)
{
    hover = true;
    repaint();
}

void TolvaLoudnessButton::mouseExit (const juce::MouseEvent&)
{
    hover = false;
    repaint();
}

void TolvaLoudnessButton::mouseDown (const juce::MouseEvent&)
{
    pressed = true;
    repaint();

    // The click fires on press, not on release; with no onClick set, the press only repaints.
    if (onClick)
        onClick();
}

void TolvaLoudnessButton::mouseUp (const juce::MouseEvent&)
{
    pressed = false;
    repaint();
}

//==============================================================================
TolvaLoudnessMeter::TolvaLoudnessMeter (TessalineK7vAudioProcessor& p, MeterSource meterSource,
                                        const juce::String& meterCaption, float minimum, float maximum, bool holding)
    : processor (p),
      minLufs (minimum),
      maxLufs (maximum),
      hold (holding),
      source (std::move (meterSource)),
      caption (meterCaption),
      bar (minimum, maximum, holding),
      valueBox (minimum, maximum, holding)
{
    juce::ignoreUnused (processor);
    addAndMakeVisible (valueBox);
    addAndMakeVisible (bar);
    startTimer (pollTimer, 20);
    // The held maximum resets once a second, while the source is polled every 20 ms.
    startTimer (holdResetTimer, 1000);
}

TolvaLoudnessMeter::~TolvaLoudnessMeter()
{
    stopTimer (pollTimer);
    stopTimer (holdResetTimer);
}

void TolvaLoudnessMeter::setTarget (float targetLufs)
{
    target = targetLufs;
    bar.target = targetLufs;
    valueBox.target = targetLufs;
    bar.overCount = 0;
    valueBox.overCount = 0;
    // A new target restarts both over counts and drops the held maximum to a fixed -41, whatever
    // minLufs is.
    heldMax = -41.0f;
}

void TolvaLoudnessMeter::timerCallback (int timerId)
{
    if (timerId == holdResetTimer)
    {
        // Only the held maximum drops here; the children see the change at the next poll.
        heldMax = -41.0f;
        return;
    }

    if (timerId != pollTimer)
        return;

    const auto reading = source();
    heldMax = std::max (heldMax, reading);

    if (hold)
    {
        // Each poll with the held maximum over the target adds one to both counts, and one poll at
        // or under resets them; at 20 ms per poll, a count of n means about n x 20 ms above
        // target.
        if (heldMax > target)
        {
            ++bar.overCount;
            ++valueBox.overCount;
        }
        else
        {
            bar.overCount = 0;
            valueBox.overCount = 0;
        }
    }

    // When neither the reading nor the held maximum changed, nothing is repainted, even if the
    // over count moved.
    if (reading == bar.value.load() && heldMax == bar.held.load())
        return;

    bar.value = reading;
    bar.held = heldMax;
    bar.repaint();

    // With hold the box shows the held maximum, otherwise the latest reading.
    valueBox.value = hold ? heldMax : reading;
    valueBox.repaint();
}

void TolvaLoudnessMeter::resized()
{
    const auto width = getWidth();
    const auto height = getHeight();
    const auto x = (width - barWidth) / 2;
    // The bar starts 22 pixels down, or at the bottom in a shorter component.
    const auto top = std::min (height, 22);

    bar.setBounds (x, top, barWidth, barHeight);

    constexpr int boxHeight = 27;
    const auto rest = height - top;
    // The 27-pixel box sits flush at the bottom when the space below the bar's top is tall enough;
    // otherwise it is centred on that space and overhangs it. Example: height 40, top 22, rest 18
    // gives y = 40 - 18 + (18 - 27) / 2 = 22 - 4 = 18.
    valueBox.setBounds (x, height - std::min (rest, boxHeight) + (rest < boxHeight ? (rest - boxHeight) / 2 : 0),
                        barWidth, boxHeight);
}

void TolvaLoudnessMeter::paint (juce::Graphics& g)
{
    const auto width = getWidth();
    const auto height = getHeight();
    const auto captionHeight = std::min (height, 15);
    const auto font = getEditorFont();

    g.setColour (juce::Colour (palette::textGrey));
    g.setFont (font.withHeight (15.0f));
    g.drawFittedText (caption, 0, 0, width, captionHeight, juce::Justification::centred, 1);

    const auto scaleLeft = (float) ((width - barWidth) / 2 + barWidth);
    // Lines up with the bar's bottom when the component is tall enough, since the bar starts at 15
    // + 7 = 22.
    const auto bottom = (float) (captionHeight + std::min (height - captionHeight, 7) + barHeight);
    const auto labelFont = font.withHeight (11.0f);

    for (size_t i = 0; i < marks.size(); ++i)
    {
        const auto mark = (float) marks[i];
        // Each mark is placed by its value on the minLufs..maxLufs scale; the first five shift
        // half a pixel up and the later ones half a pixel down.
        const auto y = bottom - (float) barHeight * (mark - minLufs) / (maxLufs - minLufs) + (i <= 4 ? -0.5f : 0.5f);
        g.fillRect (scaleLeft, y, 5.0f, 0.5f);
        drawScaleLabel (g, labelFont, marks[i], scaleLeft + 10.0f, y);
    }
}
} // namespace tessaline
