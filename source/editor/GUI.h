#pragma once

// The one component that draws the whole user interface at its fixed design size of 1000 x 710:
// the top bar (product menu, preset bar, emblem, bypass switch), the three tab pages, the
// version line and the About window. The editor window shows it scaled.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

#include "editor/AboutBox.h"
#include "editor/ProductMenu.h"
#include "editor/TolvaLookAndFeel.h"
#include "editor/pages/CodecTab.h"
#include "editor/pages/LoudnessTab.h"
#include "editor/pages/ProcessingTab.h"
#include "editor/widgets/TolvaTextButton.h"
#include "presets/PresetManagerComponent.h"

class TessalineK7vAudioProcessor;

namespace tessaline
{
/** The tab component: passes every change of the shown tab to `onTabChanged`. */
class TolvaTabs : public juce::TabbedComponent
{
public:
    TolvaTabs();

    std::function<void (int newTabIndex, const juce::String& newTabName)> onTabChanged;

    void currentTabChanged (int newCurrentTabIndex, const juce::String& newCurrentTabName) override;
};

class GUI : public juce::Component,
            public juce::ComboBox::Listener,
            public juce::ValueTree::Listener,
            private juce::AsyncUpdater
{
public:
    static constexpr int designWidth = 1000;
    /** The design height below the tab bar: the container is tab-bar depth + this high. */
    static constexpr int heightBelowTabBar = 685;
    static constexpr int defaultTabBarDepth = 25;

    explicit GUI (TessalineK7vAudioProcessor& processor);
    ~GUI() override;

    /** The tab component's bar depth, or the default depth without one. */
    int getTabBarDepth() const noexcept;

    /** The tab component; null only while it is being built. */
    TolvaTabs* getTabs() const noexcept { return tabs.get(); }

    const juce::String& getVersionText() const noexcept { return versionText; }

    /** The About window while it exists (from the first "About" until this container goes). */
    AboutAlertWindow* getAboutWindow() const noexcept { return aboutWindow.get(); }

    // Children, reachable for the editor's tests and the rendering tool.
    TolvaTextButton& getBypassButton() noexcept { return bypassButton; }
    TolvaAccountDropdown& getProductMenu() noexcept { return productMenu; }
    PresetManagerComponent& getPresetBar() noexcept { return presetBar; }

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

    void comboBoxChanged (juce::ComboBox* comboBoxThatHasChanged) override;
    void valueTreeRedirected (juce::ValueTree& treeWhichHasBeenChanged) override;

    /** Shows the modal About window; a window from an earlier choice is deleted. */
    void showAboutBox();

    /** Where the version line is drawn: left-aligned at the bottom left, as wide as its text. */
    juce::Rectangle<int> getVersionLineBounds() const;

    /** The area of the tab pages that the bypass cover greys out. */
    static juce::Rectangle<int> getBypassCoverArea() noexcept { return { 5, 66, 990, 608 }; }

private:
    void buildTabs();
    void restoreSelectedTab();
    void pushLevelsToggle();
    void makeVersionText (juce::String& target);
    void onBypassClicked();
    void handleAsyncUpdate() override;
    void followReplacedState();
    void syncBypassButton();
    bool isLevelsPanelShowingOutput (int toggleIndex);

    TessalineK7vAudioProcessor& processor;
    std::unique_ptr<TolvaTabs> tabs;
    std::unique_ptr<juce::Drawable> emblem;

    PresetManagerComponent presetBar;

    ProcessingTab processingTab;
    LoudnessTab loudnessTab;
    CodecTab codecTab;

    TolvaTextButton bypassButton { "Engaged", "Bypassed", true };
    TolvaAccountDropdown productMenu;
    juce::String versionText;
    juce::Value selectedTabValue;
    std::unique_ptr<AboutAlertWindow> aboutWindow;
    TolvaAbout aboutContent;
    TolvaLookAndFeel lookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GUI)
};
} // namespace tessaline
