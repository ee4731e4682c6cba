// The GUI container: its layout, the tabs, the bypass switch and the state it keeps in the
// processor's state tree across state replacements.

#include <gtest/gtest.h>

#include <thread>

#include "core/ProcessorTestSupport.h"
#include "editor/EditorTestSupport.h"

namespace tessaline::test
{
namespace
{
    // Opens the editor and keeps its GUI container at hand. `editor` is declared before `gui`, so
    // it is initialised first and the reference points into a live editor. The reference is valid
    // only while `editor` lives.
    struct Opened
    {
        explicit Opened (TessalineK7vAudioProcessor& p) : editor (openEditor (p)), gui (editor->getGui()) {}

        std::unique_ptr<TessalineK7vAudioProcessorEditor> editor;
        GUI& gui;
    };

    /** The colour of one pixel of the container as drawn at its design size. */
    juce::Colour pixelAt (GUI& gui, juce::Point<int> point)
    {
        // The snapshot is taken at scale 1.0 and clipped to the container, so pixel coordinates
        // are design coordinates whatever the window's scale.
        const auto image = gui.createComponentSnapshot (gui.getLocalBounds(), true, 1.0f);
        return image.getPixelAt (point.x, point.y);
    }

    /** Colours equal but for the renderer's rounding (premultiplied alpha, 8-bit blends). */
    testing::AssertionResult closeColours (juce::Colour actual, juce::Colour expected)
    {
        // Each channel may differ by up to 2, which covers rounding in premultiplied-alpha
        // blending.
        const auto near = [] (juce::uint8 a, juce::uint8 b) { return std::abs ((int) a - (int) b) <= 2; };

        if (near (actual.getAlpha(), expected.getAlpha()) && near (actual.getRed(), expected.getRed())
            && near (actual.getGreen(), expected.getGreen()) && near (actual.getBlue(), expected.getBlue()))
            return testing::AssertionSuccess();

        // The failure message shows both colours with their alpha, so a mismatch in transparency
        // is visible.
        return testing::AssertionFailure() << actual.toDisplayString (true) << " is not " << expected.toDisplayString (true);
    }

    /** The state text with one property of the root element replaced. */
    juce::String withRootProperty (TessalineK7vAudioProcessor& processor, const juce::Identifier& id,
                                   const juce::var& value)
    {
        // Only a copy is changed, and the live tree stays as it was until the returned text is
        // restored.
        auto state = processor.apvts.copyState();
        state.setProperty (id, value, nullptr);
        return state.createXml()->toString();
    }
} // namespace

TEST (GUIContainer, LaysOutTheTopBarTabsAndVersionLine)
{
    TessalineK7vAudioProcessor processor;
    Opened opened (processor);
    auto& gui = opened.gui;

    EXPECT_EQ (gui.getBounds(), juce::Rectangle<int> (0, 0, 1000, 710));
    EXPECT_EQ (gui.getProductMenu().getBounds(), juce::Rectangle<int> (17, 5, 185, 38));
    EXPECT_EQ (gui.getPresetBar().getBounds(), juce::Rectangle<int> (484, 7, 325, 38));
    EXPECT_EQ (gui.getBypassButton().getBounds(), juce::Rectangle<int> (888, 7, 95, 38));
    ASSERT_NE (gui.getTabs(), nullptr);
    // The tab component is 608 high with a 25-pixel tab bar, which leaves each page 990 by 583.
    EXPECT_EQ (gui.getTabs()->getBounds(), juce::Rectangle<int> (5, 66, 990, 608));
    EXPECT_EQ (gui.getTabBarDepth(), 25);

    for (int tab = 0; tab < 3; ++tab)
    {
        // Only the current page has a content component to measure, so each tab is selected in
        // turn.
        gui.getTabs()->setCurrentTabIndex (tab);
        ASSERT_NE (gui.getTabs()->getCurrentContentComponent(), nullptr);
        EXPECT_EQ (gui.getTabs()->getCurrentContentComponent()->getBounds().getWidth(), 990);
        EXPECT_EQ (gui.getTabs()->getCurrentContentComponent()->getBounds().getHeight(), 583);
    }

    EXPECT_EQ (gui.getVersionText(), "Version 2.1.0 x64");
    const auto versionLine = gui.getVersionLineBounds();
    // The version line starts at y 680 and is 30 high, ending at the container's bottom edge of
    // 710.
    EXPECT_EQ (versionLine.getPosition(), juce::Point<int> (30, 680));
    EXPECT_EQ (versionLine.getHeight(), 30);
    // The width is checked within a range, not exactly.
    EXPECT_GT (versionLine.getWidth(), 100);
    EXPECT_LT (versionLine.getWidth(), 200);
}

TEST (GUIContainer, NamesItsTabsForReadersAndAccessibilityClients)
{
    TessalineK7vAudioProcessor processor;
    Opened opened (processor);
    auto& bar = opened.gui.getTabs()->getTabbedButtonBar();

    const juce::StringArray names { "PROCESSING", "ENHANCE", "LOUDNESS" };
    // The titles are what accessibility clients read, and they differ from the shown names:
    // ENHANCE is titled "Codec Tab".
    const juce::StringArray titles { "Processing Tab", "Codec Tab", "Loudness Tab" };

    ASSERT_EQ (bar.getNumTabs(), 3);
    EXPECT_EQ (bar.getTabNames(), names);

    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (bar.getTabButton (i)->getTitle(), titles[i]);
        // Every tab button must take keyboard focus, so the tabs can be reached without a mouse.
        EXPECT_TRUE (bar.getTabButton (i)->getWantsKeyboardFocus());
    }

    EXPECT_TRUE (opened.gui.getTabs()->getWantsKeyboardFocus());

    auto& bypass = opened.gui.getBypassButton();
    EXPECT_EQ (bypass.getTitle(), "Bypass");
    EXPECT_EQ (bypass.getDescription(), "Bypasses TessalineK7v algorithm");
}

TEST (GUIContainer, BypassSwitchDrivesTheProcessorAndCoversThePages)
{
    TessalineK7vAudioProcessor processor;
    Opened opened (processor);
    auto& bypass = opened.gui.getBypassButton();
    // A point inside the pages area, below the top bar.
    const juce::Point<int> insidePages { 500, 300 };
    // The page is captured uncovered first, so the covered pixel can be compared with the same
    // pixel under the cover.
    const auto uncovered = pixelAt (opened.gui, insidePages);

    ASSERT_FALSE (bypass.getToggleState());
    // `click` toggles the button and delivers the messages it posts, so the processor and the
    // state have been updated when the checks run.
    click (bypass);
    EXPECT_TRUE (bypass.getToggleState());
    EXPECT_TRUE (processor.isBypassed());
    EXPECT_TRUE ((bool) stateProperty (processor, stateIds::bypassToggle));
    // The pages must show the uncovered pixel overlaid with the translucent cover colour, allowing
    // for blend rounding.
    EXPECT_TRUE (closeColours (pixelAt (opened.gui, insidePages), uncovered.overlaidWith (juce::Colour (0x7851575e))));
    // The top bar keeps its exact colour, so the cover stops below it and the switch stays
    // reachable.
    EXPECT_EQ (pixelAt (opened.gui, { 400, 30 }), juce::Colour (0xff424242)) << "the top bar is not covered";

    click (bypass);
    EXPECT_FALSE (bypass.getToggleState());
    EXPECT_FALSE (processor.isBypassed());
    EXPECT_FALSE ((bool) stateProperty (processor, stateIds::bypassToggle));
    // Exact equality here: turning bypass off leaves no trace of the cover.
    EXPECT_EQ (pixelAt (opened.gui, insidePages), uncovered);
}

TEST (GUIContainer, OpensShowingTheProcessorsBypassFlag)
{
    TessalineK7vAudioProcessor processor;
    // The flag is set on the processor before any editor exists, so the switch must read it when
    // it is built.
    processor.setBypass (true);

    Opened opened (processor);
    EXPECT_TRUE (opened.gui.getBypassButton().getToggleState());
}

TEST (GUIContainer, OpensOnTheStoredTabAndPushesThatPagesLevelsToggle)
{
    struct Case
    {
        // This is held as a var so that indices outside 0 to 2 can be stored.
        juce::var selectedTab;
        int shownTab;
        bool meteringOutputAfter;
    };

    // levelsToggleA is false, levelsToggleB true; the processor starts metering the output.
    const Case cases[] {
        { 0, 0, false },
        { 1, 1, true }, // the enhance page has no levels panel: the processor's choice stays
        { 2, 2, true },
        { 7, -1, true }, // out of range: no page, nothing pushed
        { -1, -1, true },
    };

    for (const auto& c : cases)
    {
        // Failures are labelled with the stored tab value as text.
        SCOPED_TRACE (c.selectedTab.toString());
        TessalineK7vAudioProcessor processor;
        processor.apvts.state.setProperty (stateIds::levelsToggleA, false, nullptr);
        processor.apvts.state.setProperty (stateIds::levelsToggleB, true, nullptr);
        processor.apvts.state.setProperty (stateIds::selectedTab, c.selectedTab, nullptr);
        // The processor starts out metering the output. Of the cases, only opening on tab 0 turns
        // that off, through levelsToggleA being false.
        processor.setLevelsToggle (true, 1);

        Opened opened (processor);
        // An index outside the three pages leaves no tab selected, reported as -1, and no levels
        // toggle is pushed.
        EXPECT_EQ (opened.gui.getTabs()->getCurrentTabIndex(), c.shownTab);
        EXPECT_EQ (processor.isMeteringOutput(), c.meteringOutputAfter);
    }
}

TEST (GUIContainer, WritesTheShownTabAndReadsItBackAfterAStateReplacement)
{
    TessalineK7vAudioProcessor processor;
    Opened opened (processor);
    auto* tabs = opened.gui.getTabs();

    // A click on a tab goes through the tab bar's change path.
    tabs->getTabbedButtonBar().setCurrentTabIndex (2);
    EXPECT_EQ ((int) stateProperty (processor, stateIds::selectedTab), 2);
    tabs->getTabbedButtonBar().setCurrentTabIndex (1);
    EXPECT_EQ ((int) stateProperty (processor, stateIds::selectedTab), 1);

    // A host state restore replaces the tree: the container follows the restored tab.
    restoreFromText (processor, withRootProperty (processor, stateIds::selectedTab, 2));
    EXPECT_EQ (tabs->getCurrentTabIndex(), 2);

    // ...and keeps writing into the new tree.
    tabs->getTabbedButtonBar().setCurrentTabIndex (0);
    // Writing still reaches the live tree, so the container moved to the new tree after the
    // replacement.
    EXPECT_EQ ((int) stateProperty (processor, stateIds::selectedTab), 0);

    // A restored state without the property shows the first page.
    auto state = processor.apvts.copyState();
    state.setProperty (stateIds::selectedTab, 1, nullptr);
    // A replaceState call made directly is followed as well.
    processor.apvts.replaceState (state);
    EXPECT_EQ (tabs->getCurrentTabIndex(), 1);
    state = processor.apvts.copyState();
    state.removeProperty (stateIds::selectedTab, nullptr);
    restoreFromText (processor, state.createXml()->toString());
    // A restored tree without the property falls back to the first page, not to the tab shown
    // before.
    EXPECT_EQ (tabs->getCurrentTabIndex(), 0);
}

TEST (GUIContainer, APresetLoadKeepsTheTabTheLevelsTogglesAndTheBypass)
{
    TessalineK7vAudioProcessor processor;
    Opened opened (processor);
    auto* tabs = opened.gui.getTabs();

    tabs->getTabbedButtonBar().setCurrentTabIndex (2);
    // This sets the levels toggle off, and levelsToggleB in the state is expected to read false
    // after the preset load below.
    processor.setLevelsToggle (false, 1);
    click (opened.gui.getBypassButton());

    // Loading the preset must leave the tab, the bypass switch and the levels toggle as set above.
    processor.getPresetManager().loadFactoryPreset ("default_-16LUFS");

    EXPECT_EQ (tabs->getCurrentTabIndex(), 2);
    EXPECT_TRUE (opened.gui.getBypassButton().getToggleState());
    EXPECT_TRUE (processor.isBypassed());
    EXPECT_FALSE ((bool) stateProperty (processor, stateIds::levelsToggleB));
    EXPECT_FALSE (processor.isMeteringOutput());
}

TEST (GUIContainer, AHostStateRestoreBringsTheBypassSwitchInLineWithTheRestoredFlag)
{
    TessalineK7vAudioProcessor processor;
    Opened opened (processor);
    auto& bypass = opened.gui.getBypassButton();

    // The tree is replaced before the processor takes the restored flag: the switch catches up
    // once the restore has finished.
    restoreFromText (processor, withRootProperty (processor, stateIds::bypassToggle, true));
    deliverPendingMessages();
    EXPECT_TRUE (processor.isBypassed());
    EXPECT_TRUE (bypass.getToggleState());

    restoreFromText (processor, withRootProperty (processor, stateIds::bypassToggle, false));
    deliverPendingMessages();
    EXPECT_FALSE (processor.isBypassed());
    EXPECT_FALSE (bypass.getToggleState());
}

TEST (GUIContainer, AHostStateRestoreOnAnotherThreadLeavesTheComponentsToTheMessageThread)
{
    TessalineK7vAudioProcessor processor;
    Opened opened (processor);
    auto* tabs = opened.gui.getTabs();
    auto& bypass = opened.gui.getBypassButton();
    processor.setLevelsToggle (false, 1);

    auto restored = processor.apvts.copyState();
    restored.setProperty (stateIds::selectedTab, 2, nullptr);
    restored.setProperty (stateIds::bypassToggle, true, nullptr);
    restored.setProperty (stateIds::levelsToggleB, true, nullptr);
    const auto text = restored.createXml()->toString();

    std::thread host ([&] { restoreFromText (processor, text); });
    // join waits for the restore to finish, so the checks below see it complete.
    host.join();

    // The restore itself is done, the components have not been touched...
    EXPECT_TRUE (processor.isBypassed());
    EXPECT_EQ (tabs->getCurrentTabIndex(), 0);
    EXPECT_FALSE (bypass.getToggleState());

    // ...until the message thread follows.
    deliverPendingMessages();
    EXPECT_EQ (tabs->getCurrentTabIndex(), 2);
    EXPECT_TRUE (bypass.getToggleState());
    // Metering the output follows from the restored levelsToggleB once the message thread has
    // shown tab 2.
    EXPECT_TRUE (processor.isMeteringOutput());
}

TEST (GUIContainer, ProductMenuOffersAboutAndNeverKeepsASelection)
{
    TessalineK7vAudioProcessor processor;
    Opened opened (processor);
    auto& menu = opened.gui.getProductMenu().comboBox;

    ASSERT_EQ (menu.getNumItems(), 1);
    EXPECT_EQ (menu.getItemText (0), "About");
    EXPECT_EQ (menu.getItemId (0), 1);
    // Id 0 means nothing is selected, so the box shows no chosen item.
    EXPECT_EQ (menu.getSelectedId(), 0);

    // Rebuilding (as after every choice) leaves it empty-handed again.
    menu.setSelectedId (1, juce::dontSendNotification);
    // Rebuilding must clear the selection again. The messages it posts are delivered before the
    // checks.
    opened.gui.getProductMenu().rebuildMenu();
    deliverPendingMessages();
    EXPECT_EQ (menu.getSelectedId(), 0);
    EXPECT_EQ (menu.getNumItems(), 1);
    EXPECT_EQ (opened.gui.getAboutWindow(), nullptr);
}

TEST (GUIContainer, ProductMenuTintsItsAreaUnderTheMouse)
{
    // The dropdown is tested without a container, at the product menu's size.
    TolvaAccountDropdown menu;
    menu.setBounds (0, 0, 185, 38);

    const auto cornerColour = [&menu]
    {
        // The pixel at (1, 1) lies inside the tinted area near the corner.
        return menu.createComponentSnapshot (menu.getLocalBounds(), true, 1.0f).getPixelAt (1, 1);
    };

    const auto event = [&menu]
    {
        const auto now = juce::Time::getCurrentTime();
        // A mouse event at the origin, with the menu as both event and originating component. Only
        // its arrival matters to enter and exit.
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 1.0f, 0.0f, 0.0f,
                                 0.0f, 0.0f, &menu, &menu, now, {}, now, 1, false);
    };

    // Alpha 0 means nothing is drawn at that spot when the mouse is away.
    EXPECT_EQ (cornerColour().getAlpha(), 0);

    menu.mouseEnter (event());
    EXPECT_TRUE (menu.isHovered());
    // Hovering draws the tint colour, compared with blend-rounding tolerance.
    EXPECT_TRUE (closeColours (cornerColour(), juce::Colour (0x506b6b6b)));

    menu.mouseExit (event());
    EXPECT_FALSE (menu.isHovered());
    // After the exit the spot is fully transparent again, so the tint does not linger.
    EXPECT_EQ (cornerColour().getAlpha(), 0);
}
} // namespace tessaline::test
