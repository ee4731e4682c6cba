#pragma once

// Helpers for the widget tests: render a component into an image, and count the repaints a
// component asks for without a window (a cached image sees every invalidation).

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>

namespace juce
{
// The framework's own step of its dispatch loop (the loop itself needs modal loops enabled).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace tessaline::test
{
/** Delivers every message posted so far, and those that delivering them posts. */
inline void deliverMessages()
{
    for (int i = 0; i < 1000 && juce::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}

inline bool haveDisplay()
{
    return juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty();
}

/** A plain mouse event on `component` at (x, y). */
inline juce::MouseEvent mouseEventOn (juce::Component& component, float x, float y, int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), { x, y }, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
             &component, &component, now, { x, y }, now, clicks, false };
}

inline juce::Image render (juce::Component& component)
{
    juce::Image image (juce::Image::ARGB, std::max (component.getWidth(), 1), std::max (component.getHeight(), 1), true);
    juce::Graphics g (image);
    component.paintEntireComponent (g, true);
    return image;
}

/** Counts the repaint requests of a visible component. The component owns it; attach with
    countRepaints and read `count`. A component that counts does not paint: render first. */
class RepaintCounter : public juce::CachedComponentImage
{
public:
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { ++count; return false; }
    bool invalidate (const juce::Rectangle<int>&) override { ++count; return false; }
    void releaseResources() override {}

    int count = 0;
};

inline RepaintCounter& countRepaints (juce::Component& component)
{
    component.setVisible (true);
    auto* counter = new RepaintCounter();
    component.setCachedComponentImage (counter);
    counter->count = 0;
    return *counter;
}

inline bool samePixel (juce::Colour a, juce::Colour b) { return a.getARGB() == b.getARGB(); }
} // namespace tessaline::test
