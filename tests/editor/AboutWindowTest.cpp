// The About window, chosen from the product menu. It is modal and goes on the desktop, so these
// tests need a display: ctest runs the *OnDesktop suites on a virtual one.

#include <gtest/gtest.h>

#include "editor/EditorTestSupport.h"

namespace tessaline::test
{
namespace
{
    bool haveDisplay()
    {
        return juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty();
    }

    void chooseAbout (GUI& gui)
    {
        gui.getProductMenu().comboBox.setSelectedId (TolvaAccountDropdown::aboutItemId, juce::sendNotificationSync);
    }

    juce::TextButton* findButton (juce::Component& window, const juce::String& text)
    {
        for (auto* child : window.getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->getButtonText() == text)
                return button;

        return nullptr;
    }

    TolvaAbout* findContent (juce::AlertWindow& window)
    {
        return window.getNumCustomComponents() == 1 ? dynamic_cast<TolvaAbout*> (window.getCustomComponent (0)) : nullptr;
    }
} // namespace

TEST (AboutWindowOnDesktop, OpensFromTheProductMenuWithItsTitleVersionLinkAndOkButton)
{
    if (! haveDisplay())
        GTEST_SKIP() << "no X display";

    TessalineK7vAudioProcessor processor;
    auto editor = openEditor (processor);
    auto& gui = editor->getGui();

    chooseAbout (gui);

    auto* window = gui.getAboutWindow();
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), "TessalineK7v by Tolva Audio");
    EXPECT_TRUE (window->isOnDesktop());
    EXPECT_TRUE (window->isCurrentlyModal());
    EXPECT_EQ (window->getNumButtons(), 1);
    EXPECT_NE (findButton (*window, "Ok"), nullptr);
    EXPECT_EQ (window->findColour (juce::AlertWindow::outlineColourId), juce::Colour (0xfa3682d9));
    EXPECT_EQ (gui.getProductMenu().comboBox.getSelectedId(), 0) << "the menu keeps no selection";

    auto* content = findContent (*window);
    ASSERT_NE (content, nullptr);
    EXPECT_EQ (content->getBounds().getWidth(), 310);
    EXPECT_EQ (content->getBounds().getHeight(), 100);
    EXPECT_EQ (content->getLabel().getText(), "Version 2.1.0 x64");
    EXPECT_EQ (content->getLabel().getBounds(), juce::Rectangle<int> (155, 0, 155, 50));
    EXPECT_EQ (content->getLinkButton().getBounds(), juce::Rectangle<int> (0, 50, 310, 50));

    // The link stays on a reserved example domain, which leads to no third party.
    const auto link = content->getLinkButton().getURL();
    EXPECT_TRUE (link.getDomain() == "example.com" || link.getDomain().endsWith (".example.com")) << link.toString (false);
    EXPECT_EQ (content->getLinkButton().getButtonText(), link.toString (false));
}

TEST (AboutWindowOnDesktop, OkAndEscapeCloseItAndAboutCanBeChosenAgainAtOnce)
{
    if (! haveDisplay())
        GTEST_SKIP() << "no X display";

    TessalineK7vAudioProcessor processor;
    auto editor = openEditor (processor);
    auto& gui = editor->getGui();

    chooseAbout (gui);
    juce::Component::SafePointer<juce::Component> first (gui.getAboutWindow());
    ASSERT_NE (first, nullptr);

    click (*findButton (*gui.getAboutWindow(), "Ok"));
    EXPECT_FALSE (gui.getAboutWindow()->isCurrentlyModal());
    EXPECT_FALSE (gui.getAboutWindow()->isVisible());
    EXPECT_EQ (gui.getAboutWindow(), first.getComponent()) << "kept until the next choice";

    // The second choice deletes the first window and shows a new one.
    chooseAbout (gui);
    EXPECT_EQ (first, nullptr);
    ASSERT_NE (gui.getAboutWindow(), nullptr);
    EXPECT_TRUE (gui.getAboutWindow()->isCurrentlyModal());
    EXPECT_NE (findContent (*gui.getAboutWindow()), nullptr);

    juce::Component& asComponent = *gui.getAboutWindow();
    EXPECT_TRUE (asComponent.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    deliverPendingMessages();
    EXPECT_FALSE (gui.getAboutWindow()->isCurrentlyModal());
    EXPECT_FALSE (gui.getAboutWindow()->isVisible());
}

TEST (AboutWindowOnDesktop, ChoosingAboutWhileItIsOpenLeavesTheNewWindowOpen)
{
    if (! haveDisplay())
        GTEST_SKIP() << "no X display";

    TessalineK7vAudioProcessor processor;
    auto editor = openEditor (processor);
    auto& gui = editor->getGui();

    chooseAbout (gui);
    chooseAbout (gui);

    // The first window's modal state ends as it is deleted; its callback must not close the new one.
    deliverPendingMessages();
    ASSERT_NE (gui.getAboutWindow(), nullptr);
    EXPECT_TRUE (gui.getAboutWindow()->isCurrentlyModal());
    EXPECT_TRUE (gui.getAboutWindow()->isVisible());
}

TEST (AboutWindowOnDesktop, ClosingTheEditorWithTheWindowOpenIsHarmless)
{
    if (! haveDisplay())
        GTEST_SKIP() << "no X display";

    TessalineK7vAudioProcessor processor;

    for (const bool dismissFirst : { false, true })
    {
        auto editor = openEditor (processor);
        editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        editor->setVisible (true);
        chooseAbout (editor->getGui());

        juce::Component::SafePointer<juce::Component> window (editor->getGui().getAboutWindow());
        ASSERT_NE (window, nullptr);

        if (dismissFirst)
            window->exitModalState (0); // its callback is queued and arrives after the editor went

        editor.reset();
        EXPECT_EQ (window, nullptr);
        EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);

        // Whatever the window's end left queued arrives now, with the editor gone.
        deliverPendingMessages();
        EXPECT_EQ (processor.getActiveEditor(), nullptr);
    }
}
} // namespace tessaline::test
