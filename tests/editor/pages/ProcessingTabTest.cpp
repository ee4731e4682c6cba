/*
 * Tests the processing tab page: knob binding through the shared table, element placement, the two
 * switches, and how the gate-to-zero parameter drives the page. When the parameter is on, the gate
 * word reads "FREEZE" and the four band gain-reduction meters use a -40…0 scale. When it is off,
 * the word reads "GTZ" and the scale is -20…20. The shown word and scale are checked by rendering:
 * a fresh widget built with the expected word or scale is drawn at the same size and compared
 * pixel by pixel, so no accessor is needed. A host change from another thread must ask for no
 * repaint and shows only at the next timer tick.
 */
#include "editor/pages/ProcessingTab.h"
#include "editor/widgets/WidgetTestSupport.h"
#include "PageTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

using namespace tessaline;
using namespace tessaline::test::pages;

namespace
{
struct ProcessingPage : ::testing::Test
{
    // The page is sized here only once; a test that rebuilds the page must size it again.
    ProcessingPage() { page->setBounds (0, 0, 990, 583); }

    TessalineK7vAudioProcessor processor;
    std::unique_ptr<ProcessingTab> page = std::make_unique<ProcessingTab> (processor);
};

bool samePixels (const juce::Image& a, const juce::Image& b)
{
    // Images of different size never match, so the pixel walk only runs on equal sizes and stops
    // at the first difference.
    if (a.getBounds() != b.getBounds())
        return false;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}

/** Whether the page's gate word reads `word`: it draws exactly as a fresh word does. */
bool gateWordReads (TolvaGateText& shown, const juce::String& word)
{
    // The fresh word's gate source returns 0, and its colour must equal the page's for the pixels
    // to match.
    TolvaGateText expected ([] { return 0; }, word, juce::Colour (0xfa3682d9));
    expected.setBounds (shown.getLocalBounds());
    return samePixels (test::render (shown), test::render (expected));
}

// The index is the gain-reduction meter index: 0–3 are the band meters, and 4 and 5 are LIM and LU
// G/R.
const char* const meterNames[] { "LOW", "MID", "PRES", "HIGH", "LIM", "LU G/R" };

/** Whether a gain-reduction meter carries the scale of `scaleMin` … `scaleMax`: it draws exactly
    as a fresh meter of that name and range with that scale does. */
bool scaleIs (TolvaGRMeter& shown, int meter, float scaleMin, float scaleMax)
{
    // Band meters span -40…0 and the other two span -10…0, so a fresh meter matches only if name,
    // unit, range and scale all agree.
    TolvaGRMeter expected ([] { return 0.0f; }, meterNames[meter], " dB", meter < 4 ? -40.0f : -10.0f, 0.0f);
    expected.setScaleRange (scaleMin, scaleMax);
    expected.setBounds (shown.getLocalBounds());
    return samePixels (test::render (shown), test::render (expected));
}

/** Whether the band meters carry the scale of `scaleMin` … `scaleMax`. */
bool bandScalesAre (ProcessingTab& page, float scaleMin, float scaleMax)
{
    // Stops at the first band meter whose drawing differs.
    for (int band = 0; band < ProcessingTab::numBandMeters; ++band)
        if (! scaleIs (page.getGRMeter (band), band, scaleMin, scaleMax))
            return false;

    return true;
}
} // namespace

// Knobs are 116 wide and sit edge to edge from x 152. Unlike the loudness page, they are focus
// containers. LOWS is knob 4 and HIGHS is knob 5.
TEST_F (ProcessingPage, KnobsAreBoundToTheirParametersInOneRow)
{
    const KnobRow rows[] = {
        { driveIndex, "DRIVE", 0.0f, 35.0f, 0.5f, 25.0f, "dB", { 152, 469, 116, 81 }, { 152, 550, 116, 28 } },
        { freezeGateThresholdIndex, "GATE", -60.0f, 0.0f, 1.0f, -55.0f, "dB", { 268, 469, 116, 81 }, { 268, 550, 116, 28 } },
        { densityIndex, "DENSITY", 0.0f, 100.0f, 1.0f, 50.0f, "%", { 384, 469, 116, 81 }, { 384, 550, 116, 28 } },
        { detailIndex, "DETAIL", 0.0f, 100.0f, 1.0f, 33.0f, "%", { 500, 469, 116, 81 }, { 500, 550, 116, 28 } },
        { lowsIndex, "LOWS", -6.0f, 6.0f, 0.1f, 0.0f, "dB", { 616, 469, 116, 81 }, { 616, 550, 116, 28 } },
        { highsIndex, "HIGHS", -6.0f, 6.0f, 0.1f, 0.0f, "dB", { 732, 469, 116, 81 }, { 732, 550, 116, 28 } },
    };

    for (int i = 0; i < ProcessingTab::numKnobs; ++i)
    {
        checkKnob (processor, page->getKnob (i), page->getCaption (i), rows[i]);
        EXPECT_TRUE (page->getKnob (i).isFocusContainer());
    }
}

// The four band meters sit 121 apart, from x 229, with a gate meter of the same pitch below each
// at y 337.
TEST_F (ProcessingPage, EveryOtherElementSitsAtItsPlace)
{
    struct Case { juce::Component& element; juce::Rectangle<int> bounds; };
    const Case cases[] = {
        { page->getLevels(), { 5, 30, 207, 403 } },
        { page->getGRMeter (0), { 229, 49, 107, 288 } },
        { page->getGRMeter (1), { 350, 49, 107, 288 } },
        { page->getGRMeter (2), { 471, 49, 107, 288 } },
        { page->getGRMeter (3), { 592, 49, 107, 288 } },
        { page->getGRMeter (4), { 740, 49, 107, 288 } },
        { page->getGRMeter (5), { 855, 49, 107, 288 } },
        { page->getGateMeter (0), { 222, 337, 121, 33 } },
        { page->getGateMeter (1), { 343, 337, 121, 33 } },
        { page->getGateMeter (2), { 464, 337, 121, 33 } },
        { page->getGateMeter (3), { 585, 337, 121, 33 } },
        { page->getFreezeLabel(), { 272, 370, 384, 15 } },
        { page->getGateText(), { 414, 394, 100, 30 } },
        { page->getIntegratedReading(), { 733, 337, 236, 40 } },
        { page->getShortTermReading(), { 733, 377, 236, 40 } },
        { page->getLogo(), { 16, 440, 121, 135 } },
        { page->getTessalineBassButton(), { 863, 453, 121, 57 } },
        { page->getGateToZeroButton(), { 863, 510, 121, 58 } },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (c.element.getBounds(), c.bounds) << c.bounds.toString();
        EXPECT_EQ (c.element.getParentComponent(), page.get());
        EXPECT_TRUE (c.element.isVisible());
    }

    EXPECT_EQ (page->getFreezeLabel().text, "GATE OVERRIDE");
    EXPECT_TRUE (page->getIntegratedReading().getText().startsWith ("INTEGRATED   "));
    EXPECT_TRUE (page->getShortTermReading().getText().startsWith ("SHORT TERM   "));
}

// Each switch is checked both ways: a click writes the parameter, and a host write on the message
// thread sets the toggle. Bass starts off, so a click writes 1; gate-to-zero starts on, so a click
// writes 0.
TEST_F (ProcessingPage, SwitchesFollowTheirParametersBothWays)
{
    auto& bass = page->getTessalineBassButton();
    auto& gate = page->getGateToZeroButton();
    EXPECT_EQ (bass.getTitle(), "Tessaline Bass");
    EXPECT_EQ (bass.getDescription(), parameterDescriptions[tessalineBassIndex]);
    EXPECT_EQ (gate.getTitle(), "Gate to Zero");
    EXPECT_EQ (gate.getDescription(), parameterDescriptions[gateToZeroIndex]);
    EXPECT_EQ (gate.offLines, juce::StringArray ("Gate to", "Zero"));
    EXPECT_EQ (gate.onLines, juce::StringArray ("Gate", "Freeze"));
    EXPECT_EQ (gate.onFill, gate.offFill); // only the text tells the state

    EXPECT_FALSE (bass.getToggleState());
    click (bass);
    EXPECT_EQ (valueOf (processor, tessalineBassIndex), 1.0f);
    setFromHost (processor, tessalineBassIndex, 0.0f);
    EXPECT_FALSE (bass.getToggleState());

    EXPECT_TRUE (gate.getToggleState()); // "Gate to Zero" is on by default
    click (gate);
    EXPECT_EQ (valueOf (processor, gateToZeroIndex), 0.0f);
    setFromHost (processor, gateToZeroIndex, 1.0f);
    EXPECT_TRUE (gate.getToggleState());
}

TEST_F (ProcessingPage, TheGateWordAndBandScalesStartFromTheParameter)
{
    // The negative checks show that the rendered comparison can tell the two words and the two
    // scales apart.
    EXPECT_TRUE (gateWordReads (page->getGateText(), "FREEZE"));
    EXPECT_FALSE (gateWordReads (page->getGateText(), "GTZ"));
    EXPECT_TRUE (bandScalesAre (*page, -40.0f, 0.0f));
    EXPECT_FALSE (bandScalesAre (*page, -20.0f, 20.0f));

    setFromHost (processor, gateToZeroIndex, 0.0f);
    page = std::make_unique<ProcessingTab> (processor);
    // The rebuilt page needs its own bounds, or it would render at zero size.
    page->setBounds (0, 0, 990, 583);

    EXPECT_TRUE (gateWordReads (page->getGateText(), "GTZ"));
    EXPECT_FALSE (page->getGateToZeroButton().getToggleState());

    EXPECT_TRUE (bandScalesAre (*page, -20.0f, 20.0f));
}

// The switch, the gate word and the band meters are the components the gate-to-zero parameter
// concerns.
TEST_F (ProcessingPage, GateToZeroFromAnotherThreadShowsAtTheNextTickAndTouchesNoComponentBefore)
{
    // Every component the change concerns counts the repaints it is asked for.
    std::vector<juce::Component*> watched { &page->getGateText(), &page->getGateToZeroButton() };
    for (int band = 0; band < ProcessingTab::numBandMeters; ++band)
        watched.push_back (&page->getGRMeter (band));

    std::vector<test::RepaintCounter*> counters;
    for (auto* c : watched)
        counters.push_back (&test::countRepaints (*c));

    // The host thread joins before the counters are read, so any repaint it asked for would
    // already be counted.
    onAnotherThread ([this] { setFromHost (processor, gateToZeroIndex, 0.0f); });

    for (size_t i = 0; i < counters.size(); ++i)
        EXPECT_EQ (counters[i]->count, 0) << "component " << i << " was touched off the message thread";

    // Removes each component's cached image so the pixel checks below render it directly; the
    // counters are not read after this.
    for (auto* c : watched)
        c->setCachedComponentImage (nullptr);

    EXPECT_TRUE (gateWordReads (page->getGateText(), "FREEZE"));
    EXPECT_TRUE (bandScalesAre (*page, -40.0f, 0.0f));

    // One tick brings both the gate word and the band scales up to date.
    page->timerCallback();
    EXPECT_TRUE (gateWordReads (page->getGateText(), "GTZ"));
    EXPECT_TRUE (bandScalesAre (*page, -20.0f, 20.0f));

    // The LIM and LU G/R meters keep their own scale.
    EXPECT_TRUE (scaleIs (page->getGRMeter (4), 4, -10.0f, 0.0f));
    EXPECT_TRUE (scaleIs (page->getGRMeter (5), 5, -10.0f, 0.0f));

    deliverPendingMessages(); // the switch follows through its attachment on the message thread
    EXPECT_FALSE (page->getGateToZeroButton().getToggleState());

    // Turning the parameter back on restores "FREEZE" and the -40…0 scale after a single tick.
    onAnotherThread ([this] { setFromHost (processor, gateToZeroIndex, 1.0f); });
    page->timerCallback();
    EXPECT_TRUE (gateWordReads (page->getGateText(), "FREEZE"));
    EXPECT_TRUE (bandScalesAre (*page, -40.0f, 0.0f));
}

// Density and bass change from the host thread; after a tick, the gate word and the band scales
// must still show the default.
TEST_F (ProcessingPage, OtherParametersLeaveTheGateWordAndScalesAlone)
{
    onAnotherThread ([this]
    {
        setFromHost (processor, densityIndex, 80.0f);
        setFromHost (processor, tessalineBassIndex, 1.0f);
    });
    page->timerCallback();

    EXPECT_TRUE (gateWordReads (page->getGateText(), "FREEZE"));
    EXPECT_TRUE (bandScalesAre (*page, -40.0f, 0.0f));
}
