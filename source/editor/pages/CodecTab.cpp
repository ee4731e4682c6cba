/*
 * Shows one 1000 by 685 page: five rotary knobs in two staggered columns on the left, and on the
 * right four codec choices as a radio group plus a mono-bass toggle. The knobs stay in sync
 * through attachments created by the pages helpers. Each toggle click instead writes its parameter
 * inside a begin and end gesture. A parameter listener, with a timer for calls made off the
 * message thread, brings the toggles back in line whenever the codec or mono-bass parameters
 * change elsewhere. Every child has a fixed pixel rectangle from the tables below.
 */
#include "editor/pages/CodecTab.h"

#include "core/TessalineK7vAudioProcessor.h"
#include "editor/pages/PageParts.h"
#include "look/EditorFont.h"
#include "look/EditorPalette.h"
#include "state/ParameterTables.h"

namespace tessaline
{
namespace
{
    // The four codec toggles stack 56 px apart from y = 138, in the order of the codec choices.
    const juce::Rectangle<int> codecToggleBounds[] { { 515, 138, 366, 56 }, { 515, 194, 366, 56 },
                                                     { 515, 250, 366, 56 }, { 515, 306, 366, 56 } };
    const juce::Rectangle<int> monoBassBounds { 515, 390, 366, 56 };

    // Two staggered columns; the knobs' areas overlap on purpose (each knob is drawn centred).
    const juce::Rectangle<int> knobBounds[] { { 134, 122, 193, 82 }, { 134, 247, 193, 82 }, { 134, 372, 193, 82 },
                                              { 277, 184, 193, 82 }, { 277, 374, 193, 82 } };
    // Index i here matches knobBounds[i], knobs[i], labels[i] and knobParameters[i].
    const juce::Rectangle<int> captionBounds[] { { 134, 209, 193, 26 }, { 134, 334, 193, 26 }, { 134, 459, 193, 26 },
                                                 { 277, 271, 193, 26 }, { 277, 461, 193, 25 } };
    const juce::Rectangle<int> logoBounds { 10, 506, 970, 67 };

    constexpr juce::uint32 ruleGrey = 0xff808080;

    // The vertical middle of a rectangle; knobBounds[3] gives 184 + 82 / 2 = 225.
    float centreHeight (const juce::Rectangle<int>& r) { return (float) r.getY() + (float) r.getHeight() / 2.0f; }
} // namespace

// The first three parameters sit in the left column at x = 134, the last two in the right column
// at x = 277.
const std::array<int, CodecTab::numKnobs> CodecTab::knobParameters { brillianceIndex, presenceIndex,
                                                                     bassTightnessIndex, highsIndex, lowsIndex };

CodecTab::CodecTab (TessalineK7vAudioProcessor& p)
    : processor (&p),
      codecOffToggle ("Off"),
      codecAacToggle ("AAC @ 128 KBps (Fraunhofer) / LAME MP3 (V3.9 and higher) @ 128 KBps / HD Radio @ 96 KBps"),
      codecHeAacToggle ("HEAAC / XEAAC(32-64 KBps) (Faunhofer) / HD Radio @ 32-48 KBps"),
      codecMp3Toggle ("MP3 128 KBPS (Fraunhofer) / HD Radio @ 64 KBps"),
      monoBassToggle ("Mono Bass"),
      signatureTitle ("SONIC SIGNATURE"),
      enhanceTitle ("ENHANCE"),
      codecTitle ("CODEC CAMOUFLAGE")
{
    // Knob, attachment and caption are added in the same order, so their indices stay aligned with
    // the bounds tables.
    for (const auto k : knobParameters)
    {
        auto* knob = knobs.add (std::make_unique<TolvaRotarySlider>());
        pages::describeControl (*knob, k);
        knob->setFocusContainerType (juce::Component::FocusContainerType::focusContainer);
        sliderAttachments.add (pages::attachKnob (*knob, processor->apvts, k));
        labels.add (pages::makeCaption (k));
    }

    for (auto* knob : knobs)
    {
        pages::enableCtrlClickDefault (*knob);
        addAndMakeVisible (knob);
    }

    for (auto* label : labels)
        addAndMakeVisible (label);

    // Index in this array is the codec number the parameter stores.
    codecToggles = { &codecOffToggle, &codecAacToggle, &codecHeAacToggle, &codecMp3Toggle };

    for (size_t i = 0; i < codecToggles.size(); ++i)
    {
        auto* toggle = codecToggles[i];
        toggle->setRadioGroupId (1);
        addAndMakeVisible (toggle);
        // Each toggle passes its own index, which codecToggleClicked turns into the parameter
        // value.
        toggle->onClick = [this, index = (int) i] { codecToggleClicked (index); };
    }

    monoBassToggle.onClick = [this] { monoBassToggleClicked(); };
    addAndMakeVisible (monoBassToggle);

    // Listeners are registered only after every toggle exists, and the first refresh shows the
    // stored state before any change arrives.
    processor->apvts.addParameterListener (parameterNames[codecIndex], this);
    processor->apvts.addParameterListener (parameterNames[monoBassIndex], this);
    refreshCodecToggles();

    setSize (1000, 685);
    addAndMakeVisible (logo);

    startTimer (timerIntervalMs);
}

CodecTab::~CodecTab()
{
    // The timer stops before the listeners go, so neither path can refresh a page being destroyed.
    stopTimer();
    processor->apvts.removeParameterListener (parameterNames[codecIndex], this);
    processor->apvts.removeParameterListener (parameterNames[monoBassIndex], this);
}

void CodecTab::codecToggleClicked (int index)
{
    // Turning one toggle on switches the old one off with a click of its own; only the toggle
    // that is now on speaks for the choice, so the host hears one change per click.
    if (! codecToggles[(size_t) index]->getToggleState())
        return;

    auto* parameter = processor->apvts.getParameter (parameterNames[codecIndex]);
    parameter->beginChangeGesture();
    // Four choices map onto the normalised range in thirds: index 2 sends 2/3, about 0.667.
    parameter->setValueNotifyingHost ((float) index / 3.0f);
    parameter->endChangeGesture();
}

void CodecTab::monoBassToggleClicked()
{
    auto* parameter = processor->apvts.getParameter (parameterNames[monoBassIndex]);
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (monoBassToggle.getToggleState() ? 1.0f : 0.0f);
    parameter->endChangeGesture();
}

// All toggles are cleared first, so a stored codec outside 0 to numCodecs - 1 leaves none on;
// notifications are suppressed so no click handler writes back to the parameter.
void CodecTab::refreshCodecToggles()
{
    for (auto* toggle : codecToggles)
        toggle->setToggleState (false, juce::dontSendNotification);

    const auto codec = (int) processor->apvts.getRawParameterValue (parameterNames[codecIndex])->load();

    if (codec >= 0 && codec < numCodecs)
        codecToggles[(size_t) codec]->setToggleState (true, juce::dontSendNotification);

    const auto monoBass = processor->apvts.getRawParameterValue (parameterNames[monoBassIndex])->load();
    // Any non-zero stored value counts as on.
    monoBassToggle.setToggleState (monoBass != 0.0f, juce::dontSendNotification);
}

void CodecTab::parameterChanged (const juce::String&, float)
{
    // The listener may be called on a thread other than the message thread; then only a flag is
    // set, and the timer performs the refresh there.
    if (juce::MessageManager::existsAndIsCurrentThread())
        refreshCodecToggles();
    else
        refreshPending.store (true);
}

void CodecTab::timerCallback()
{
    // exchange clears the flag as it reads it, so several changes between ticks cause one refresh.
    if (refreshPending.exchange (false))
        refreshCodecToggles();
}

void CodecTab::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();

    g.fillAll (juce::Colour (palette::darkFill));
    g.setColour (juce::Colour (palette::panel));
    g.fillRect (10, 10, w - 20, h - 20);

    g.setColour (juce::Colour (palette::textGrey));
    g.setFont (getEditorFont().withHeight (22.0f));
    g.drawText (signatureTitle, 10, 10, w - 20, 60, juce::Justification::centred, true);

    // The left heading's x follows the width; at 1000 px it is 100 + 20 = 120.
    const auto leftTitleX = juce::roundToInt (w * 0.1) + 20;
    g.setFont (getEditorFont().withHeight (18.0f));
    g.drawText (enhanceTitle, leftTitleX, 80, 366, 20, juce::Justification::centred, true);
    g.drawText (codecTitle, 505, 80, 366, 20, juce::Justification::centred, true);

    g.setColour (juce::Colour (ruleGrey));
    g.drawLine (60.0f, 70.0f, 880.0f, 70.0f, 2.0f);
    g.drawLine (495.0f, 70.0f, 495.0f, 496.0f, 2.0f);

    // Links between the staggered knob columns.
    const auto left = (float) knobBounds[3].getX();
    // The links run from the right column's left edge, x = 277, to the left column's right edge, x
    // = 327.
    const auto right = (float) knobBounds[0].getRight();
    g.setColour (juce::Colour (palette::accent));
    g.drawLine (left, centreHeight (knobBounds[1]), right, centreHeight (knobBounds[3]), 2.0f);
    g.drawLine (left, centreHeight (knobBounds[0]), right, centreHeight (knobBounds[3]), 2.0f);
    // The third link is level, at the bottom left knob's middle height.
    g.drawLine (left, centreHeight (knobBounds[2]), right, centreHeight (knobBounds[2]), 2.0f);
}

void CodecTab::resized()
{
    for (size_t i = 0; i < codecToggles.size(); ++i)
        codecToggles[i]->setBounds (codecToggleBounds[i]);

    monoBassToggle.setBounds (monoBassBounds);

    for (int i = 0; i < numKnobs; ++i)
    {
        knobs[i]->setBounds (knobBounds[i]);
        labels[i]->setBounds (captionBounds[i]);
    }

    logo.setBounds (logoBounds);
}
} // namespace tessaline
