/*
 * Draws the preset bar and turns its clicks into PresetManager calls: the step buttons load the
 * previous or next preset, and a press on the name area (menu button plus label) opens a menu
 * rebuilt from the manager's lists each time. The bar listens to the manager and shows each new
 * current preset name in its label. Menus, file dialogs and messages go through the Prompts
 * callbacks when they are set, and through the framework's own windows otherwise. menuShown tracks
 * an open menu so that menuClosed and the destructor can close it. Callbacks that outlive a click
 * hold SafePointers and do nothing once the bar is gone.
 */
#include "presets/PresetManagerComponent.h"

#include "look/EditorFont.h"
#include "look/EditorPalette.h"
#include "presets/PresetLibrary.h"

namespace tessaline
{
namespace
{
constexpr float nameFontHeight = 15.0f;
constexpr float hoverTintAlpha = 0.1f;
// The menu button takes at most this many pixels out of the name area; the label gets the rest.
constexpr int maxMenuButtonWidth = 37;
// Shares of the inner width: 0.7 for the name area and 0.15 for each of the two step buttons,
// which together make up the whole width.
constexpr float nameAreaShare = 0.7f;
constexpr float stepButtonShare = 0.15f;

// Values stored in each DirectionButton's direction field.
constexpr int leftDirection = 0;
constexpr int rightDirection = 1;
constexpr int downDirection = 2;
} // namespace

PresetManagerComponent::PresetManagerComponent (PresetManager& manager)
    : presetManager (manager)
{
    // The step buttons go straight to the manager, which wraps around its list and steps past
    // presets that fail to load.
    previousButton.onClick = [this] { presetManager.loadPreviousPreset(); };
    nextButton.onClick = [this] { presetManager.loadNextPreset(); };
    menuButton.onClick = [this] {
        // A mouse press on the button has opened the menu already (see mouseDown); only a
        // click of another kind (keyboard, accessibility) opens it here.
        if (! menuPressPending)
            showPresetMenu();
    };

    // direction is a plain field, so each button is repainted to draw its new arrow.
    previousButton.direction = leftDirection;
    nextButton.direction = rightDirection;
    menuButton.direction = downDirection;
    previousButton.repaint();
    nextButton.repaint();
    menuButton.repaint();

    presetNameLabel.setText (presetManager.getCurrentPreset(), juce::dontSendNotification);
    presetNameLabel.setJustificationType (juce::Justification::centredLeft);
    presetNameLabel.setFont (getEditorFont().withHeight (nameFontHeight));
    presetNameLabel.setColour (juce::Label::textColourId, juce::Colour (palette::textGrey));

    previousButton.setTitle ("Previous preset");
    nextButton.setTitle ("Next preset");
    menuButton.setTitle ("Expand preset menu");
    presetNameLabel.setTitle ("Current preset name label");
    // The bar and the label are focus containers, so keyboard and accessibility focus move among
    // the bar's children.
    presetNameLabel.setFocusContainerType (juce::Component::FocusContainerType::focusContainer);
    setFocusContainerType (juce::Component::FocusContainerType::focusContainer);
    setTitle ("Preset Manager Dropdown");

    addAndMakeVisible (presetNameLabel);
    addAndMakeVisible (previousButton);
    addAndMakeVisible (nextButton);
    addAndMakeVisible (menuButton);

    // Presses on the label and the buttons reach the bar too: a press anywhere on the name opens the menu.
    addMouseListener (this, true);

    presetManager.addListener (this);
}

PresetManagerComponent::~PresetManagerComponent()
{
    // Removed first, so no manager callback reaches the bar while it is being torn down.
    presetManager.removeListener (this);

    // An open menu draws with menuLookAndFeel, which goes with this bar.
    if (menuShown && ! prompts.showMenu)
        juce::PopupMenu::dismissAllActiveMenus();
}

void PresetManagerComponent::replacePrompts (Prompts newPrompts)
{
    // Any member left empty falls back to the real menu, file dialog or message box.
    prompts = std::move (newPrompts);
}

void PresetManagerComponent::layoutSizes (int& innerW, int& innerH, int& nameW) const
{
    // Both inner sizes exclude the border on each side and are clamped at zero on a tiny bar;
    // nameW is innerW times 0.7, truncated.
    innerW = juce::jmax (getWidth() - 2 * border, 0);
    innerH = juce::jmax (getHeight() - 2 * border, 0);
    nameW = juce::jmin (innerW, (int) ((float) innerW * nameAreaShare));
}

void PresetManagerComponent::resized()
{
    int innerW = 0, innerH = 0, nameW = 0;
    layoutSizes (innerW, innerH, nameW);

    // Worked example: a 202 by 27 bar gives innerW 200, innerH 25 and nameW 140. The menu button
    // is 37 wide at x 1 and the label 103 wide at x 38. Each step button is min(rest, 30) = 30
    // wide, at x 141 and x 171, which leaves rest at 0.
    const auto menuW = juce::jmin (nameW, maxMenuButtonWidth);
    menuButton.setBounds (border, border, menuW, innerH);
    presetNameLabel.setBounds (border + menuW, border, nameW - menuW, innerH);

    auto x = border + nameW;
    auto rest = innerW - nameW;

    for (auto* button : { &previousButton, &nextButton })
    {
        // The min with rest keeps the two step buttons within the inner width.
        const auto w = juce::jmin (rest, (int) ((float) innerW * stepButtonShare));
        button->setBounds (x, border, w, innerH);
        x += w;
        rest -= w;
    }
}

void PresetManagerComponent::paint (juce::Graphics& g)
{
    int innerW = 0, innerH = 0, nameW = 0;
    layoutSizes (innerW, innerH, nameW);

    g.setColour (juce::Colour (palette::darkFill));
    g.fillRect (border, border, innerW, innerH);

    // The hover tint is inset 2 px inside the dark fill, and its size is clamped at zero so a tiny
    // bar draws nothing.
    if (hover)
    {
        g.setColour (juce::Colour (palette::freezeOff).withAlpha (hoverTintAlpha));
        g.fillRect (juce::Rectangle<float> ((float) (border + 2), (float) (border + 2),
                                            (float) juce::jmax (innerW - 4, 0), (float) juce::jmax (innerH - 4, 0)));
    }
}

bool PresetManagerComponent::isOverPresetNameArea (const juce::MouseEvent& e) const
{
    int innerW = 0, innerH = 0, nameW = 0;
    layoutSizes (innerW, innerH, nameW);

    // Events also arrive from the children through the mouse listener, so the position is
    // converted from the event's component into the bar's coordinates. The test covers the menu
    // button plus the label, inside the border.
    const auto p = getLocalPoint (e.eventComponent, e.position);
    return p.x >= (float) border && p.x < (float) (border + nameW)
        && p.y >= (float) border && p.y < (float) (border + innerH);
}

void PresetManagerComponent::mouseEnter (const juce::MouseEvent& e)
{
    // Entering a step button sets hover to false, so only the name area is tinted and only there
    // is the menu arrow lit.
    hover = isOverPresetNameArea (e);
    menuButton.lit = hover;
    menuButton.repaint();
    repaint();
}

void PresetManagerComponent::mouseExit (const juce::MouseEvent&)
{
    // Cleared on every exit, including one from a child; the next enter sets it again from the
    // mouse position.
    hover = false;
    menuButton.lit = false;
    menuButton.repaint();
    repaint();
}

void PresetManagerComponent::mouseDown (const juce::MouseEvent& e)
{
    // The menu opens at the press. The menu button would open it again with its click on
    // release, so that click is skipped for this press.
    menuPressPending = isOverPresetNameArea (e) && e.eventComponent == &menuButton;

    // A press on a step button lies outside the name area, so it only triggers that button's own
    // click.
    if (isOverPresetNameArea (e))
        showPresetMenu();
}

void PresetManagerComponent::mouseUp (const juce::MouseEvent&)
{
    // Arrives after the button has handled the same release.
    menuPressPending = false;
}

void PresetManagerComponent::currentPresetChanged (const juce::String& presetName)
{
    // Only the label needs updating: the menu is built afresh each time it opens.
    presetNameLabel.setText (presetName, juce::dontSendNotification);
}

juce::PopupMenu PresetManagerComponent::createPresetMenu()
{
    // Each item action captures a SafePointer, because the menu can outlive the bar.
    const juce::Component::SafePointer<PresetManagerComponent> safeThis (this);

    juce::PopupMenu factoryMenu;

    for (const auto& name : presetManager.getFactoryPresetNames())
    {
        // A factory entry is ticked only while the current preset is a default one, and a user
        // entry only while it is not, so a user preset that shares a factory name is ticked in
        // just one list.
        const auto ticked = presetManager.isCurrentPresetDefault() && presetManager.getCurrentPreset() == name;
        factoryMenu.addItem (name, true, ticked, [safeThis, name] {
            if (safeThis != nullptr)
                safeThis->presetManager.loadFactoryPreset (name);
        });
    }

    juce::PopupMenu userMenu;
    const auto userNames = presetManager.getUserPresetNames();

    for (const auto& name : userNames)
    {
        const auto ticked = ! presetManager.isCurrentPresetDefault() && presetManager.getCurrentPreset() == name;
        userMenu.addItem (name, true, ticked, [safeThis, name] {
            if (safeThis != nullptr)
                safeThis->presetManager.loadUserPreset (name);
        });
    }

    // A disabled placeholder keeps the User Presets submenu from being empty.
    if (userNames.isEmpty())
        userMenu.addItem ("No user presets", false, false, nullptr);

    juce::PopupMenu menu;
    menu.addSubMenu ("Default Presets", factoryMenu);
    menu.addSubMenu ("User Presets", userMenu);
    menu.addSeparator();
    menu.addItem ("Save preset", [safeThis] {
        if (safeThis != nullptr)
            safeThis->showSavePresetDialog();
    });
    menu.addItem ("Load preset", [safeThis] {
        if (safeThis != nullptr)
            safeThis->showLoadPresetDialog();
    });
    menu.addSeparator();
    menu.addItem ("Reload current preset from disk", [safeThis] {
        if (safeThis != nullptr)
            safeThis->presetManager.reloadCurrentPreset();
    });
    menu.addItem ("Open presets folder", [safeThis] {
        if (safeThis != nullptr)
            safeThis->openPresetsFolder();
    });

    return menu;
}

void PresetManagerComponent::showPresetMenu()
{
    // Set before the menu opens; menuClosed clears it, and the destructor checks it to decide
    // whether menus must be dismissed.
    menuShown = true;
    auto menu = createPresetMenu();
    menu.setLookAndFeel (&menuLookAndFeel);

    if (prompts.showMenu)
    {
        const juce::Component::SafePointer<PresetManagerComponent> safeThis (this);
        prompts.showMenu (std::move (menu), [safeThis] {
            if (safeThis != nullptr)
                safeThis->menuClosed();
        });
        return;
    }

    // forComponent passes the callback a null bar once the bar is deleted. The lambda is turned
    // into a plain function pointer with + because that is the form this overload takes.
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this),
                        juce::ModalCallbackFunction::forComponent (
                            +[] (int, PresetManagerComponent* bar) {
                                if (bar != nullptr)
                                    bar->menuClosed();
                            },
                            this));
}

void PresetManagerComponent::menuClosed()
{
    // Only the first call after an open does anything; any further call returns here.
    if (! menuShown)
        return;

    menuShown = false;

    if (! prompts.showMenu)
        juce::PopupMenu::dismissAllActiveMenus();
}

juce::File PresetManagerComponent::withPresetExtension (const juce::File& chosen)
{
    // A cancelled dialog's empty file passes through unchanged.
    if (chosen == juce::File())
        return chosen;

    // Kept as chosen only when the presets list will find it: that list matches the extension
    // with the file system's own regard to letter case.
    const auto extension = chosen.getFileExtension();
    // For example, a name that ends in the extension written in capitals is kept as chosen on a
    // case-insensitive file system, but on a case-sensitive one it gets the extension appended.
    const auto hasPresetExtension = juce::File::areFileNamesCaseSensitive()
                                        ? extension == presetFileExtension
                                        : extension.equalsIgnoreCase (presetFileExtension);

    if (hasPresetExtension)
        return chosen;

    // Appended rather than swapped: "Mix 1.5" is a name, not a file of type ".5".
    return chosen.getSiblingFile (chosen.getFileName() + presetFileExtension);
}

juce::File PresetManagerComponent::saveDialogStartFile (const juce::File& folder, const juce::String& presetName)
{
    // A folder with no path gives an empty start file, so the dialog gets no starting file.
    if (folder.getFullPathName().isEmpty())
        return {};

    const auto fileName = juce::File::createLegalFileName (presetName);

    // "." or ".." would lead out of the folder rather than name a file in it.
    if (fileName.isEmpty() || fileName.containsOnly ("."))
        return folder;

    return folder.getChildFile (fileName);
}

void PresetManagerComponent::showSavePresetDialog()
{
    // No overwrite warning: choosing an existing preset replaces it. The framework's own
    // browser needs canSelectFiles alongside saveMode.
    const FileRequest request { "Enter Preset Name",
                                saveDialogStartFile (presetsFolder, presetManager.getCurrentPreset()),
                                "*" + presetFileExtension,
                                juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles };

    const juce::Component::SafePointer<PresetManagerComponent> safeThis (this);
    launchFileChooser (request, [safeThis] (const juce::File& chosen) {
        if (safeThis != nullptr)
            safeThis->saveChosenFile (chosen);
    });
}

void PresetManagerComponent::saveChosenFile (const juce::File& chosen)
{
    // An empty file means the dialog was cancelled; nothing is saved and no message appears.
    if (chosen == juce::File())
        return;

    const auto target = withPresetExtension (chosen);

    // A file called just ".tprst" has no preset name (and no user list would show it).
    const auto name = target.getFileName().equalsIgnoreCase (presetFileExtension)
                          ? juce::String()
                          : target.getFileNameWithoutExtension();

    // Traced case: a chosen file named just the extension gives an empty name, so savePreset
    // returns false and the message below shows the target's path.
    if (presetManager.savePreset (name, target))
        return;

    const juce::String title ("Save preset");
    const auto message = "The preset could not be saved to\n" + target.getFullPathName();

    // A showMessage that is set receives the message; otherwise an asynchronous warning box opens,
    // tied to this bar.
    if (prompts.showMessage)
        prompts.showMessage (title, message);
    else
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message, {}, this);
}

void PresetManagerComponent::showLoadPresetDialog()
{
    const FileRequest request { "Choose an existing " + juce::String ("TessalineK7v") + " preset",
                                {},
                                "*" + presetFileExtension,
                                juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles };

    const juce::Component::SafePointer<PresetManagerComponent> safeThis (this);
    launchFileChooser (request, [safeThis] (const juce::File& chosen) {
        // A cancelled dialog's empty file is ignored; loadPresetFile checks the file's type and
        // size itself.
        if (safeThis != nullptr && chosen != juce::File())
            safeThis->presetManager.loadPresetFile (chosen);
    });
}

void PresetManagerComponent::launchFileChooser (const FileRequest& request,
                                                std::function<void (const juce::File&)> onChosen)
{
    if (prompts.chooseFile)
    {
        prompts.chooseFile (request, std::move (onChosen));
        return;
    }

    // One dialog at a time: a new one replaces (and closes) the last.
    fileChooser = std::make_unique<juce::FileChooser> (request.title, request.initialFile, request.filePatterns);
    // fileChooser keeps the chooser alive while the asynchronous dialog runs. onChosen is moved
    // into the callback, which passes it getResult(), an empty file when the user cancelled.
    fileChooser->launchAsync (request.flags, [done = std::move (onChosen)] (const juce::FileChooser& chooser) {
        done (chooser.getResult());
    });
}

void PresetManagerComponent::openPresetsFolder()
{
    // startAsProcess opens the directory in the system's file browser; nothing happens when the
    // folder does not exist.
    if (presetsFolder.isDirectory())
        presetsFolder.startAsProcess();
}
} // namespace tessaline
