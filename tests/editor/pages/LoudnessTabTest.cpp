/*
 * Tests the loudness tab page against a live processor, with the page sized 990×583 so its layout
 * matches the expected rectangles. It checks how the knobs are bound, through the shared knob
 * table, where each other element sits, how the window switch behaves, and how the LUFS target
 * reaches the loudness meters. The target moves from the parameter to the meters only on the
 * page's timer tick, which the tests call directly. A host change from another thread must ask for
 * no repaint before that tick. The helpers read each meter's target and over-target count on both
 * its bar and its value box, so a test can see whether a target change restarts the judgement.
 */
#include "editor/pages/LoudnessTab.h"
#include "editor/widgets/WidgetTestSupport.h"
#include "PageTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

using namespace tessaline;
using namespace tessaline::test::pages;

namespace
{
// The processor is declared before the page, so it is built first and outlives the page. The
// constructor sizes the page so the layout runs before any bounds are checked.
struct LoudnessPage : ::testing::Test
{
    LoudnessPage() { page->setBounds (0, 0, 990, 583); }

    /** Every meter, its bar and its value box judge against `target`. */
    void expectTarget (float target)
    {
        // The bar and the value box are checked apart because each holds its own target.
        for (int i = 0; i < LoudnessTab::numLoudnessMeters; ++i)
        {
            auto& meter = page->getLoudnessMeter (i);
            EXPECT_FLOAT_EQ (meter.getBar().target, target) << "meter " << i;
            EXPECT_FLOAT_EQ (meter.getValueBox().target, target) << "meter " << i;
        }
    }

    /** Pretends each meter has counted some ticks over its target. */
    void countOverTarget()
    {
        for (int i = 0; i < LoudnessTab::numLoudnessMeters; ++i)
        {
            // Any nonzero count would do; the tests only look for it dropping to 0 or staying
            // unchanged.
            page->getLoudnessMeter (i).getBar().overCount = 40;
            page->getLoudnessMeter (i).getValueBox().overCount = 40;
        }
    }

    // After countOverTarget this gives 2 × 40 per meter, which is 240 for the three meters.
    int overCountSum()
    {
        int sum = 0;

        for (int i = 0; i < LoudnessTab::numLoudnessMeters; ++i)
            sum += page->getLoudnessMeter (i).getBar().overCount + page->getLoudnessMeter (i).getValueBox().overCount;

        return sum;
    }

    TessalineK7vAudioProcessor processor;
    std::unique_ptr<LoudnessTab> page = std::make_unique<LoudnessTab> (processor);
};
} // namespace

// Row i is checked against getKnob(i), so the table follows the page's knob index order rather
// than left-to-right order: ITU COMPLIANCE is index 4 but sits at x 567, between DRIVE and TRUE
// PEAK. Unlike the processing page, these knobs are not focus containers.
TEST_F (LoudnessPage, KnobsAreBoundToTheirParametersInTheBottomRow)
{
    // Each caption sits directly below its knob: 469 + 81 = 550.
    const KnobRow rows[] = {
        { lufsTargetIndex, "LUFS TARGET", -25.0f, -7.0f, 0.1f, -16.0f, "", { 290, 469, 117, 81 }, { 290, 550, 117, 28 } },
        { lufsDriveIndex, "DRIVE", -5.0f, 2.0f, 0.1f, 0.0f, " LU", { 431, 469, 117, 81 }, { 431, 550, 117, 28 } },
        { truePeakIndex, "TRUE PEAK dBFS", -3.0f, 0.0f, 0.1f, -1.0f, "dB", { 713, 469, 117, 81 }, { 713, 550, 117, 28 } },
        { masterOutIndex, "MASTER OUT", -20.0f, 0.0f, 0.1f, 0.0f, "dB", { 854, 469, 117, 81 }, { 854, 550, 117, 28 } },
        { ituComplianceIndex, "ITU COMPLIANCE", 0.0f, 100.0f, 1.0f, 100.0f, "%", { 567, 469, 127, 81 }, { 567, 550, 127, 28 } },
    };

    for (int i = 0; i < LoudnessTab::numKnobs; ++i)
    {
        checkKnob (processor, page->getKnob (i), page->getCaption (i), rows[i]);
        EXPECT_FALSE (page->getKnob (i).isFocusContainer());
    }
}

// Each element must have its expected bounds, have the page as its direct parent, and be visible.
TEST_F (LoudnessPage, EveryOtherElementSitsAtItsPlace)
{
    struct Case { juce::Component& element; juce::Rectangle<int> bounds; };
    const Case cases[] = {
        { page->getLevels(), { 5, 30, 207, 403 } },
        { page->getLoudnessMeter (0), { 222, 49, 161, 301 } },
        { page->getLoudnessMeter (1), { 383, 49, 161, 301 } },
        { page->getLoudnessMeter (2), { 544, 49, 161, 301 } },
        { page->getGRMeter (0), { 740, 49, 107, 288 } },
        { page->getGRMeter (1), { 855, 49, 107, 288 } },
        { page->getIntegratedReading(), { 733, 337, 236, 40 } },
        { page->getShortTermReading(), { 733, 377, 236, 40 } },
        { page->getLogo(), { 16, 440, 121, 135 } },
        { page->getWindowButton(), { 149, 464, 117, 109 } },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (c.element.getBounds(), c.bounds) << c.bounds.toString();
        EXPECT_EQ (c.element.getParentComponent(), page.get());
        EXPECT_TRUE (c.element.isVisible());
    }

    EXPECT_TRUE (page->getIntegratedReading().getText().startsWith ("INTEGRATED   "));
    EXPECT_TRUE (page->getShortTermReading().getText().startsWith ("SHORT TERM   "));

    // Momentary and Short Term hold their maximum; the 30-second integrated meter does not.
    for (int i = 0; i < LoudnessTab::numLoudnessMeters; ++i)
    {
        EXPECT_EQ (page->getLoudnessMeter (i).getBar().showHeld, i < 2) << i;
        EXPECT_EQ (page->getLoudnessMeter (i).getValueBox().hold, i < 2) << i;
    }
}

// The title stays the same whichever way the switch is set. Both fills are one colour, so only the
// two lines of text show the state. On the message thread, the host change reaches the button with
// no pending messages to deliver.
TEST_F (LoudnessPage, TheControlSwitchFlipsTheWindowAndOnlyItsText)
{
    auto& button = page->getWindowButton();
    EXPECT_EQ (button.getTitle(), "60 second Window");
    EXPECT_EQ (button.getDescription(), parameterDescriptions[sixtySecondWindowIndex]);
    EXPECT_EQ (button.offLines, juce::StringArray ("Tight", "Control"));
    EXPECT_EQ (button.onLines, juce::StringArray ("Dynamic", "Control"));
    EXPECT_EQ (button.onFill, juce::Colour (0xff424242));
    EXPECT_EQ (button.offFill, juce::Colour (0xff424242));

    click (button);
    EXPECT_EQ (valueOf (processor, sixtySecondWindowIndex), 1.0f);
    setFromHost (processor, sixtySecondWindowIndex, 0.0f);
    EXPECT_FALSE (button.getToggleState());
}

TEST_F (LoudnessPage, MetersJudgeAgainstTheTargetFromTheStart)
{
    // The default of -16 is the LUFS TARGET default from the knob table.
    expectTarget (-16.0f);

    setFromHost (processor, lufsTargetIndex, -23.0f);
    // A page rebuilt after the host has set -23 starts from -23, so construction reads the
    // parameter.
    page = std::make_unique<LoudnessTab> (processor);
    expectTarget (-23.0f);
}

TEST_F (LoudnessPage, TheTargetFollowsTheKnobAtTheNextTickAndRestartsTheJudgement)
{
    countOverTarget();
    // A synchronous notification writes the parameter at once. The meters still keep -16 until the
    // tick, and the tick also clears the over-counts.
    page->getKnob (0).setValue (-23.0, juce::sendNotificationSync);

    expectTarget (-16.0f); // not before the tick
    page->timerCallback();
    expectTarget (-23.0f);
    EXPECT_EQ (overCountSum(), 0);
}

TEST_F (LoudnessPage, AHostTargetFromAnotherThreadTouchesNoComponent)
{
    std::vector<test::RepaintCounter*> counters;
    for (int i = 0; i < LoudnessTab::numLoudnessMeters; ++i)
        counters.push_back (&test::countRepaints (page->getLoudnessMeter (i)));

    // The host change runs and finishes on its own thread before any counter is read.
    onAnotherThread ([this] { setFromHost (processor, lufsTargetIndex, -9.5f); });

    for (auto* counter : counters)
        EXPECT_EQ (counter->count, 0);

    expectTarget (-16.0f);
    page->timerCallback();
    expectTarget (-9.5f);
}

// The host changes drive and true peak, and knob 3 (MASTER OUT, by the table order) changes on the
// message thread. After the tick, the target and all six 40-counts must be unchanged.
TEST_F (LoudnessPage, OtherParametersLeaveTheMetersAlone)
{
    countOverTarget();
    onAnotherThread ([this]
    {
        setFromHost (processor, lufsDriveIndex, 1.0f);
        setFromHost (processor, truePeakIndex, -2.0f);
    });
    page->getKnob (3).setValue (-5.0, juce::sendNotificationSync);
    page->timerCallback();

    expectTarget (-16.0f);
    EXPECT_EQ (overCountSum(), 6 * 40);
}
