/*
 * Tests behaviour that spans the pages: the processing and codec pages each have a highs knob and
 * a lows knob, and each pair shares one parameter. It also checks that the editor's tab container
 * holds the three pages in order, gives each shown page the full 990×583, and pushes a replaced
 * processor state to the levels panels.
 */
#include "editor/EditorTestSupport.h"
#include "editor/pages/CodecTab.h"
#include "editor/pages/LoudnessTab.h"
#include "editor/pages/ProcessingTab.h"
#include "PageTestSupport.h"

#include <gtest/gtest.h>

using namespace tessaline;
using namespace tessaline::test::pages;

// Processing knobs 5 and 4 are paired with codec knobs 3 and 4. A change on either knob must reach
// the parameter and the other knob, and a host value must reach both knobs.
TEST (TabPages, BothHighsAndBothLowsKnobsFollowOneParameter)
{
    TessalineK7vAudioProcessor processor;
    ProcessingTab processing (processor);
    CodecTab enhance (processor);

    struct Pair { int parameter; TolvaRotarySlider& onProcessing; TolvaRotarySlider& onEnhance; };
    const Pair pairs[] = { { highsIndex, processing.getKnob (5), enhance.getKnob (3) },
                           { lowsIndex, processing.getKnob (4), enhance.getKnob (4) } };

    for (const auto& pair : pairs)
    {
        SCOPED_TRACE (parameterNames[pair.parameter].toStdString());

        pair.onProcessing.setValue (2.5, juce::sendNotificationSync);
        EXPECT_FLOAT_EQ (valueOf (processor, pair.parameter), 2.5f);
        EXPECT_DOUBLE_EQ (pair.onEnhance.getValue(), 2.5);

        pair.onEnhance.setValue (-4.0, juce::sendNotificationSync);
        EXPECT_FLOAT_EQ (valueOf (processor, pair.parameter), -4.0f);
        EXPECT_DOUBLE_EQ (pair.onProcessing.getValue(), -4.0);

        setFromHost (processor, pair.parameter, 1.2f);
        // The tolerance allows for the float-to-normalised round trip of 1.2.
        EXPECT_NEAR (pair.onProcessing.getValue(), 1.2, 1e-6);
        EXPECT_NEAR (pair.onEnhance.getValue(), 1.2, 1e-6);
    }
}

TEST (TabPages, TheContainerShowsThePagesAndResyncsTheirLevelsPanelsWhenTheStateIsReplaced)
{
    TessalineK7vAudioProcessor processor;
    auto editor = test::openEditor (processor);
    auto* tabs = editor->getGui().getTabs();

    // Each cast fails, and the matching assertion stops the test, if a tab holds some other page
    // type, so this also pins the tab order.
    auto* processing = dynamic_cast<ProcessingTab*> (tabs->getTabContentComponent (0));
    auto* enhance = dynamic_cast<CodecTab*> (tabs->getTabContentComponent (1));
    auto* loudness = dynamic_cast<LoudnessTab*> (tabs->getTabContentComponent (2));
    ASSERT_NE (processing, nullptr);
    ASSERT_NE (enhance, nullptr);
    ASSERT_NE (loudness, nullptr);

    // Each page is shown in turn; only its size is compared, not its position inside the
    // container.
    for (int tab = 0; tab < 3; ++tab)
    {
        tabs->setCurrentTabIndex (tab);
        EXPECT_EQ (tabs->getTabContentComponent (tab)->getBounds().withZeroOrigin(), juce::Rectangle<int> (990, 583))
            << tab;
    }

    // Both toggles are flipped inside a state copy. replaceState must carry the change to the
    // processing panel (toggle A) and the loudness panel (toggle B) with no user action.
    const auto wasA = processing->getLevels().getIoButton().getToggleState();
    const auto wasB = loudness->getLevels().getIoButton().getToggleState();
    auto state = processor.apvts.copyState();
    state.setProperty (stateIds::levelsToggleA, ! wasA, nullptr);
    state.setProperty (stateIds::levelsToggleB, ! wasB, nullptr);
    processor.apvts.replaceState (state);

    EXPECT_EQ (processing->getLevels().getIoButton().getToggleState(), ! wasA);
    EXPECT_EQ (loudness->getLevels().getIoButton().getToggleState(), ! wasB);

    // The loudness page is shown: the processor meters what its panel now shows.
    EXPECT_EQ (processor.isMeteringOutput(), ! wasB);
}
