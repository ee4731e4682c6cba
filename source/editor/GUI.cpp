/*
 * Builds the whole editor surface and keeps it in step with the processor's state tree. The shown
 * tab lives in that tree as a property bound through selectedTabValue. When the processor replaces
 * the tree, valueTreeRedirected binds it again and re-syncs the levels panels, the processor's
 * levels toggle and the bypass switch: at once on the message thread, and always once more
 * asynchronously. The product menu's combo box opens the About window, which this container owns.
 * resized and paint use the same top-bar arithmetic, so the emblem stays inside the row.
 */
#include "editor/GUI.h"

#include <cmath>

#include "core/TessalineK7vAudioProcessor.h"
#include "look/EditorFont.h"
#include "look/EditorPalette.h"
#include "state/ParameterTables.h"

namespace tessaline
{
namespace
{
    constexpr juce::uint32 tabColour = palette::frameGrey;
    constexpr juce::uint32 bypassCoverColour = 0x7851575e; // the frame grey, translucent

    const char* const tabNames[] { "PROCESSING", "ENHANCE", "LOUDNESS" };
    const char* const tabTitles[] { "Processing Tab", "Codec Tab", "Loudness Tab" };

    // Top bar layout.
    constexpr int topBarMaxHeight = 48;
    constexpr int rowX = 17;
    constexpr int rowY = 5;
    constexpr int productMenuWidth = 185;
    constexpr int bypassButtonWidth = 95;
    constexpr int emblemGap = 79;
    constexpr int presetBarWidth = 325;
    constexpr float versionFontHeight = 18.0f;
} // namespace

TolvaTabs::TolvaTabs() : juce::TabbedComponent (juce::TabbedButtonBar::TabsAtTop) {}

void TolvaTabs::currentTabChanged (int newCurrentTabIndex, const juce::String& newCurrentTabName)
{
    if (onTabChanged)
        onTabChanged (newCurrentTabIndex, newCurrentTabName);
}

// Tabs are built before pushLevelsToggle, which does nothing without them. setSize comes last, so
// the first resized already sees the tabs; at the default depth the height is 25 + 685 = 710.
GUI::GUI (TessalineK7vAudioProcessor& p) : processor (p), presetBar (p.getPresetManager()), processingTab (p), loudnessTab (p), codecTab (p)
{
    buildTabs();
    emblem = createProductEmblem();

    bypassButton.setTitle ("Bypass");
    bypassButton.setDescription ("Bypasses TessalineK7v algorithm");
    bypassButton.offFill = juce::Colour (palette::accent);
    bypassButton.onFill = juce::Colour (palette::darkFill);
    bypassButton.onTextColour = juce::Colour (palette::textGrey);
    bypassButton.offTextColour = juce::Colour (palette::panel);
    bypassButton.onClick = [this] { onBypassClicked(); };
    // Starts from the processor's flag without firing onClick, so opening the editor writes
    // nothing back.
    bypassButton.setToggleState (processor.isBypassed(), juce::dontSendNotification);

    productMenu.comboBox.addListener (this);

    addAndMakeVisible (presetBar);
    addAndMakeVisible (bypassButton);
    addAndMakeVisible (productMenu);

    makeVersionText (versionText);
    pushLevelsToggle();

    // Subscribed only once every child exists, since a redirect touches the tabs and the levels
    // panels.
    processor.apvts.state.addListener (this);

    setSize (designWidth, (int) (getTabBarDepth() + heightBelowTabBar));
}

GUI::~GUI()
{
    // Listeners go first, so no tree or menu callback reaches a container that is being torn down.
    processor.apvts.state.removeListener (this);
    productMenu.comboBox.removeListener (this);

    // lookAndFeel is declared after tabs and aboutWindow, so it is destroyed before them;
    // detaching here keeps them from pointing at it.
    if (aboutWindow != nullptr)
        aboutWindow->setLookAndFeel (nullptr);

    if (tabs != nullptr)
        tabs->setLookAndFeel (nullptr);
}

int GUI::getTabBarDepth() const noexcept
{
    return tabs != nullptr ? tabs->getTabBarDepth() : defaultTabBarDepth;
}

void GUI::buildTabs()
{
    tabs = std::make_unique<TolvaTabs>();

    // The pages belong to this container; the tab component only shows them.
    tabs->addTab (tabNames[0], juce::Colour (tabColour), &processingTab, false);
    tabs->addTab (tabNames[1], juce::Colour (tabColour), &codecTab, false);
    tabs->addTab (tabNames[2], juce::Colour (tabColour), &loudnessTab, false);

    tabs->setOutline (0);
    tabs->setColour (juce::TabbedComponent::backgroundColourId, juce::Colour (palette::darkFill));
    tabs->setColour (juce::TabbedComponent::outlineColourId, juce::Colour (0x00000000));
    tabs->getTabbedButtonBar().setColour (juce::TabbedButtonBar::tabOutlineColourId, juce::Colour (0x00000000));

    for (int i = 0; i < tabs->getNumTabs(); ++i)
        tabs->setTabBackgroundColour (i, juce::Colour (palette::panel));

    tabs->setTabBarDepth (defaultTabBarDepth);
    tabs->setLookAndFeel (&lookAndFeel);

    // With no stored property the value is void, which casts to 0, the first page.
    selectedTabValue.referTo (processor.apvts.state.getPropertyAsValue (stateIds::selectedTab, nullptr, false));
    tabs->setCurrentTabIndex ((int) selectedTabValue.getValue(), false);
    restoreSelectedTab();

    // Assigned only after the stored tab is shown, so restoring never writes back. From then on,
    // each change stores its index in the state tree.
    tabs->onTabChanged = [this] (int, const juce::String&)
    {
        selectedTabValue = tabs->getCurrentTabIndex();
    };

    auto& bar = tabs->getTabbedButtonBar();

    // The bar has three tabs and tabTitles has three entries, so i stays in range.
    for (int i = 0; i < bar.getNumTabs(); ++i)
    {
        if (auto* button = bar.getTabButton (i))
        {
            button->setTitle (tabTitles[i]);
            button->setWantsKeyboardFocus (true);
        }
    }

    tabs->setWantsKeyboardFocus (true);
    addAndMakeVisible (*tabs);
}

void GUI::restoreSelectedTab()
{
    if (tabs == nullptr)
        return;

    // After a tree replacement the old binding still points at the old tree, so the Value is bound
    // again before the index is read.
    selectedTabValue.referTo (processor.apvts.state.getPropertyAsValue (stateIds::selectedTab, nullptr, false));
    tabs->setCurrentTabIndex ((int) selectedTabValue.getValue(), false);
}

bool GUI::isLevelsPanelShowingOutput (int toggleIndex)
{
    // 0 picks the processing page's panel; any other value picks the loudness page's.
    auto& levels = toggleIndex == 0 ? processingTab.getLevels() : loudnessTab.getLevels();
    return levels.getIoButton().getToggleState();
}

void GUI::pushLevelsToggle()
{
    if (tabs == nullptr)
        return;

    // Tab indices follow the addTab order (processing 0, enhance 1, loudness 2). The processor's
    // toggle slots count only pages with a levels panel, so tab 2 maps to slot 1.
    switch (tabs->getCurrentTabIndex())
    {
        case 0: processor.setLevelsToggle (isLevelsPanelShowingOutput (0), 0); break;
        case 2: processor.setLevelsToggle (isLevelsPanelShowingOutput (1), 1); break;
        default: break; // the enhance page has no levels panel; no selection pushes nothing
    }
}

void GUI::valueTreeRedirected (juce::ValueTree&)
{
    // The processor replaces the tree on the message thread, or on a thread that holds the message
    // manager's lock; the components follow on the message thread only. A restore also replaces
    // the tree before the processor takes its bypass flag from the restored state, so the message
    // thread looks again once the restore has finished.
    if (juce::MessageManager::existsAndIsCurrentThread())
        followReplacedState();

    // Several triggers made before the message thread runs collapse into one handleAsyncUpdate.
    triggerAsyncUpdate();
}

void GUI::handleAsyncUpdate()
{
    followReplacedState();
}

void GUI::followReplacedState()
{
    // The tab is restored first because pushLevelsToggle picks the panel by the current tab. The
    // panels read their state before their toggle is pushed.
    restoreSelectedTab();
    processingTab.getLevels().syncFromState();
    loudnessTab.getLevels().syncFromState();
    pushLevelsToggle();
    syncBypassButton();
}

void GUI::syncBypassButton()
{
    const auto on = processor.isBypassed();

    // Only a real change repaints. The whole container repaints because the bypass cover is drawn
    // over the pages.
    if (bypassButton.getToggleState() != on)
    {
        bypassButton.setToggleState (on, juce::dontSendNotification);
        repaint();
    }
}

void GUI::onBypassClicked()
{
    // The repaint shows or removes the grey cover drawn in paintOverChildren.
    processor.setBypass (bypassButton.getToggleState());
    repaint();
}

void GUI::comboBoxChanged (juce::ComboBox*)
{
    // Read before rebuildMenu, which leaves nothing selected. That rebuild also lets "About" fire
    // again, as the combo box reports only changes.
    const auto chosenId = productMenu.comboBox.getSelectedId();
    productMenu.rebuildMenu();

    if (chosenId == TolvaAccountDropdown::aboutItemId)
        showAboutBox();
}

void GUI::showAboutBox()
{
    auto window = std::make_unique<AboutAlertWindow> ("TessalineK7v by Tolva Audio", juce::String(),
                                                      juce::MessageBoxIconType::NoIcon, this);
    window->setColour (juce::AlertWindow::backgroundColourId, juce::Colour (palette::buttonGrey));
    window->setColour (juce::AlertWindow::outlineColourId, juce::Colour (palette::accent));
    window->setColour (juce::AlertWindow::textColourId, juce::Colour (palette::white));

    // The old window leaves the shared look-and-feel before the assignment below deletes it.
    if (aboutWindow != nullptr)
        aboutWindow->setLookAndFeel (nullptr);

    aboutWindow = std::move (window);

    aboutContent.setVersionText (versionText);
    aboutWindow->setLookAndFeel (&lookAndFeel);
    // The one content component is reused by each new window.
    aboutWindow->addCustomComponent (&aboutContent);
    aboutWindow->addButton ("Ok", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    // The callback may arrive after this container, or this window, has gone (the editor was
    // closed, or "About" was chosen again): it acts only on the window it was made for.
    auto* shownWindow = aboutWindow.get();
    // deleteWhenDismissed is false because aboutWindow owns the window, which outlives its
    // closing.
    aboutWindow->enterModalState (true,
                                  juce::ModalCallbackFunction::create (
                                      [safeThis = juce::Component::SafePointer<GUI> (this), shownWindow] (int result)
                                      {
                                          if (safeThis == nullptr || safeThis->aboutWindow.get() != shownWindow)
                                              return;

                                          safeThis->aboutWindow->exitModalState (result);
                                          safeThis->aboutWindow->setVisible (false);
                                      }),
                                  false);
}

void GUI::makeVersionText (juce::String& target)
{
    // Repaints because paint draws this line.
    target = "Version " + productVersion + " x64";
    repaint();
}

void GUI::resized()
{
    const auto width = getWidth();
    const auto height = getHeight();

    // At 1000 by 710, topHeight is 48 and the row is at 17, 5, 966 by 38. The menu takes 185 px.
    // On the row lowered to y 7, the bypass switch sits at x 888, a 79 px gap follows, and the
    // preset bar spans x 484 to 809. jmin and jmax keep sizes non-negative.
    const auto topHeight = juce::jmin (topBarMaxHeight, juce::jmax (0, height - 18));
    auto row = juce::Rectangle<int> (rowX, rowY, juce::jmax (0, width - 34), juce::jmax (0, topHeight - 10));

    productMenu.setBounds (row.removeFromLeft (juce::jmin (productMenuWidth, row.getWidth())));

    // The bypass switch and the preset bar sit two pixels lower than the row.
    row.setY (row.getY() + 2);
    bypassButton.setBounds (row.removeFromRight (juce::jmin (bypassButtonWidth, row.getWidth())));
    row.removeFromRight (juce::jmin (emblemGap, row.getWidth()));
    presetBar.setBounds (row.removeFromRight (juce::jmin (presetBarWidth, row.getWidth())));

    // At 1000 by 710 this gives 5, 66, 990 by 608, the rectangle getBypassCoverArea returns.
    if (tabs != nullptr)
        tabs->setBounds (5, topHeight + 18, juce::jmax (0, width - 10), juce::jmax (0, height - 18 - topHeight - 36));
}

void GUI::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (palette::buttonGrey));

    // The same 22-point font the product menu draws its mark in, so the emblem box is that mark's
    // width.
    const auto markWidth = (int) std::ceil (getEditorFont().withHeight (22.0f).getStringWidthFloat ("K7v"));

    g.setFont (getEditorFont().withHeight (versionFontHeight));
    g.setColour (juce::Colour (palette::textGrey));
    g.drawText (versionText, getVersionLineBounds(), juce::Justification::centredLeft, true);

    if (emblem != nullptr)
    {
        // Repeats resized's row arithmetic. At design size the box's right edge is 17 + 966 - 115
        // = 868, inside the gap between x 809 and 888; y 7 matches the lowered row.
        const auto topHeight = juce::jmin (topBarMaxHeight, juce::jmax (0, getHeight() - 18));
        const auto rowWidth = juce::jmax (0, getWidth() - 34);
        const auto rowHeight = juce::jmax (0, topHeight - 10);
        const auto area = juce::Rectangle<int> (rowX + rowWidth - 115 - markWidth, 7, markWidth, rowHeight);
        emblem->drawWithin (g, area.toFloat(),
                            juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
    }
}

juce::Rectangle<int> GUI::getVersionLineBounds() const
{
    const auto textWidth = getEditorFont().withHeight (versionFontHeight).getStringWidthFloat (versionText);
    // At height 710 this starts at y 680; the width tracks the current text, rounded up.
    return { 30, getHeight() - 30, (int) std::ceil (textWidth), 30 };
}

void GUI::paintOverChildren (juce::Graphics& g)
{
    // Drawn after the children, so the translucent fill lies over the pages.
    if (bypassButton.getToggleState())
    {
        g.setColour (juce::Colour (bypassCoverColour));
        g.fillRect (getBypassCoverArea());
    }
}
} // namespace tessaline
