#include "editor/TessalineK7vAudioProcessorEditor.h"

#include <cmath>
#include <limits>

#include "core/TessalineK7vAudioProcessor.h"
#include "state/ParameterTables.h"

TessalineK7vAudioProcessorEditor::TessalineK7vAudioProcessorEditor (TessalineK7vAudioProcessor& p)
    : AudioProcessorEditor (p), processor (p), gui (p)
{
    addAndMakeVisible (gui);
    setResizable (true, true);

    const auto designHeight = gui.getTabBarDepth() + tessaline::GUI::heightBelowTabBar;

    if (auto* limits = getConstrainer())
    {
        // The quotient in single precision: 1000 / 710 = 1.408450722694397.
        limits->setFixedAspectRatio ((float) tessaline::GUI::designWidth / (float) designHeight);
        limits->setMinimumWidth (minimumWidth);
        limits->setMaximumWidth (maximumWidth);
    }

    // Not passed through the constrainer: a size stored elsewhere opens as it was stored; the
    // limits apply from the next resize on.
    const auto size = initialSizeFor (processor.apvts.state.getProperty (tessaline::stateIds::sizeRatio), designHeight);
    setSize (size.getWidth(), size.getHeight());

    setWantsKeyboardFocus (true);
    setMouseClickGrabsKeyboardFocus (true);
}

TessalineK7vAudioProcessorEditor::~TessalineK7vAudioProcessorEditor() = default;

juce::Rectangle<int> TessalineK7vAudioProcessorEditor::initialSizeFor (const juce::var& sizeRatio, int designHeight)
{
    // A missing property reads as 0, which, like any ratio that is not a finite number above 0,
    // would give an empty window with a singular transform: those open at the design size.
    auto ratio = (float) (double) sizeRatio;

    const auto fitsAWindow = [designHeight] (float r)
    {
        constexpr auto largest = (float) std::numeric_limits<int>::max() / 2.0f;
        return std::isfinite (r) && r > 0.0f
            && r * (float) tessaline::GUI::designWidth < largest && r * (float) designHeight < largest;
    };

    if (! fitsAWindow (ratio))
        ratio = 1.0f;

    // Both products in single precision, truncated toward zero.
    return { (int) (ratio * (float) tessaline::GUI::designWidth), (int) (ratio * (float) designHeight) };
}

void TessalineK7vAudioProcessorEditor::paint (juce::Graphics&)
{
    // The container covers the whole window.
}

void TessalineK7vAudioProcessorEditor::resized()
{
    const auto scale = (float) getWidth() / (float) gui.getWidth();

    gui.setTransform (juce::AffineTransform::scale (scale));
    gui.setBounds (0, 0, gui.getWidth(), gui.getHeight());

    if (scale != recordedScale)
    {
        recordedScale = scale;
        processor.apvts.state.setProperty (tessaline::stateIds::sizeRatio, (double) scale, nullptr);
    }
}

bool TessalineK7vAudioProcessorEditor::keyPressed (const juce::KeyPress& key)
{
    return selectTabForShortcut (gui.getTabs(), key, [] (int keyCode) { return juce::KeyPress::isKeyCurrentlyDown (keyCode); });
}

bool TessalineK7vAudioProcessorEditor::selectTabForShortcut (juce::TabbedComponent* tabs, const juce::KeyPress& key,
                                                             const std::function<bool (int)>& isKeyHeld)
{
    if (! key.getModifiers().isCommandDown() || tabs == nullptr)
        return false;

    // The keys held at this moment count, not the key this press names.
    for (const auto& [keyCode, tabIndex] : { std::pair { (int) '1', 0 }, std::pair { (int) '2', 1 } })
    {
        if (isKeyHeld (keyCode))
        {
            tabs->setCurrentTabIndex (tabIndex, false);
            return true;
        }
    }

    return false;
}
