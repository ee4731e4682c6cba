#pragma once

#include <functional>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "presets/PresetManagerComponent.h"
#include "presets/PresetTestSupport.h"

namespace tessaline::test
{
/** A preset bar on a test manager, at its size in the editor, with every window it would open
    replaced by a recorder: menus are counted and kept, dialogs wait for the test's answer. */
struct PresetBarFixture : PresetFixture
{
    PresetBarFixture()
        : bar (manager)
    {
        bar.setBounds (0, 0, 325, 38);

        PresetManagerComponent::Prompts prompts;
        prompts.showMenu = [this] (juce::PopupMenu menu, std::function<void()> onClosed) {
            ++menusShown;
            shownMenu = std::move (menu);
            closeMenu = std::move (onClosed);
        };
        prompts.chooseFile = [this] (const PresetManagerComponent::FileRequest& request,
                                     std::function<void (const juce::File&)> onChosen) {
            requests.push_back (request);
            answerDialog = std::move (onChosen);
        };
        prompts.showMessage = [this] (const juce::String& title, const juce::String& message) {
            messages.push_back (title + ": " + message);
        };
        bar.replacePrompts (std::move (prompts));
    }

    juce::Component& child (const juce::String& title)
    {
        for (auto* c : bar.getChildren())
            if (c->getTitle() == title)
                return *c;

        ADD_FAILURE() << "no child titled " << title;
        return bar;
    }

    DirectionButton& button (const juce::String& title) { return dynamic_cast<DirectionButton&> (child (title)); }
    DirectionButton& menuButton() { return button ("Expand preset menu"); }
    juce::Label& label() { return dynamic_cast<juce::Label&> (child ("Current preset name label")); }
    juce::String shownName() { return label().getText(); }

    /** A mouse event on c at p (c's coordinates), as the bar's children hand them on. */
    static juce::MouseEvent eventOn (juce::Component& c, juce::Point<float> p)
    {
        const auto now = juce::Time::getCurrentTime();
        return { juce::Desktop::getInstance().getMainMouseSource(), p, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                 &c, &c, now, p, now, 1, false };
    }

    static juce::MouseEvent eventAtCentreOf (juce::Component& c)
    {
        return eventOn (c, c.getLocalBounds().getCentre().toFloat());
    }

    PresetManagerComponent bar;
    int menusShown = 0;
    juce::PopupMenu shownMenu;
    std::function<void()> closeMenu;
    std::vector<PresetManagerComponent::FileRequest> requests;
    std::function<void (const juce::File&)> answerDialog;
    std::vector<juce::String> messages;
};

/** The items of one menu level, in order. */
inline std::vector<const juce::PopupMenu::Item*> itemsOf (const juce::PopupMenu& menu)
{
    std::vector<const juce::PopupMenu::Item*> items;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        items.push_back (&it.getItem());

    return items;
}

inline const juce::PopupMenu::Item* findItem (const juce::PopupMenu& menu, const juce::String& text)
{
    for (const auto* item : itemsOf (menu))
        if (item->text == text)
            return item;

    return nullptr;
}

/** The texts of the ticked items of a menu level. */
inline juce::StringArray tickedIn (const juce::PopupMenu& menu)
{
    juce::StringArray ticked;

    for (const auto* item : itemsOf (menu))
        if (item->isTicked)
            ticked.add (item->text);

    return ticked;
}
} // namespace tessaline::test
