/*
 * Builds the processing page: six knobs bound to parameters 0 to 5, two switch buttons, six
 * gain-reduction meters, four band gate lamps, the gate word, a freeze label and two LUFS
 * read-outs. Each meter polls a processor getter through a lambda. Children take fixed rectangles
 * on a 1000 by 685 page over the shared panels. The Gate to Zero parameter also changes how the
 * band meters read: the listener records the new state and a flag from any thread, then a 20 ms
 * message-thread timer re-ranges the first four gain-reduction meters and swaps the gate word.
 */
#include "editor/pages/ProcessingTab.h"

#include "core/TessalineK7vAudioProcessor.h"
#include "editor/pages/PageParts.h"
#include "look/EditorPalette.h"
#include "state/ParameterTables.h"

namespace tessaline
{
namespace
{
    const juce::Rectangle<int> levelsBounds { 5, 30, 207, 403 };
    // Indexed like grMeterSpecs: four band meters at 121 px steps from x 229, then LIM and LU G/R
    // in the final panel at the same spots as on the loudness page.
    const juce::Rectangle<int> grMeterBounds[] { { 229, 49, 107, 288 }, { 350, 49, 107, 288 }, { 471, 49, 107, 288 },
                                                 { 592, 49, 107, 288 }, { 740, 49, 107, 288 }, { 855, 49, 107, 288 } };
    // One lamp under each of the four band meters, 121 wide and edge to edge from x 222 to 706.
    const juce::Rectangle<int> gateLampBounds[] { { 222, 337, 121, 33 }, { 343, 337, 121, 33 },
                                                  { 464, 337, 121, 33 }, { 585, 337, 121, 33 } };
    const juce::Rectangle<int> freezeLabelBounds { 272, 370, 384, 15 };
    const juce::Rectangle<int> gateTextBounds { 414, 394, 100, 30 };
    const juce::Rectangle<int> integratedBounds { 733, 337, 236, 40 };
    const juce::Rectangle<int> shortTermBounds { 733, 377, 236, 40 };
    const juce::Rectangle<int> logoBounds { 16, 440, 121, 135 };
    const juce::Rectangle<int> tessalineBassBounds { 863, 453, 121, 57 };
    const juce::Rectangle<int> gateToZeroBounds { 863, 510, 121, 58 };

    // Each knob shares a column with its caption: the knob above, the caption below.
    juce::Rectangle<int> knobColumn (int index) { return { 152 + 116 * index, 469, 116, 109 }; }

    struct GRMeterSpec { const char* name; const char* unit; float minDb; };
    // minDb is only the starting range for the four band meters, which applyGateMeterRanges
    // re-ranges from Gate to Zero before the page is shown.
    const GRMeterSpec grMeterSpecs[] { { "LOW", " dB", -40.0f }, { "MID", " dB", -40.0f }, { "PRES", " dB", -40.0f },
                                       { "HIGH", " dB", -40.0f }, { "LIM", " dB", -10.0f }, { "LU G/R", " LU", -10.0f } };

    const juce::String freezeWord { "FREEZE" };
    const juce::String gateToZeroWord { "GTZ" };
} // namespace

// gateText polls gate state 0 while the band lamps poll states 1 to 4, and it starts on the GTZ
// word until applyGateMeterRanges sets it.
ProcessingTab::ProcessingTab (TessalineK7vAudioProcessor& p)
    : levels (p, 0),
      processor (&p),
      tessalineBassButton ("Tessaline Bass", "Tessaline Bass", true),
      gateToZeroButton ("Gate to Zero", "Gate Freeze", true),
      gateText ([this] { return processor->getGateState (0); }, gateToZeroWord, juce::Colour (palette::accent))
{
    freezeLabel.text = "GATE OVERRIDE";

    // Knob k binds to parameter k, so parameters 0 to 5 must be the six processing knobs in
    // display order; knobs, labels and attachments grow together and share indices.
    for (int k = 0; k < numKnobs; ++k)
    {
        auto* knob = knobs.add (std::make_unique<TolvaRotarySlider>());
        pages::describeControl (*knob, k);
        // Each knob, and the page below, is marked a focus container, so keyboard focus traversal
        // is scoped within it.
        knob->setFocusContainerType (juce::Component::FocusContainerType::focusContainer);
        sliderAttachments.add (pages::attachKnob (*knob, processor->apvts, k));
        labels.add (pages::makeCaption (k));
    }

    setFocusContainerType (juce::Component::FocusContainerType::focusContainer);

    pages::describeControl (tessalineBassButton, tessalineBassIndex);
    pages::describeControl (gateToZeroButton, gateToZeroIndex);
    gateToZeroButton.onFill = juce::Colour (palette::buttonGrey); // only the text tells the state

    buttonAttachments.add (std::make_unique<pages::ButtonAttachment> (
        processor->apvts, parameterNames[tessalineBassIndex], tessalineBassButton));
    buttonAttachments.add (std::make_unique<pages::ButtonAttachment> (
        processor->apvts, parameterNames[gateToZeroIndex], gateToZeroButton));

    for (int i = 0; i < numGRMeters; ++i)
    {
        const auto& spec = grMeterSpecs[i];
        // i is captured by value, so each meter keeps its own index into getMeterLevel.
        grMeters.add (std::make_unique<TolvaGRMeter> ([this, i] { return processor->getMeterLevel (i); },
                                                      spec.name, spec.unit, spec.minDb, 0.0f));
    }

    // Bands run 1 to 4, so gateMeters[band - 1] polls getGateState(band), leaving state 0 to the
    // gate word.
    for (int band = 1; band <= numBandMeters; ++band)
        gateMeters.add (std::make_unique<TolvaGateMeter> ([this, band] { return processor->getGateState (band); },
                                                          juce::String()));

    // Here readings[0] is Integrated and readings[1] Short Term, as resized and the getters
    // expect.
    readings.add (std::make_unique<TolvaLUFSReading> ([this] { return processor->getIntegratedLoudness(); },
                                                      "INTEGRATED ", -60.0f, 0.0f));
    readings.add (std::make_unique<TolvaLUFSReading> ([this] { return processor->getShortTermLoudness(); },
                                                      "SHORT TERM ", -60.0f, 0.0f));

    for (auto* knob : knobs)
    {
        // This runs after the attachment exists, so a Ctrl-click takes the parameter default.
        pages::enableCtrlClickDefault (*knob);
        addAndMakeVisible (knob);
    }

    for (auto* label : labels)
        addAndMakeVisible (label);

    for (auto* meter : grMeters)
        addAndMakeVisible (meter);

    for (auto* lamp : gateMeters)
        addAndMakeVisible (lamp);

    for (auto* reading : readings)
        addAndMakeVisible (reading);

    addAndMakeVisible (tessalineBassButton);
    addAndMakeVisible (gateToZeroButton);
    addAndMakeVisible (levels);
    addAndMakeVisible (logo);
    addAndMakeVisible (freezeLabel);
    addAndMakeVisible (gateText);

    // The listener is added before the current value is read, so a change landing in between still
    // raises the flag for the next tick.
    processor->apvts.addParameterListener (parameterNames[gateToZeroIndex], this);
    // Any nonzero raw value counts as on.
    gateToZeroOn.store (processor->apvts.getRawParameterValue (parameterNames[gateToZeroIndex])->load() != 0.0f);
    applyGateMeterRanges();

    startTimer (timerIntervalMs);
    setSize (1000, 685);
}

ProcessingTab::~ProcessingTab()
{
    // The timer stops before the listener goes, so no tick runs during teardown; the processor
    // must outlive the page, since every getter lambda uses this pointer.
    stopTimer();
    processor->apvts.removeParameterListener (parameterNames[gateToZeroIndex], this);
}

void ProcessingTab::parameterChanged (const juce::String& parameterID, float newValue)
{
    if (parameterID != parameterNames[gateToZeroIndex])
        return;

    // The value goes first, so a tick that sees the flag also sees the value.
    gateToZeroOn.store (newValue != 0.0f);
    gateChanged.store (true);
}

void ProcessingTab::timerCallback()
{
    // exchange clears the flag before the state is read, so a change arriving during the update
    // raises it again for the next tick.
    if (gateChanged.exchange (false))
        applyGateMeterRanges();
}

void ProcessingTab::applyGateMeterRanges()
{
    const auto on = gateToZeroOn.load();

    for (int i = 0; i < numBandMeters; ++i)
    {
        // When on, the four band meters read -40 to 0 and the word reads FREEZE; when off, they
        // read -20 to +20 and the word reads GTZ. LIM and LU G/R, at indices 4 and 5, are never
        // re-ranged.
        if (on)
            grMeters[i]->setScaleRange (-40.0f, 0.0f);
        else
            grMeters[i]->setScaleRange (-20.0f, 20.0f);
    }

    gateText.setText (on ? freezeWord : gateToZeroWord);
}

void ProcessingTab::resized()
{
    levels.setBounds (levelsBounds);

    for (int i = 0; i < numGRMeters; ++i)
        grMeters[i]->setBounds (grMeterBounds[i]);

    for (int i = 0; i < numBandMeters; ++i)
        gateMeters[i]->setBounds (gateLampBounds[i]);

    freezeLabel.setBounds (freezeLabelBounds);
    gateText.setBounds (gateTextBounds);
    readings[0]->setBounds (integratedBounds);
    readings[1]->setBounds (shortTermBounds);
    logo.setBounds (logoBounds);

    for (int i = 0; i < numKnobs; ++i)
    {
        // knobColumn steps 116 px from x 152: knob 0 sits at 152 and knob 5 at 732, ending at 848,
        // just left of the switch column at 863.
        auto column = knobColumn (i);
        placeKnob (column, *knobs[i], *labels[i]);
    }

    tessalineBassButton.setBounds (tessalineBassBounds);
    gateToZeroButton.setBounds (gateToZeroBounds);
}

void ProcessingTab::paint (juce::Graphics& g)
{
    pages::paintPanels (g, "DYNAMICS METERING", "PERSONALIZE");
}
} // namespace tessaline
