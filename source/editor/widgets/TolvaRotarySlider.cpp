/*
 * Provides the knob's typed-value entry. A double-click puts the knob's own text field into a
 * pop-up menu at the pointer. When the menu closes, its callback writes the field's number back as
 * the knob's value. Pressing Return only dismisses menus, so it reaches the value through that
 * same closing callback. The field takes keyboard focus only while a pop-up is open: the
 * double-click turns focus on and applying the value turns it off. The file also holds the shared
 * knob styling and knob-over-label layout.
 */
#include "editor/widgets/TolvaRotarySlider.h"

#include "look/EditorPalette.h"

#include <algorithm>

namespace tessaline
{
TolvaRotarySlider::TolvaRotarySlider()
    : valueEditor ({}, 0)
{
    setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    setColour (juce::Slider::thumbColourId, juce::Colour (palette::accent));
    setLookAndFeel (&lookAndFeel);

    valueEditor.setFont (juce::Font (12.0f));
    valueEditor.setJustification (juce::Justification::centred);
    valueEditor.setSelectAllWhenFocused (true);
    valueEditor.addListener (this);
    // The field starts without focus so that it takes no keys while no pop-up shows it.
    valueEditor.setWantsKeyboardFocus (false);

    setWantsKeyboardFocus (true);
}

TolvaRotarySlider::~TolvaRotarySlider()
{
    // No pop-up may outlive the knob whose field it shows.
    juce::PopupMenu::dismissAllActiveMenus();
    // The member look-and-feel is destroyed with the knob, so the knob must stop pointing at it
    // first.
    setLookAndFeel (nullptr);
}

void TolvaRotarySlider::mouseDoubleClick (const juce::MouseEvent&)
{
    // The menu keeps its items between double-clicks; without clearing, the field would be added a
    // second time.
    valueMenu.clear();
    valueEditor.setText (juce::String (getValue()), true);
    valueMenu.addCustomItem (1, valueEditor, 75, 20, false, nullptr, "value");
    valueEditor.setWantsKeyboardFocus (true);

    // The target area is a small box at the pointer's screen position, so the pop-up opens beside
    // the pointer rather than beside the whole knob.
    const auto mouse = juce::Desktop::getMousePosition();
    valueMenu.showMenuAsync (juce::PopupMenu::Options()
                                 .withTargetComponent (this)
                                 .withTargetScreenArea ({ mouse.x, mouse.y, 45, 12 }),
                             makeValueMenuCallback());

    valueEditor.setCaretPosition (0);
    valueEditor.toFront (true);
}

std::function<void (int)> TolvaRotarySlider::makeValueMenuCallback()
{
    return [safeThis = juce::Component::SafePointer<TolvaRotarySlider> (this)] (int)
    {
        if (auto* knob = safeThis.getComponent())
            knob->applyEnteredValue();
    };
}

void TolvaRotarySlider::applyEnteredValue()
{
    // Text such as "-3.5 dB" gives -3.5; text with no leading number gives 0.
    const auto entered = valueEditor.getText().getFloatValue();
    setValue ((double) entered, juce::sendNotificationAsync);
    valueEditor.setWantsKeyboardFocus (false);
}

void TolvaRotarySlider::textEditorReturnKeyPressed (juce::TextEditor&)
{
    juce::PopupMenu::dismissAllActiveMenus();
}

void applyKnobStyle (TolvaRotarySlider& knob, const juce::String& suffix)
{
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setTextValueSuffix (suffix);
    knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    knob.setColour (juce::Slider::thumbColourId, juce::Colour (palette::accent));
}

void placeKnob (juce::Rectangle<int>& area, juce::Component& knob, juce::Component& label)
{
    // For example, an area 100 high gives a 75-high knob and a 25-high label.
    const auto knobHeight = std::min (area.getHeight(), (int) ((float) area.getHeight() * 0.75f));
    knob.setBounds (area.removeFromTop (knobHeight));
    label.setBounds (area);
}
} // namespace tessaline
