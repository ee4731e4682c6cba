#pragma once

#include <functional>
#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

#include "presets/DirectionButton.h"
#include "presets/PresetManager.h"
#include "presets/PresetManagerLookAndFeel.h"

namespace tessaline
{
/** The preset bar: menu button, current preset name, previous and next. A view on one
    PresetManager; message thread only. */
class PresetManagerComponent : public juce::Component,
                               public PresetManager::Listener
{
public:
    explicit PresetManagerComponent (PresetManager& manager);
    ~PresetManagerComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    void currentPresetChanged (const juce::String& presetName) override;

    /** Opens the preset menu, built afresh. */
    void showPresetMenu();
    void showSavePresetDialog();
    void showLoadPresetDialog();
    void openPresetsFolder();

    /** The menu as it would open now: factory and user presets with the current one ticked,
        then save, load, reload and the folder. */
    juce::PopupMenu createPresetMenu();

    bool isOverPresetNameArea (const juce::MouseEvent&) const;

    /** What a file dialog is asked for. */
    struct FileRequest
    {
        juce::String title;
        juce::File initialFile;
        juce::String filePatterns;
        int flags = 0;
    };

    /** The windows the bar opens. Each one left empty is the real thing; tests stand in for
        them so nothing appears on screen. */
    struct Prompts
    {
        /** Shows the menu at the bar; onClosed must run once when it closes. */
        std::function<void (juce::PopupMenu, std::function<void()> onClosed)> showMenu;
        /** Asks for a file; onChosen gets it, or an empty file when the user cancelled. */
        std::function<void (const FileRequest&, std::function<void (const juce::File&)> onChosen)> chooseFile;
        /** Tells the user that something did not work. */
        std::function<void (const juce::String& title, const juce::String& message)> showMessage;
    };

    void replacePrompts (Prompts newPrompts);

    /** The file a save dialog's choice is written to: the preset extension is added when the
        chosen name does not already end in it (dialogs on some systems leave it off). */
    static juce::File withPresetExtension (const juce::File& chosen);

    /** Where the save dialog starts: the current name, made a legal file name, in the folder. */
    static juce::File saveDialogStartFile (const juce::File& folder, const juce::String& presetName);

private:
    void menuClosed();
    void saveChosenFile (const juce::File& chosen);
    void launchFileChooser (const FileRequest&, std::function<void (const juce::File&)> onChosen);
    void layoutSizes (int& innerW, int& innerH, int& nameW) const;

    bool menuShown = false;
    PresetManager& presetManager;
    DirectionButton previousButton, nextButton, menuButton;
    juce::Label presetNameLabel;
    PresetManagerLookAndFeel menuLookAndFeel;
    std::unique_ptr<juce::FileChooser> fileChooser;
    bool hover = false;
    const int border = 1;
    bool menuPressPending = false;
    Prompts prompts;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetManagerComponent)
};
} // namespace tessaline
