// The editor window: the size it opens at from "sizeRatio", the resize limits, the scale written
// back, and the tab shortcuts' refusals.

#include <gtest/gtest.h>

#include <limits>

#include "editor/EditorTestSupport.h"

namespace tessaline::test
{
namespace
{
    // One stored "sizeRatio" and what opening an editor must make of it: the window size and the
    // ratio found in the state afterwards. `what` labels the case in failure output.
    struct SizeCase
    {
        // This is held as a juce::var, so a case can store a number or text, as a state restored
        // from text may.
        juce::var sizeRatio;
        int width;
        int height;
        // This is compared exactly as a double. The ratio is written back as the window width over
        // 1000 in single precision, so 0.9 comes back as (double) 0.9f.
        double ratioWrittenBack;
        const char* what;
    };
} // namespace

TEST (EditorWindow, OpensAtTheStoredSizeRatio)
{
    constexpr auto nan = std::numeric_limits<double>::quiet_NaN();
    constexpr auto inf = std::numeric_limits<double>::infinity();

    // The height follows the 1000 by 710 design: 0.75 gives 710 × 0.75 = 532.5 and 1.25 gives
    // 887.5, listed as 532 and 887. The 750 to 1250 width limits do not apply to the opening size,
    // so 0.5 and 2.0 open as stored. A value too large for a window falls back to the design size,
    // like the non-finite ones.
    const SizeCase cases[] {
        { 1.0, 1000, 710, 1.0, "default" },
        { 0.75, 750, 532, 0.75, "smallest" },
        { 1.25, 1250, 887, 1.25, "largest" },
        { 0.9, 900, 639, (double) 0.9f, "products in single precision" },
        { 0.5, 500, 355, 0.5, "below the limits: opens as stored" },
        { 2.0, 2000, 1420, 2.0, "above the limits: opens as stored" },
        { "1.25", 1250, 887, 1.25, "text from a saved state" },
        // Not a finite number above 0: the design size instead of an empty window.
        { 0.0, 1000, 710, 1.0, "zero" },
        { -0.75, 1000, 710, 1.0, "negative" },
        { nan, 1000, 710, 1.0, "NaN" },
        { inf, 1000, 710, 1.0, "infinite" },
        { -inf, 1000, 710, 1.0, "negative infinite" },
        { "wide", 1000, 710, 1.0, "text that is no number" },
        { 1.0e30, 1000, 710, 1.0, "too large for a window" },
    };

    // Each case builds a fresh processor and editor, so no case inherits the size written back by
    // the one before.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TessalineK7vAudioProcessor processor;
        // The property is set before the editor exists, because the opening size is read while the
        // editor is built.
        processor.apvts.state.setProperty (stateIds::sizeRatio, c.sizeRatio, nullptr);

        auto editor = openEditor (processor);
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (editor->getWidth(), c.width);
        EXPECT_EQ (editor->getHeight(), c.height);
        // For the fallback cases the state is rewritten to 1.0, not left holding the bad value.
        EXPECT_EQ ((double) stateProperty (processor, stateIds::sizeRatio), c.ratioWrittenBack);

        // The container keeps its design size and is drawn scaled to the window's width.
        auto& gui = editor->getGui();
        // However large the window, the container keeps its 1000 by 710 bounds.
        EXPECT_EQ (gui.getBounds(), juce::Rectangle<int> (0, 0, 1000, 710));
        // The scale is the window width over 1000 in float: 750 wide gives 0.75f.
        EXPECT_EQ (gui.getTransform(), juce::AffineTransform::scale ((float) c.width / 1000.0f));
    }
}

TEST (EditorWindow, AMissingSizeRatioOpensAtTheDesignSize)
{
    TessalineK7vAudioProcessor processor;
    // Without the property the editor must still open, at 1000 by 710, and must write 1.0 into the
    // state.
    processor.apvts.state.removeProperty (stateIds::sizeRatio, nullptr);

    const auto editor = openEditor (processor);
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 1000, 710));
    EXPECT_EQ ((double) stateProperty (processor, stateIds::sizeRatio), 1.0);
}

TEST (EditorWindow, ResizesKeepTheAspectAndTheWidthLimitsAndRewriteTheRatio)
{
    TessalineK7vAudioProcessor processor;
    const auto editor = openEditor (processor);

    auto* limits = editor->getConstrainer();
    // ASSERT stops the test here, because the lines below dereference `limits`.
    ASSERT_NE (limits, nullptr);
    // This is the design's 1000 / 710 as a single-precision value widened to double, so it is
    // compared exactly.
    EXPECT_EQ (limits->getFixedAspectRatio(), 1.408450722694397);
    // The width limits 750 and 1250 are the ratios 0.75 and 1.25 times the design width.
    EXPECT_EQ (limits->getMinimumWidth(), 750);
    EXPECT_EQ (limits->getMaximumWidth(), 1250);
    EXPECT_TRUE (editor->isResizable());

    // A resize the user asks for goes through the limits.
    struct Case
    {
        juce::Rectangle<int> asked;
        int width;
    };

    // A request above the range is cut to 1250 and one below it is raised to 750. 900 lies inside
    // the range and is kept.
    for (const auto& c : { Case { { 0, 0, 2000, 1500 }, 1250 }, Case { { 0, 0, 300, 200 }, 750 },
                           Case { { 0, 0, 900, 639 }, 900 } })
    {
        // setBoundsConstrained passes the request through the constrainer, unlike setSize.
        editor->setBoundsConstrained (c.asked);
        EXPECT_EQ (editor->getWidth(), c.width);
        // The tolerance of 0.005 allows for heights that are whole pixels and cannot hold the
        // exact aspect.
        EXPECT_NEAR ((double) editor->getWidth() / editor->getHeight(), 1.408450722694397, 0.005);
        EXPECT_EQ ((double) stateProperty (processor, stateIds::sizeRatio), (double) ((float) c.width / 1000.0f));
    }

    // Every size is written back, including one set directly: 900 wide gives the single-precision
    // quotient, widened.
    editor->setSize (900, 639);
    // setSize bypasses the limits yet still writes the ratio: 900 / 1000 in float is
    // 0.8999999761581421.
    EXPECT_EQ ((double) stateProperty (processor, stateIds::sizeRatio), 0.8999999761581421);

    // A reopened editor has the size the user last gave it.
    editor->setSize (1100, 781);
    const auto reopenedRatio = stateProperty (processor, stateIds::sizeRatio);
    // initialSizeFor takes the stored var and the design height: 1100 wide stores 1.1f, and 1.1 ×
    // 710 gives 781, the same size back.
    EXPECT_EQ (TessalineK7vAudioProcessorEditor::initialSizeFor (reopenedRatio, 710),
               juce::Rectangle<int> (0, 0, 1100, 781));
}

TEST (EditorWindow, CtrlWithOneOrTwoHeldSelectsTheFirstTwoTabs)
{
    struct Case
    {
        juce::KeyPress press;
        // The characters the case reports as held down, independent of the real keyboard.
        juce::String held;
        bool consumed;
        int tabAfter;
        const char* what;
    };

    // Only this modifier counts. The Shift case below expects no switch.
    const auto ctrl = juce::ModifierKeys::ctrlModifier;

    // The editor opens on "LOUDNESS" (tab 2) for every case.
    const Case cases[] {
        { { '1', ctrl, 0 }, "1", true, 0, "Ctrl+1" },
        { { '2', ctrl, 0 }, "2", true, 1, "Ctrl+2" },
        { { '2', ctrl, 0 }, "12", true, 0, "both held: the first tab wins" },
        { { 'a', ctrl, 0 }, "2", true, 1, "the held key counts, not the pressed one" },
        { { '3', ctrl, 0 }, "3", false, 2, "no shortcut for the third tab" },
        { { '1', {}, 0 }, "1", false, 2, "without Ctrl" },
        { { '1', juce::ModifierKeys::shiftModifier, 0 }, "1", false, 2, "Shift is not Ctrl" },
        { { '1', ctrl, 0 }, "", false, 2, "nothing held" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TessalineK7vAudioProcessor processor;
        // Every case opens on the third tab, so a switch to tab 0 or 1 is visible and a refusal
        // leaves 2.
        processor.apvts.state.setProperty (stateIds::selectedTab, 2, nullptr);
        const auto editor = openEditor (processor);
        auto* tabs = editor->getGui().getTabs();

        // A key counts as down when its character is in the case's held text, so the outcome does
        // not depend on the test machine's keyboard.
        const auto held = [&c] (int keyCode) { return c.held.containsChar ((juce::juce_wchar) keyCode); };
        // The return value says whether the press was consumed, which decides whether other
        // handlers see it.
        EXPECT_EQ (TessalineK7vAudioProcessorEditor::selectTabForShortcut (tabs, c.press, held), c.consumed);
        EXPECT_EQ (tabs->getCurrentTabIndex(), c.tabAfter);
        // The selected tab is mirrored into the state tree, so a refused shortcut must leave 2
        // there too.
        EXPECT_EQ ((int) stateProperty (processor, stateIds::selectedTab), c.tabAfter) << "the state follows";
    }

    // Selecting the tab already shown is still consumed, and changes nothing.
    TessalineK7vAudioProcessor processor;
    // A fresh processor opens on tab 0, so Ctrl+1 here selects the tab already shown.
    const auto editor = openEditor (processor);
    const auto holdingOne = [] (int keyCode) { return keyCode == '1'; };
    EXPECT_TRUE (TessalineK7vAudioProcessorEditor::selectTabForShortcut (editor->getGui().getTabs(),
                                                                         { '1', ctrl, 0 }, holdingOne));
    EXPECT_EQ (editor->getGui().getTabs()->getCurrentTabIndex(), 0);

    // Without a tab component nothing is selected.
    EXPECT_FALSE (TessalineK7vAudioProcessorEditor::selectTabForShortcut (nullptr, { '1', ctrl, 0 }, holdingOne));
}

TEST (EditorWindow, KeyPressesWithNothingHeldAreLeftToOthers)
{
    TessalineK7vAudioProcessor processor;
    const auto editor = openEditor (processor);
    // A press without Ctrl is never consumed, whatever is held.
    EXPECT_FALSE (editor->keyPressed (juce::KeyPress ('1')));

    // A test machine holds no key down.
    if (! juce::KeyPress::isKeyCurrentlyDown ('1') && ! juce::KeyPress::isKeyCurrentlyDown ('2'))
    {
        // With Ctrl but no key really down, the editor finds nothing held and leaves the press
        // unconsumed. The guard skips this when a key is down on the machine.
        EXPECT_FALSE (editor->keyPressed (juce::KeyPress ('1', juce::ModifierKeys::ctrlModifier, 0)));
    }
}
} // namespace tessaline::test
