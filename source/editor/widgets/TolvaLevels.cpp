/*
 * Builds the levels panel in three layers. SingleChannelPaint paints one channel from atomic peak
 * and RMS values plus a held peak. TolvaLevelsMeter owns two channels, polls four sources every 20
 * ms, drops the held peaks each second, and paints the L/R captions and scale. TolvaLevels wires
 * the meter and freeze slider to the processor and switches between input and output metering,
 * hiding the slider while the output is metered.
 */
#include "editor/widgets/TolvaLevels.h"

#include "core/TessalineK7vAudioProcessor.h"
#include "editor/widgets/Decibels.h"
#include "editor/widgets/ProcessorReadings.h"
#include "look/EditorFont.h"
#include "look/EditorPalette.h"
#include "state/ParameterTables.h"

#include <algorithm>

namespace tessaline
{
namespace
{
constexpr int barWidth = 35;
constexpr int barHeight = 315;
} // namespace

SingleChannelPaint::SingleChannelPaint (float minimumDb, float maximumDb)
    : minDb ((float) (int) minimumDb),
      maxDb ((float) (int) maximumDb)
{
}

juce::Colour SingleChannelPaint::heldColour (float heldDb) noexcept
{
    // Example: -1.5 is grey, -1 and -0.3 are amber, 0.2 is red.
    if (heldDb < -1.0f)
        return juce::Colour (palette::textGrey);

    return juce::Colour (heldDb <= 0.0f ? palette::amber : palette::red);
}

void SingleChannelPaint::paint (juce::Graphics& g)
{
    const auto width = getWidth();
    const auto height = getHeight();
    const auto innerWidth = std::max (width - 2, 0);
    const auto innerHeight = std::max (height - 2, 0);
    const auto range = maxDb - minDb;

    g.fillAll (juce::Colour (palette::darkFill));

    auto drawBar = [&] (float level, juce::Colour colour)
    {
        // The negated comparison also rejects NaN.
        if (! (level > minDb))
            return;

        // With the 315-pixel bar, innerHeight is 313; -25 dB gives 35 * 312 / 70 + 1 = 157 pixels,
        // and anything above maxDb fills all 313.
        const auto h = std::min (innerHeight,
                                 (int) ((std::min (level, maxDb) - minDb) * (float) (innerHeight - 1) / range + 1.0f));
        g.setColour (colour);
        g.fillRect (1, 1 + innerHeight - h, innerWidth, h);
    };

    const auto peakNow = peak.load();
    // Peak is drawn first at half alpha and RMS over it, so where the peak is higher it shows as a
    // lighter band above the RMS.
    drawBar (peakNow, juce::Colour (palette::accent).withAlpha ((juce::uint8) 0x80));
    drawBar (rms.load(), juce::Colour (palette::accent));

    // The held mark is raised while painting; once a second the meter drops it back.
    if (peakNow > held)
        held = peakNow;

    // maxDb maps to row 1 and minDb to row innerHeight; a held value below the scale, as after a
    // reset, is clamped to row innerHeight + 1.
    const auto y = juce::jlimit (1.0f, (float) innerHeight + 1.0f,
                                 (held - minDb) * (1.0f - (float) innerHeight) / range + (float) innerHeight);
    g.setColour (heldColour (held));
    g.fillRect (1, (int) y, innerWidth, 2);

    g.setColour (juce::Colour (palette::frameGrey));
    g.drawRect (0, 0, width, height, 1);
}

//==============================================================================
TolvaLevelsMeter::TolvaLevelsMeter (MeterSource peakLeftSource, MeterSource peakRightSource,
                                    MeterSource rmsLeftSource, MeterSource rmsRightSource)
    : peakLeft (std::move (peakLeftSource)),
      peakRight (std::move (peakRightSource)),
      rmsLeft (std::move (rmsLeftSource)),
      rmsRight (std::move (rmsRightSource)),
      left (minDb, maxDb),
      right (minDb, maxDb)
{
    // The channels are child components; this meter paints only the captions and scale itself.
    addAndMakeVisible (left);
    addAndMakeVisible (right);
    startTimer (pollTimer, 20);
    // The hold reset runs on its own one-second timer, apart from the 20 ms poll.
    startTimer (holdResetTimer, 1000);
}

TolvaLevelsMeter::~TolvaLevelsMeter()
{
    stopTimer (pollTimer);
    stopTimer (holdResetTimer);
}

void TolvaLevelsMeter::timerCallback (int timerId)
{
    if (timerId == holdResetTimer)
    {
        // Nothing is repainted here; the lowered mark shows at the channels' next paint, which
        // raises it to the current peak.
        left.held = minDb - 1.0f;
        right.held = minDb - 1.0f;
        return;
    }

    if (timerId != pollTimer)
        return;

    // A change in any one of the four values repaints both channels, and all four sources are read
    // again to store.
    const auto changed = peakLeft() != left.peak.load() || peakRight() != right.peak.load()
                      || rmsLeft() != left.rms.load() || rmsRight() != right.rms.load();

    if (! changed)
        return;

    left.peak = peakLeft();
    right.peak = peakRight();
    left.rms = rmsLeft();
    right.rms = rmsRight();
    left.repaint();
    right.repaint();
}

void TolvaLevelsMeter::resized()
{
    // The bars start 22 pixels down, or at the bottom in a shorter component, and keep their fixed
    // 35 x 315 size at any meter width.
    const auto top = std::min (getHeight(), 22);
    left.setBounds (0, top, barWidth, barHeight);
    right.setBounds (barWidth, top, barWidth, barHeight);
}

void TolvaLevelsMeter::paint (juce::Graphics& g)
{
    const auto height = getHeight();
    const auto captionHeight = std::min (height, 15);
    const auto font = getEditorFont();

    g.setColour (juce::Colour (palette::textGrey));
    g.setFont (font.withHeight (15.0f));
    g.drawFittedText ("L", 0, 0, barWidth, captionHeight, juce::Justification::centred, 1);
    g.drawFittedText ("R", barWidth, 0, barWidth, captionHeight, juce::Justification::centred, 1);

    // Fifteen ticks, -60 to +10 dB, the even ones long and labelled.
    const auto scaleLeft = 2.0f * (float) barWidth;
    // For a tall enough meter this is 15 + 7 + 315 = 337, the bars' bottom edge.
    const auto bottom = (float) (captionHeight + std::min (height - captionHeight, 7) + barHeight);
    // 315 / 14 = 22.5 pixels per 5 dB step.
    const auto spacing = (float) barHeight / 14.0f;
    const auto labelFont = font.withHeight (11.0f);

    for (int i = 0; i < 15; ++i)
    {
        // Ticks 0 to 6 (-60 to -30 dB) move half a pixel up; the rest move half a pixel down.
        const auto y = bottom - (float) i * spacing + (i <= 6 ? -0.5f : 0.5f);
        const auto even = i % 2 == 0;
        g.fillRect (scaleLeft, y, even ? 5.0f : 2.5f, 0.5f);

        if (even)
            drawScaleLabel (g, labelFont, -60 + 5 * i, scaleLeft + 5.0f + 5.0f, y);
    }
}

//==============================================================================
TolvaLevels::TolvaLevels (TessalineK7vAudioProcessor& p, int whichToggle)
    : processor (p),
      toggleIndex (whichToggle),
      meter ([this] { return processor.getPeakLevel (0); },
             [this] { return processor.getPeakLevel (1); },
             [this] { return processor.getRmsLevel (0); },
             [this] { return processor.getRmsLevel (1); }),
      ioButton ("Input", "Output", true),
      freezeSlider ([this] { return readGateState (processor, 0); })
{
    ioButton.setTitle ("Input Output Meter Toggle");
    ioButton.onFill = juce::Colour (palette::buttonGrey);
    ioButton.fitToLines = true;
    ioButton.addListener (this);

    // Binds the slider to the "Freeze Gate Threshold" parameter; the owned array lets the
    // destructor delete the attachment before the slider goes.
    attachments.add (new juce::AudioProcessorValueTreeState::SliderAttachment (
        processor.apvts, "Freeze Gate Threshold", freezeSlider));

    addAndMakeVisible (meter);
    addAndMakeVisible (ioButton);
    addAndMakeVisible (freezeSlider);

    // Applies the stored switch before first use, so the slider's visibility matches it.
    syncFromState();
}

TolvaLevels::~TolvaLevels()
{
    // The attachment must never outlive the slider it drives.
    attachments.clear();
    ioButton.removeListener (this);
}

void TolvaLevels::syncFromState()
{
    // toggleIndex 0 reads the A property and any other value the B property; a missing property
    // counts as input.
    const auto& id = toggleIndex != 0 ? stateIds::levelsToggleB : stateIds::levelsToggleA;
    const auto showOutput = (bool) processor.apvts.state.getProperty (id, false);

    // dontSendNotification keeps buttonClicked from running, so nothing is written back to the
    // processor.
    ioButton.setToggleState (showOutput, juce::dontSendNotification);
    freezeSlider.setVisible (! showOutput);
    resized();
}

void TolvaLevels::buttonClicked (juce::Button*)
{
    const auto showOutput = ioButton.getToggleState();
    // The choice goes to the processor together with this panel's toggle index.
    processor.setLevelsToggle (showOutput, toggleIndex);
    freezeSlider.setVisible (! showOutput);
    resized();
}

void TolvaLevels::resized()
{
    const auto width = getWidth();
    const auto height = getHeight();

    // Example: width 120 gives the meter 25 + 70 = 95, leaving 25 on the left, of which the slider
    // takes 18.
    const auto meterWidth = std::min (width, (int) ((float) (width - 70) * 0.5f + 70.0f));
    // The meter sits under a 7-pixel top gap and is at most 346 tall.
    const auto meterHeight = std::min (std::max (height - 7, 0), 346);

    meter.setBounds (width - meterWidth, 7, meterWidth, meterHeight);

    const auto sliderWidth = std::min (width - meterWidth, 18);
    freezeSlider.setBounds (width - meterWidth - sliderWidth, 7, sliderWidth, meterHeight);

    // The button takes the full width under the meter and all the remaining height.
    ioButton.setBounds (0, meterHeight + 7, width, std::max (height - 7, 0) - meterHeight);
}
} // namespace tessaline
