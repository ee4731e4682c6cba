/*
 * Builds the loudness page from the processor's shared state. Five knobs and a window button are
 * bound to parameters through attachments. Three loudness bar meters, two gain-reduction meters
 * and two LUFS read-outs each poll a processor getter through a lambda. Children sit at fixed
 * rectangles on a 1000 by 685 page, over panels drawn by the shared page painter. The LUFS Target
 * parameter reaches the bar meters in two steps: the listener, on whatever thread the change comes
 * from, stores the value and raises a flag; then a 20 ms message-thread timer clears the flag and
 * hands the value to the meters.
 */
#include "editor/pages/LoudnessTab.h"

#include "core/TessalineK7vAudioProcessor.h"
#include "editor/pages/PageParts.h"
#include "look/EditorPalette.h"
#include "state/ParameterTables.h"

namespace tessaline
{
namespace
{
    const juce::Rectangle<int> levelsBounds { 5, 30, 207, 403 };
    // One rectangle per loudness meter, indexed like loudnessMeters (Momentary, Short Term, 30 Sec
    // Int.), each 161 wide and laid edge to edge from x 222 to 705.
    const juce::Rectangle<int> loudnessMeterBounds[] { { 222, 49, 161, 301 }, { 383, 49, 161, 301 },
                                                       { 544, 49, 161, 301 } };
    const juce::Rectangle<int> limBounds { 740, 49, 107, 288 };
    const juce::Rectangle<int> levellerBounds { 855, 49, 107, 288 };
    const juce::Rectangle<int> integratedBounds { 733, 337, 236, 40 };
    const juce::Rectangle<int> shortTermBounds { 733, 377, 236, 40 };
    const juce::Rectangle<int> logoBounds { 16, 440, 121, 135 };
    const juce::Rectangle<int> windowButtonBounds { 149, 464, 117, 109 };

    // Knob-and-caption columns in the order of the knobs: LUFS Target, LUFS Drive, True Peak
    // dBFS, Master Out, ITU Compliance (which reads third from the left).
    const juce::Rectangle<int> knobColumns[] { { 290, 469, 117, 109 }, { 431, 469, 117, 109 }, { 713, 469, 117, 109 },
                                               { 854, 469, 117, 109 }, { 567, 469, 127, 109 } };
} // namespace

// This order fixes each knob's index in knobs, labels and sliderAttachments, and the rectangle it
// takes from knobColumns.
const std::array<int, LoudnessTab::numKnobs> LoudnessTab::knobParameters { lufsTargetIndex, lufsDriveIndex,
                                                                           truePeakIndex, masterOutIndex,
                                                                           ituComplianceIndex };

LoudnessTab::LoudnessTab (TessalineK7vAudioProcessor& p)
    : levels (p, 1),
      processor (&p),
      windowButton ("Tight Control", "Dynamic Control", true)
{
    for (const auto k : knobParameters)
        addKnob (k);

    // Each meter gets its getter, caption and hold flag; Momentary and Short Term are built with
    // hold on, the integrated meter without.
    struct LoudnessMeterSpec { MeterSource source; const char* caption; bool hold; };
    LoudnessMeterSpec meterSpecs[] {
        { [this] { return processor->getMomentaryLoudness(); }, "Momentary", true },
        { [this] { return processor->getShortTermLoudness(); }, "Short Term", true },
        { [this] { return processor->getIntegratedLoudness(); }, "30 Sec Int.", false },
    };

    // All three meters get the range -40 to 0; the specs' getters are moved out, so meterSpecs is
    // not used after this loop.
    for (auto& spec : meterSpecs)
        loudnessMeters.add (std::make_unique<TolvaLoudnessMeter> (*processor, std::move (spec.source), spec.caption,
                                                                  -40.0f, 0.0f, spec.hold));

    pages::describeControl (windowButton, sixtySecondWindowIndex);
    windowButton.onFill = juce::Colour (palette::buttonGrey); // only the text tells the state
    buttonAttachments.add (std::make_unique<pages::ButtonAttachment> (
        processor->apvts, parameterNames[sixtySecondWindowIndex], windowButton));

    // Getter indices 4 and 5 are the same LIM and LU G/R levels that the processing page shows at
    // those positions among its six gain-reduction meters.
    grMeters.add (std::make_unique<TolvaGRMeter> ([this] { return processor->getMeterLevel (4); },
                                                  "LIM", " dB", -10.0f, 0.0f));
    grMeters.add (std::make_unique<TolvaGRMeter> ([this] { return processor->getMeterLevel (5); },
                                                  "LU G/R", " LU", -10.0f, 0.0f));
    // Here readings[0] is Short Term and readings[1] Integrated, the reverse of the processing
    // page; resized and the getters follow this order.
    readings.add (std::make_unique<TolvaLUFSReading> ([this] { return processor->getShortTermLoudness(); },
                                                      "SHORT TERM ", -60.0f, 0.0f));
    readings.add (std::make_unique<TolvaLUFSReading> ([this] { return processor->getIntegratedLoudness(); },
                                                      "INTEGRATED ", -60.0f, 0.0f));

    addAndMakeVisible (levels);
    addAndMakeVisible (logo);

    for (auto* knob : knobs)
    {
        // This must run after the knob's attachment exists, because it copies the double-click
        // value the attachment set; addKnob above makes the attachment first.
        pages::enableCtrlClickDefault (*knob);
        addAndMakeVisible (knob);
    }

    for (auto* label : labels)
        addAndMakeVisible (label);

    for (auto* meter : loudnessMeters)
        addAndMakeVisible (meter);

    addAndMakeVisible (windowButton);

    for (auto* meter : grMeters)
        addAndMakeVisible (meter);

    for (auto* reading : readings)
        addAndMakeVisible (reading);

    // The listener is added before the current value is read, so a change landing between the two
    // still raises the flag, and the next tick applies it.
    processor->apvts.addParameterListener (parameterNames[lufsTargetIndex], this);
    lufsTarget.store (processor->apvts.getRawParameterValue (parameterNames[lufsTargetIndex])->load());
    // This is applied directly, on the message thread, so the meters start at the stored target
    // instead of the field's -16 until the first change.
    applyLoudnessTarget();

    startTimer (timerIntervalMs);
    setSize (1000, 685);
}

LoudnessTab::~LoudnessTab()
{
    // The timer stops before the listener goes, so no tick runs during teardown; the processor
    // must outlive the page, since this pointer is used here and in every meter getter.
    stopTimer();
    processor->apvts.removeParameterListener (parameterNames[lufsTargetIndex], this);
}

void LoudnessTab::addKnob (int parameterIndex)
{
    // knobs, labels and sliderAttachments grow together, so index i in each refers to the same
    // parameter.
    auto* knob = knobs.add (std::make_unique<TolvaRotarySlider>());
    sliderAttachments.add (pages::attachKnob (*knob, processor->apvts, parameterIndex));
    pages::describeControl (*knob, parameterIndex);
    labels.add (pages::makeCaption (parameterIndex));
}

void LoudnessTab::parameterChanged (const juce::String& parameterID, float newValue)
{
    // Only LUFS Target is registered in this file, so this guard just drops any other ID.
    if (parameterID != parameterNames[lufsTargetIndex])
        return;

    // The target goes first, so a tick that sees the flag also sees the target.
    lufsTarget.store (newValue);
    targetChanged.store (true);
}

void LoudnessTab::timerCallback()
{
    // exchange clears the flag before the target is read, so a change arriving while the meters
    // update raises it again and is applied on the next tick.
    if (targetChanged.exchange (false))
        applyLoudnessTarget();
}

void LoudnessTab::applyLoudnessTarget()
{
    const auto target = lufsTarget.load();

    for (auto* meter : loudnessMeters)
        meter->setTarget (target);
}

void LoudnessTab::resized()
{
    levels.setBounds (levelsBounds);

    // This loops over numLoudnessMeters (3), which must match the three specs and the three
    // rectangles above.
    for (int i = 0; i < numLoudnessMeters; ++i)
        loudnessMeters[i]->setBounds (loudnessMeterBounds[i]);

    grMeters[0]->setBounds (limBounds);
    grMeters[1]->setBounds (levellerBounds);
    readings[1]->setBounds (integratedBounds);
    readings[0]->setBounds (shortTermBounds);
    logo.setBounds (logoBounds);
    windowButton.setBounds (windowButtonBounds);

    // knobs[i] takes knobColumns[i], so the fifth knob lands at x 567, between LUFS Drive at 431
    // and True Peak at 713.
    for (int i = 0; i < numKnobs; ++i)
    {
        auto column = knobColumns[i];
        placeKnob (column, *knobs[i], *labels[i]);
    }
}

void LoudnessTab::paint (juce::Graphics& g)
{
    // Only the two middle and bottom headings differ from the processing page; the panels and the
    // LEVELS and FINAL headings are shared.
    pages::paintPanels (g, "ITU-1770 LOUDNESS METERING", "LOUDNESS MANAGEMENT");
}
} // namespace tessaline
