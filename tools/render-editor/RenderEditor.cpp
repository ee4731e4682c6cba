// Renders the product's editor to PNG files so that its look can be checked by eye: each tab
// page, the bypassed view, the About window and the two artworks.
//
//   render_editor <output folder> [scale, default 1]
//
// The tab pages need no display. The About window is a window of its own on the desktop: it is
// rendered when a display is there (run the tool under `xvfb-run -a` on a machine without one).

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

#include "TessalineBinaryData.h"
#include "core/TessalineK7vAudioProcessor.h"
#include "editor/TessalineK7vAudioProcessorEditor.h"
#include "look/EditorPalette.h"

namespace
{
bool writePng (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat png;

    if (! stream.openedOk() || ! png.writeImageToStream (image, stream))
    {
        std::cerr << "cannot write " << file.getFullPathName() << '\n';
        return false;
    }

    std::cout << file.getFullPathName() << " (" << image.getWidth() << " x " << image.getHeight() << ")\n";
    return true;
}

juce::Image snapshot (juce::Component& component, float scale)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, scale);
}

/** An artwork drawn over the given ground, fitted into width x height. */
juce::Image renderArtwork (const void* data, int size, int width, int height, juce::Colour ground)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    g.fillAll (ground);

    if (auto drawable = juce::Drawable::createFromImageData (data, (size_t) size))
        drawable->drawWithin (g, image.getBounds().toFloat().reduced (8.0f), juce::RectanglePlacement::centred, 1.0f);

    return image;
}

int render (const juce::File& folder, float scale)
{
    if (! folder.createDirectory())
    {
        std::cerr << "cannot create " << folder.getFullPathName() << '\n';
        return 1;
    }

    bool ok = true;
    TessalineK7vAudioProcessor processor;
    processor.apvts.state.setProperty (tessaline::stateIds::sizeRatio, 1.0, nullptr);

    {
        std::unique_ptr<TessalineK7vAudioProcessorEditor> editor (
            dynamic_cast<TessalineK7vAudioProcessorEditor*> (processor.createEditorIfNeeded()));
        auto& gui = editor->getGui();
        const char* const fileNames[] { "editor-processing.png", "editor-enhance.png", "editor-loudness.png" };

        for (int tab = 0; tab < 3; ++tab)
        {
            gui.getTabs()->setCurrentTabIndex (tab);
            ok = writePng (snapshot (*editor, scale), folder.getChildFile (fileNames[tab])) && ok;
        }

        gui.getTabs()->setCurrentTabIndex (0);
        processor.setBypass (true);
        gui.getBypassButton().setToggleState (true, juce::dontSendNotification);
        ok = writePng (snapshot (*editor, scale), folder.getChildFile ("editor-bypassed.png")) && ok;
        processor.setBypass (false);
        gui.getBypassButton().setToggleState (false, juce::dontSendNotification);

        if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty())
        {
            gui.getProductMenu().comboBox.setSelectedId (tessaline::TolvaAccountDropdown::aboutItemId,
                                                         juce::sendNotificationSync);

            if (auto* about = gui.getAboutWindow())
                ok = writePng (snapshot (*about, scale), folder.getChildFile ("about.png")) && ok;
        }
        else
        {
            std::cout << "no display: the About window is left out (run under xvfb-run -a)\n";
        }
    }

    const auto dark = juce::Colour (tessaline::palette::darkFill);
    ok = writePng (renderArtwork (TessalineBinaryData::TessalineEmblem_svg, TessalineBinaryData::TessalineEmblem_svgSize,
                                  (int) (253 * scale), (int) (272 * scale), dark),
                   folder.getChildFile ("emblem.png")) && ok;
    ok = writePng (renderArtwork (TessalineBinaryData::TessalineLogo_svg, TessalineBinaryData::TessalineLogo_svgSize,
                                  (int) (660 * scale), (int) (227 * scale), dark),
                   folder.getChildFile ("logo.png")) && ok;
    return ok ? 0 : 1;
}
} // namespace

int main (int argc, char** argv)
{
    // An X error handler asks the running application to quit; this program has none.
    juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return nullptr; };

    if (argc < 2)
    {
        std::cerr << "usage: render_editor <output folder> [scale, default 1]\n";
        return 2;
    }

    const auto scale = argc > 2 ? juce::String (argv[2]).getFloatValue() : 1.0f;

    if (! (scale > 0.0f && scale <= 4.0f))
    {
        std::cerr << "the scale must lie above 0 and at most 4\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI framework;
    return render (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]), scale);
}
