// The editor through the VST3 view, as a host opens it into a window of its own. Needs an X
// display (ctest runs these under a virtual one); skipped without.

#include "host/PluginHost.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

namespace tessaline::host
{
namespace
{
    bool haveDisplay()
    {
        return juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty();
    }

    /** Opens the plug-in's editor in a window on the desktop and closes it again. */
    void openAndCloseEditor (PluginHost& host)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (host.plugin().createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);

        editor->setTopLeftPosition (20, 20);
        editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        editor->setVisible (true);

        EXPECT_NE (editor->getPeer(), nullptr);
        // A fresh instance opens at its design size: "sizeRatio" 1.
        EXPECT_EQ (editor->getWidth(), 1000);
        EXPECT_EQ (editor->getHeight(), 710);
        EXPECT_EQ (host.plugin().getActiveEditor(), editor.get());

        editor->removeFromDesktop();
        editor.reset();
        EXPECT_EQ (host.plugin().getActiveEditor(), nullptr);
    }
} // namespace

TEST (HostEditor, OpensAndClosesWhilePlaying)
{
    if (! haveDisplay())
        GTEST_SKIP() << "no X display";

    PluginHost host;
    ASSERT_TRUE (host.isLoaded()) << host.getLoadError();
    ASSERT_TRUE (host.plugin().hasEditor());
    ASSERT_TRUE (host.prepare (48000.0, 512));

    const auto input = makeNoise (2, 4800, 0.5f, 8);

    for (int round = 0; round < 2; ++round)
    {
        host.run (input, { 512 });
        openAndCloseEditor (host);
    }

    const auto output = host.run (input, { 512 });
    EXPECT_LE (output.getMagnitude (0, output.getNumSamples()), 1.0f);
}
} // namespace tessaline::host
