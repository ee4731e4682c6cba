/*
 * Drives the preset bar through PresetBarFixture, covering its layout and child order, the preset
 * menu's items, ticks and actions, the step and menu buttons, hover lighting, and the save and
 * load dialogs. The fixture counts menusShown, keeps each file-chooser request, answers it through
 * answerDialog, and collects failure messages. Each test therefore calls the bar's methods or a
 * menu item's action, then reads the label, the manager and the state. Two tests destroy the
 * fixture first and then run a copied menu action or dialog callback, which must then do nothing.
 */
#include "presets/PresetBarTestSupport.h"

#include "presets/PresetLibrary.h"

namespace tessaline::test
{
namespace
{
// Finds a submenu by item text. If the item is missing or has no submenu, it records a failure and
// returns a static empty menu, so the caller goes on with no items instead of following a null
// pointer.
const juce::PopupMenu& subMenu (const juce::PopupMenu& menu, const juce::String& text)
{
    const auto* item = findItem (menu, text);

    if (item == nullptr || item->subMenu == nullptr)
    {
        ADD_FAILURE() << "no submenu " << text;
        static const juce::PopupMenu none;
        return none;
    }

    return *item->subMenu;
}

/** Saves the current state as a user preset straight through the manager. */
void saveUserPreset (PresetBarFixture& f, const juce::String& name)
{
    // Writes into the presets folder with the preset extension. A failed save ends only this
    // helper.
    ASSERT_TRUE (f.manager.savePreset (name, f.presets.getChildFile (name + presetFileExtension)));
}
} // namespace

// Checks the default name and title, the child order, the pixel layout, each button's chevron
// direction and the collapse to zero size.
TEST (PresetBar, LaysOutAndNamesItsParts)
{
    PresetBarFixture f;

    EXPECT_EQ (f.shownName(), "default_-16LUFS");
    EXPECT_EQ (f.bar.getTitle(), "Preset Manager Dropdown");

    // Children in the order they were added: the label first, the menu button last.
    const juce::StringArray expectedOrder { "Current preset name label", "Previous preset", "Next preset",
                                            "Expand preset menu" };
    ASSERT_EQ (f.bar.getNumChildComponents(), expectedOrder.size());

    for (int i = 0; i < expectedOrder.size(); ++i)
        EXPECT_EQ (f.bar.getChildComponent (i)->getTitle(), expectedOrder[i]);

    // The parts form a strip inside a one-pixel border, each starting where the last ends: 1 + 37
    // = 38, 38 + 189 = 227, 227 + 48 = 275. All are 36 tall at y 1.
    EXPECT_EQ (f.menuButton().getBounds(), juce::Rectangle<int> (1, 1, 37, 36));
    EXPECT_EQ (f.label().getBounds(), juce::Rectangle<int> (38, 1, 189, 36));
    EXPECT_EQ (f.button ("Previous preset").getBounds(), juce::Rectangle<int> (227, 1, 48, 36));
    EXPECT_EQ (f.button ("Next preset").getBounds(), juce::Rectangle<int> (275, 1, 48, 36));

    // These directions select the chevrons checked in PresetBarLookTest: 0 for previous, 1 for
    // next and 2 for the menu.
    EXPECT_EQ (f.button ("Previous preset").direction, 0);
    EXPECT_EQ (f.button ("Next preset").direction, 1);
    EXPECT_EQ (f.menuButton().direction, 2);

    // A bar squeezed to nothing lays out without negative sizes.
    f.bar.setBounds (0, 0, 1, 1);

    // A 1 by 1 bar leaves nothing inside its border, so every child must be 0 by 0.
    for (auto* c : f.bar.getChildren())
        EXPECT_TRUE (c->getWidth() == 0 && c->getHeight() == 0) << c->getTitle();
}

// The top-level menu has eight items in a fixed order, two of them separators. None is ticked and
// every other item is enabled. The Default Presets submenu lists the factory names in the
// manager's order.
TEST (PresetBarMenu, HasItsEntriesInOrder)
{
    PresetBarFixture f;
    const auto menu = f.bar.createPresetMenu();
    const auto items = itemsOf (menu);

    const std::vector<std::pair<juce::String, bool>> expected {
        { "Default Presets", false }, { "User Presets", false }, { "", true }, { "Save preset", false },
        { "Load preset", false },     { "", true },              { "Reload current preset from disk", false },
        { "Open presets folder", false },
    };

    ASSERT_EQ (items.size(), expected.size());

    for (size_t i = 0; i < items.size(); ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (items[i]->text, expected[i].first);
        EXPECT_EQ (items[i]->isSeparator, expected[i].second);
        EXPECT_FALSE (items[i]->isTicked);

        if (! items[i]->isSeparator)
        {
            EXPECT_TRUE (items[i]->isEnabled);
            // The two lists open as submenus; the four commands act when chosen.
            EXPECT_EQ (items[i]->subMenu != nullptr, i < 2);
            EXPECT_EQ (items[i]->action != nullptr, i >= 2);
        }
    }

    juce::StringArray factoryTexts;

    for (const auto* item : itemsOf (subMenu (menu, "Default Presets")))
        factoryTexts.add (item->text);

    EXPECT_EQ (factoryTexts, f.manager.getFactoryPresetNames());
}

// With no user preset files, the User Presets submenu holds a single item that is disabled,
// unticked and has no action.
TEST (PresetBarMenu, EmptyFolderShowsOneDisabledEntry)
{
    PresetBarFixture f;
    const auto menu = f.bar.createPresetMenu();
    const auto users = itemsOf (subMenu (menu, "User Presets"));

    ASSERT_EQ (users.size(), 1u);
    EXPECT_EQ (users[0]->text, "No user presets");
    EXPECT_FALSE (users[0]->isEnabled);
    EXPECT_FALSE (users[0]->isTicked);
    EXPECT_EQ (users[0]->action, nullptr);
}

// A tick goes only into the list that isDefaultPreset picks, on an item whose text matches the
// current name exactly, and not on the top-level menu.
TEST (PresetBarMenu, TicksTheCurrentPresetInItsOwnListOnly)
{
    PresetBarFixture f;

    // A user preset with a factory preset's name, and one more.
    saveUserPreset (f, "Heavy_-16LUFS");
    saveUserPreset (f, "Other");

    struct Case
    {
        const char* current;
        bool isFactory;
        juce::StringArray tickedFactory, tickedUser;
    };

    // The same current name ticks the factory item when isDefaultPreset is true and the user item
    // when it is false. A case difference, or a name in neither list, ticks nothing.
    const Case cases[] {
        { "Heavy_-16LUFS", true, { "Heavy_-16LUFS" }, {} },
        { "Heavy_-16LUFS", false, {}, { "Heavy_-16LUFS" } },
        { "Other", false, {}, { "Other" } },
        { "heavy_-16LUFS", true, {}, {} }, // names match exactly
        { "Missing", false, {}, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.current + juce::String (c.isFactory ? " factory" : " user"));
        f.processor.apvts.state.setProperty (stateIds::currentPreset, c.current, nullptr);
        f.processor.apvts.state.setProperty (stateIds::isDefaultPreset, c.isFactory, nullptr);

        const auto menu = f.bar.createPresetMenu();
        EXPECT_EQ (tickedIn (subMenu (menu, "Default Presets")), c.tickedFactory);
        EXPECT_EQ (tickedIn (subMenu (menu, "User Presets")), c.tickedUser);
        EXPECT_TRUE (tickedIn (menu).isEmpty());
    }
}

// Menu actions load a user preset and then a factory preset, updating both the label and the
// default flag. The reload command then reads the file again.
TEST (PresetBarMenu, ChoosingAPresetLoadsItAndShowsItsName)
{
    PresetBarFixture f;
    f.set ("Drive", 33.0f);
    saveUserPreset (f, "Mine");
    f.manager.loadFactoryPreset ("default_-16LUFS");
    // Drive must differ here, or the 33.0 seen after choosing Mine would prove nothing.
    ASSERT_NE (f.value ("Drive"), 33.0f);

    auto menu = f.bar.createPresetMenu();
    findItem (subMenu (menu, "User Presets"), "Mine")->action();

    EXPECT_EQ (f.shownName(), "Mine");
    EXPECT_FALSE (f.manager.isCurrentPresetDefault());
    EXPECT_EQ (f.value ("Drive"), 33.0f);

    menu = f.bar.createPresetMenu();
    findItem (subMenu (menu, "Default Presets"), "Heavy_-16LUFS")->action();

    EXPECT_EQ (f.shownName(), "Heavy_-16LUFS");
    EXPECT_TRUE (f.manager.isCurrentPresetDefault());

    // Reload reads the file again: the name comes back through the listener.
    f.manager.loadUserPreset ("Mine");
    // Set without notification, so only the listener call that the reload causes can put the right
    // name back.
    f.label().setText ("stale", juce::dontSendNotification);
    findItem (f.bar.createPresetMenu(), "Reload current preset from disk")->action();
    EXPECT_EQ (f.shownName(), "Mine");
}

// The menu is copied out and the fixture destroyed before any action runs. Every command, and one
// submenu item, must then do nothing and not crash.
TEST (PresetBarMenu, ActionsOfAMenuOutlivingItsBarDoNothing)
{
    juce::PopupMenu menu;

    {
        PresetBarFixture f;
        menu = f.bar.createPresetMenu();
    }

    // Items with a submenu have no action, so this runs the four commands.
    for (const auto* item : itemsOf (menu))
        if (item->action != nullptr)
            item->action();

    findItem (subMenu (menu, "Default Presets"), "Heavy_-16LUFS")->action();
}

// Clicks call onClick directly. The shown name must follow the manager's current preset, first
// through the factory list and then through the user list once a user preset is current.
TEST (PresetBar, StepButtonsMoveThroughTheManagerAndShowTheName)
{
    PresetBarFixture f;
    auto& previous = f.button ("Previous preset");
    auto& next = f.button ("Next preset");

    // Factory list in its sorted order, wrapping at both ends.
    const auto names = f.manager.getFactoryPresetNames();
    const auto start = names.indexOf ("default_-16LUFS");
    ASSERT_GE (start, 0);

    next.onClick();
    EXPECT_EQ (f.shownName(), names[(start + 1) % names.size()]);
    previous.onClick();
    previous.onClick();
    // Adding names.size() before the modulo keeps the index from going negative when start is 0.
    EXPECT_EQ (f.shownName(), names[(start - 1 + names.size()) % names.size()]);
    EXPECT_EQ (f.shownName(), f.manager.getCurrentPreset());

    // User list while a user preset is current.
    saveUserPreset (f, "B");
    saveUserPreset (f, "a");
    saveUserPreset (f, "C");
    // Saving C, the last of the three, leaves it current and shown.
    EXPECT_EQ (f.shownName(), "C");

    // From C, next gives a, and previous from a gives C, so both ends wrap. Previous from C gives
    // B.
    next.onClick();
    EXPECT_EQ (f.shownName(), "a");
    previous.onClick();
    EXPECT_EQ (f.shownName(), "C");
    previous.onClick();
    EXPECT_EQ (f.shownName(), "B");

    // Stepping never opens the menu.
    f.bar.mouseDown (PresetBarFixture::eventAtCentreOf (next));
    // A press on a step button also reaches the bar, and it must not open the menu.
    EXPECT_EQ (f.menusShown, 0);
}

// The bar's mouseDown opens the menu on a press, and the button's own click that follows must not
// open a second one. A click with no press before it must still open one. Each menu is closed
// before the next attempt, so the count rises by one each time.
TEST (PresetBar, OnePressOnTheMenuButtonOpensTheMenuOnce)
{
    PresetBarFixture f;
    auto& menuButton = f.menuButton();
    const auto press = PresetBarFixture::eventAtCentreOf (menuButton);

    // The press reaches the bar, which opens the menu; the button's click follows on release.
    f.bar.mouseDown (press);
    menuButton.onClick();
    f.bar.mouseUp (press);
    EXPECT_EQ (f.menusShown, 1);

    f.closeMenu();

    // A click without a press (keyboard, accessibility) still opens it.
    menuButton.onClick();
    EXPECT_EQ (f.menusShown, 2);
    f.closeMenu();

    // So does a press on the name, at once.
    f.bar.mouseDown (PresetBarFixture::eventAtCentreOf (f.label()));
    EXPECT_EQ (f.menusShown, 3);
    f.closeMenu();

    // And the next press on the button opens it once more.
    f.bar.mouseDown (press);
    menuButton.onClick();
    f.bar.mouseUp (press);
    EXPECT_EQ (f.menusShown, 4);
}

// Entering the name or the menu button lights the menu button. Entering another button, or leaving
// the menu button, puts it out.
TEST (PresetBar, HoverOverTheNameLightsTheMenuButton)
{
    PresetBarFixture f;
    auto& menuButton = f.menuButton();

    f.bar.mouseEnter (PresetBarFixture::eventAtCentreOf (f.label()));
    EXPECT_TRUE (menuButton.lit);

    f.bar.mouseEnter (PresetBarFixture::eventAtCentreOf (f.button ("Previous preset")));
    EXPECT_FALSE (menuButton.lit);

    f.bar.mouseEnter (PresetBarFixture::eventAtCentreOf (menuButton));
    EXPECT_TRUE (menuButton.lit);

    f.bar.mouseExit (PresetBarFixture::eventAtCentreOf (menuButton));
    EXPECT_FALSE (menuButton.lit);

    // The border pixel is outside the name area.
    f.bar.mouseEnter (PresetBarFixture::eventOn (f.bar, { 0.0f, 10.0f }));
    EXPECT_FALSE (menuButton.lit);
}

// For each chosen name, the test checks the save dialog request and writes the answer as a preset
// file in the presets folder. That file's base name becomes the current, shown, non-default
// preset.
TEST (PresetBarSave, ChosenFileIsWrittenAsAPresetAndItsNameShown)
{
    struct Case
    {
        const char* chosen;
        const char* expectedFile;
        const char* expectedName;
    };

    // Mix 1.5 keeps its ".5": the extension is appended rather than replacing the text after the
    // last dot. The file is therefore Mix 1.5.tprst and the name is Mix 1.5.
    const Case cases[] {
        { "MyMix.tprst", "MyMix.tprst", "MyMix" },
        { "MyMix", "MyMix.tprst", "MyMix" }, // dialogs that leave the extension off
        { "Mix 1.5", "Mix 1.5.tprst", "Mix 1.5" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.chosen);
        PresetBarFixture f;
        findItem (f.bar.createPresetMenu(), "Save preset")->action();

        ASSERT_EQ (f.requests.size(), 1u);
        const auto& request = f.requests[0];
        EXPECT_EQ (request.title, "Enter Preset Name");
        EXPECT_EQ (request.filePatterns, "*.tprst");
        // Save mode must be on and the overwrite warning off.
        EXPECT_NE (request.flags & juce::FileBrowserComponent::saveMode, 0);
        EXPECT_EQ (request.flags & juce::FileBrowserComponent::warnAboutOverwriting, 0);

        f.answerDialog (f.presets.getChildFile (c.chosen));

        const auto written = f.presets.getChildFile (c.expectedFile);
        EXPECT_TRUE (written.existsAsFile());
        EXPECT_EQ (f.shownName(), c.expectedName);
        EXPECT_EQ (f.manager.getCurrentPreset(), c.expectedName);
        EXPECT_FALSE (f.manager.isCurrentPresetDefault());
        // currentPresetDirectory holds the full path of the written file.
        EXPECT_EQ (f.property (stateIds::currentPresetDirectory).toString(), written.getFullPathName());
        EXPECT_TRUE (f.messages.empty());
    }
}

// withPresetExtension keeps a name already ending in .tprst and appends .tprst otherwise, even
// after another extension. An empty File comes back unchanged. An upper-case .TPRST counts as the
// preset extension only where file names are case-insensitive.
TEST (PresetBarSave, ExtensionIsAddedUnlessThePresetListWouldFindTheFile)
{
    // Used only to build File values; nothing is written there.
    const juce::File folder ("/tmp/presets");
    const auto upper = folder.getChildFile ("Loud.TPRST");

    EXPECT_EQ (PresetManagerComponent::withPresetExtension (folder.getChildFile ("A.tprst")), folder.getChildFile ("A.tprst"));
    EXPECT_EQ (PresetManagerComponent::withPresetExtension (folder.getChildFile ("A")), folder.getChildFile ("A.tprst"));
    EXPECT_EQ (PresetManagerComponent::withPresetExtension (folder.getChildFile ("A.txt")), folder.getChildFile ("A.txt.tprst"));
    EXPECT_EQ (PresetManagerComponent::withPresetExtension (upper),
               juce::File::areFileNamesCaseSensitive() ? folder.getChildFile ("Loud.TPRST.tprst") : upper);
    EXPECT_EQ (PresetManagerComponent::withPresetExtension ({}), juce::File());
}

// Cancel, given as an empty File, changes nothing and reports nothing. A path that cannot be
// written leaves the name unchanged and adds one message, and so does a name that is only the
// extension.
TEST (PresetBarSave, CancelAndFailureLeaveTheNameAndAFailureIsReported)
{
    PresetBarFixture f;
    f.bar.showSavePresetDialog();
    f.answerDialog ({});

    EXPECT_EQ (f.shownName(), "default_-16LUFS");
    EXPECT_TRUE (f.messages.empty());
    EXPECT_TRUE (f.manager.getUserPresetNames().isEmpty());

    // A target below a plain file can never be written.
    const auto blocker = f.scratch.folder.getChildFile ("plain-file");
    ASSERT_TRUE (blocker.replaceWithText ("x"));
    f.listener.calls.clear();

    f.bar.showSavePresetDialog();
    f.answerDialog (blocker.getChildFile ("Lost"));

    ASSERT_EQ (f.messages.size(), 1u);
    EXPECT_TRUE (f.messages[0].containsIgnoreCase ("could not be saved"));
    EXPECT_EQ (f.shownName(), "default_-16LUFS");
    EXPECT_EQ (f.manager.getCurrentPreset(), "default_-16LUFS");
    EXPECT_TRUE (f.manager.isCurrentPresetDefault());
    EXPECT_FALSE (blocker.getChildFile ("Lost.tprst").exists());

    // A name that is nothing but the extension has no preset name to give.
    f.bar.showSavePresetDialog();
    f.answerDialog (f.presets.getChildFile (".tprst"));
    EXPECT_EQ (f.messages.size(), 2u);
    EXPECT_EQ (f.shownName(), "default_-16LUFS");
}

// The dialog's initial file is built from the current preset name, which may hold path separators
// or be "..". The result must be the presets folder itself or a legal file name directly inside
// it.
TEST (PresetBarSave, DialogStartsAtALegalFileNameInThePresetsFolder)
{
    struct Case
    {
        const char* current;
        const char* expectedFileName;
    };

    // Heavy_-16LUFS is already legal and is used unchanged. The other names are compared with
    // createLegalFileName, or may fall back to the folder itself.
    const Case cases[] {
        { "Heavy_-16LUFS", "Heavy_-16LUFS" },
        { "a/b:c*d?", nullptr },
        { "..", nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.current);
        PresetBarFixture f;
        f.processor.apvts.state.setProperty (stateIds::currentPreset, c.current, nullptr);
        f.bar.showSavePresetDialog();

        ASSERT_EQ (f.requests.size(), 1u);
        const auto start = f.requests[0].initialFile;
        const auto expectedName = c.expectedFileName != nullptr ? juce::String (c.expectedFileName)
                                                                : juce::File::createLegalFileName (c.current);

        // Always the presets folder itself or a file directly inside it, never somewhere else.
        EXPECT_TRUE (start == presetsFolder || start.getParentDirectory() == presetsFolder) << start.getFullPathName();
        EXPECT_FALSE (start.getFileName().containsAnyOf ("/\\:*?\"<>|"));

        if (start != presetsFolder)
        {
            EXPECT_EQ (start.getFileName(), expectedName);
        }
    }
}

// A preset saved outside the presets folder is chosen through the load dialog. It loads, its name
// shows, and it then appears in the user list.
TEST (PresetBarLoad, ChosenFileIsLoadedAndItsNameShown)
{
    PresetBarFixture f;

    // A preset kept somewhere else.
    const auto elsewhere = f.scratch.folder.getChildFile ("Elsewhere");
    ASSERT_TRUE (elsewhere.createDirectory());
    f.set ("Drive", 31.0f);
    ASSERT_TRUE (f.manager.savePreset ("Warm", elsewhere.getChildFile ("Warm.tprst")));
    f.manager.loadFactoryPreset ("Heavy_-16LUFS");
    ASSERT_EQ (f.shownName(), "Heavy_-16LUFS");
    ASSERT_NE (f.value ("Drive"), 31.0f);

    findItem (f.bar.createPresetMenu(), "Load preset")->action();

    ASSERT_EQ (f.requests.size(), 1u);
    EXPECT_EQ (f.requests[0].title, "Choose an existing TessalineK7v preset");
    EXPECT_EQ (f.requests[0].initialFile, juce::File());
    EXPECT_EQ (f.requests[0].filePatterns, "*.tprst");
    // Open mode for existing files only, with no start file.
    EXPECT_EQ (f.requests[0].flags, juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles);

    f.answerDialog (elsewhere.getChildFile ("Warm.tprst"));

    EXPECT_EQ (f.shownName(), "Warm");
    EXPECT_EQ (f.value ("Drive"), 31.0f);
    EXPECT_TRUE (f.manager.getUserPresetNames().contains ("Warm"));

    // Cancel changes nothing.
    f.bar.showLoadPresetDialog();
    f.answerDialog ({});
    EXPECT_EQ (f.shownName(), "Warm");
}

// The dialog callback is copied out and run after the fixture and its bar are destroyed, and it
// must not write the file.
TEST (PresetBar, DialogAnsweredAfterTheBarIsGoneDoesNothing)
{
    std::function<void (const juce::File&)> lateAnswer;
    juce::File target;

    {
        PresetBarFixture f;
        f.bar.showSavePresetDialog();
        lateAnswer = f.answerDialog;
        target = f.presets.getChildFile ("Late.tprst");
    }

    lateAnswer (target);
    EXPECT_FALSE (target.exists());
}
} // namespace tessaline::test
