/*
 * Checks the codec page on its own, built against a processor with no editor: the five knobs and
 * their captions, the four codec radio toggles, the mono-bass toggle and the logo. Clicks are
 * traced to the parameters through a HostEar, which counts each parameter's change notifications
 * and gesture begins and ends. Host changes made on the message thread show on the toggles at
 * once. Changes made from another thread show only when the page's timerCallback runs. A page
 * built after a change reads the current values, and a page that has been destroyed must not be
 * reached by later changes.
 */
#include "editor/pages/CodecTab.h"
#include "PageTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

using namespace tessaline;
using namespace tessaline::test::pages;

namespace
{
// The processor is declared before the page, so it is built first and destroyed last. The page it
// is handed therefore never outlives it.
struct CodecPage : ::testing::Test
{
    // The page gets the size of a tab's content area, 990 by 583, so the bounds checked below are
    // laid out as they are inside the editor.
    CodecPage() { page->setBounds (0, 0, 990, 583); }

    /** The index of the one codec toggle that is on, or -1 when none or several are. */
    int codecShown()
    {
        // -1 means no toggle is on so far. -2 means a second one was found, and the return maps it
        // to -1 as well, so the result is an index only when exactly one toggle is on.
        int shown = -1;

        for (int i = 0; i < CodecTab::numCodecs; ++i)
            if (page->getCodecToggle (i).getToggleState())
                shown = (shown == -1) ? i : -2;

        return shown < 0 ? -1 : shown;
    }

    TessalineK7vAudioProcessor processor;
    std::unique_ptr<CodecTab> page = std::make_unique<CodecTab> (processor);
};
} // namespace

TEST_F (CodecPage, KnobsAreBoundToTheirParametersAndSitInTheirStaggeredColumns)
{
    // Each row gives the parameter index, caption, range, step, default, unit, knob bounds and
    // caption bounds. The first three knobs share column x 134 and the other two column x 277, at
    // y values that differ between the columns. The LOWS caption is 25 high, not 26.
    const KnobRow rows[] = {
        { brillianceIndex, "BRILLIANCE", -3.0f, 3.0f, 0.1f, 0.0f, "dB", { 134, 122, 193, 82 }, { 134, 209, 193, 26 } },
        { presenceIndex, "PRESENCE", -3.0f, 3.0f, 0.1f, -1.0f, "dB", { 134, 247, 193, 82 }, { 134, 334, 193, 26 } },
        { bassTightnessIndex, "TIGHT BASS", 0.0f, 100.0f, 1.0f, 14.0f, "%", { 134, 372, 193, 82 }, { 134, 459, 193, 26 } },
        { highsIndex, "HIGHS", -6.0f, 6.0f, 0.1f, 0.0f, "dB", { 277, 184, 193, 82 }, { 277, 271, 193, 26 } },
        { lowsIndex, "LOWS", -6.0f, 6.0f, 0.1f, 0.0f, "dB", { 277, 374, 193, 82 }, { 277, 461, 193, 25 } },
    };

    for (int i = 0; i < CodecTab::numKnobs; ++i)
    {
        checkKnob (processor, page->getKnob (i), page->getCaption (i), rows[i]);
        // Each knob must be a focus container, not only a plain component.
        EXPECT_TRUE (page->getKnob (i).isFocusContainer());
    }
}

TEST_F (CodecPage, TogglesCarryTheirTextsAndBounds)
{
    const char* texts[] = {
        "Off",
        "AAC @ 128 KBps (Fraunhofer) / LAME MP3 (V3.9 and higher) @ 128 KBps / HD Radio @ 96 KBps",
        "HEAAC / XEAAC(32-64 KBps) (Faunhofer) / HD Radio @ 32-48 KBps",
        "MP3 128 KBPS (Fraunhofer) / HD Radio @ 64 KBps",
    };

    for (int i = 0; i < CodecTab::numCodecs; ++i)
    {
        auto& toggle = page->getCodecToggle (i);
        EXPECT_EQ (toggle.getButtonText(), juce::String (texts[i]));
        // The toggles are stacked 56 pixels apart from y 138, so index 3 sits at y 306.
        EXPECT_EQ (toggle.getBounds(), juce::Rectangle<int> (515, 138 + 56 * i, 366, 56));
        // All four share radio group 1, which is what keeps `codecShown` finding exactly one
        // toggle on.
        EXPECT_EQ (toggle.getRadioGroupId(), 1);
        EXPECT_EQ (toggle.getParentComponent(), page.get());
    }

    EXPECT_EQ (page->getMonoBassToggle().getButtonText(), "Mono Bass");
    EXPECT_EQ (page->getMonoBassToggle().getBounds(), juce::Rectangle<int> (515, 390, 366, 56));
    EXPECT_EQ (page->getLogo().getBounds(), juce::Rectangle<int> (10, 506, 970, 67));
}

TEST_F (CodecPage, EachCodecClickSetsTheCodecWithOneNotificationInsideAGesture)
{
    EXPECT_EQ (codecShown(), 0);
    HostEar host (processor);

    // The sequence revisits index 0 and ends with two clicks on 2, so a click on the toggle
    // already on must still produce exactly one change inside one gesture.
    for (const int index : { 2, 3, 1, 0, 2, 2 }) // the last click is on the toggle already on
    {
        SCOPED_TRACE (index);
        host.clear();
        click (page->getCodecToggle (index));

        // The codec parameter holds the toggle index as its value, so index 3 reads as 3.0f.
        EXPECT_EQ (valueOf (processor, codecIndex), (float) index);
        EXPECT_EQ (codecShown(), index);
        EXPECT_EQ (host.changes[codecIndex], 1);
        EXPECT_EQ (host.gestureBegins[codecIndex], 1);
        EXPECT_EQ (host.gestureEnds[codecIndex], 1);
        // One entry in `changes` means no other parameter was notified by the click.
        EXPECT_EQ (host.changes.size(), 1u); // nothing else was touched
    }
}

TEST_F (CodecPage, MonoBassClicksSwitchTheParameterWithOneNotificationInsideAGesture)
{
    HostEar host (processor);

    // The switch starts off, so the first click turns it on and the second turns it off again.
    for (const bool on : { true, false })
    {
        host.clear();
        click (page->getMonoBassToggle());

        EXPECT_EQ (page->getMonoBassToggle().getToggleState(), on);
        EXPECT_EQ (valueOf (processor, monoBassIndex), on ? 1.0f : 0.0f);
        EXPECT_EQ (host.changes[monoBassIndex], 1);
        EXPECT_EQ (host.gestureBegins[monoBassIndex], 1);
        EXPECT_EQ (host.gestureEnds[monoBassIndex], 1);
        // The codec toggles stay on index 0 throughout, so the mono-bass toggle is not in their
        // radio group.
        EXPECT_EQ (codecShown(), 0);
    }
}

TEST_F (CodecPage, HostChangesOnTheMessageThreadShowAtOnce)
{
    setFromHost (processor, codecIndex, 3.0f);
    EXPECT_EQ (codecShown(), 3);

    setFromHost (processor, monoBassIndex, 1.0f);
    EXPECT_TRUE (page->getMonoBassToggle().getToggleState());
    EXPECT_EQ (codecShown(), 3);

    setFromHost (processor, codecIndex, 0.0f);
    setFromHost (processor, monoBassIndex, 0.0f);
    EXPECT_EQ (codecShown(), 0);
    EXPECT_FALSE (page->getMonoBassToggle().getToggleState());
}

TEST_F (CodecPage, HostChangesFromAnotherThreadWaitForTheMessageThread)
{
    onAnotherThread ([this]
    {
        setFromHost (processor, codecIndex, 2.0f);
        setFromHost (processor, monoBassIndex, 1.0f);
    });

    // The listener only noted the change; the toggles are components and wait for the tick.
    EXPECT_EQ (codecShown(), 0);
    EXPECT_FALSE (page->getMonoBassToggle().getToggleState());

    // The timer is called directly, so the test does not depend on the timer's period.
    page->timerCallback();
    EXPECT_EQ (codecShown(), 2);
    EXPECT_TRUE (page->getMonoBassToggle().getToggleState());
}

TEST_F (CodecPage, APageBuiltAfterTheParametersChangedShowsThem)
{
    setFromHost (processor, codecIndex, 1.0f);
    setFromHost (processor, monoBassIndex, 1.0f);
    // Assigning the new page builds it before the old one is destroyed, and the new one must read
    // the values set above, not the defaults.
    page = std::make_unique<CodecTab> (processor);

    EXPECT_EQ (codecShown(), 1);
    EXPECT_TRUE (page->getMonoBassToggle().getToggleState());
}

TEST_F (CodecPage, AClosedPageHearsNoMore)
{
    // The page is destroyed before any of the changes below are made.
    page.reset();
    setFromHost (processor, codecIndex, 3.0f);
    onAnotherThread ([this] { setFromHost (processor, monoBassIndex, 1.0f); });
    // This delivers whatever the other thread's change posted, none of which may reach the
    // destroyed page.
    deliverPendingMessages();
    // The parameter itself still takes the host's value with no page listening.
    EXPECT_EQ (valueOf (processor, codecIndex), 3.0f);
}
