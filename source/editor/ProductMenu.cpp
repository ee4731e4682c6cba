/*
 * Draws the product name as a menu title: the name in white, the mark in the accent colour, then a
 * small downward triangle centred in the width left over. A combo box with its own look-and-feel
 * fills the component. A mouse listener that also covers children tracks hovering, which tints the
 * background and brightens the triangle. rebuildMenu refills the items each time so the same entry
 * can fire again.
 */
#include "editor/ProductMenu.h"

#include <cmath>

#include "look/EditorFont.h"
#include "look/EditorPalette.h"

namespace tessaline
{
namespace
{
    constexpr float nameFontHeight = 22.0f;
    constexpr juce::uint32 hoverTint = 0x506b6b6b;
    constexpr float hoverBrightening = 0.4f;
} // namespace

TolvaAccountDropdown::TolvaAccountDropdown()
{
    // Filled before any listener exists, so this first fill notifies no one.
    rebuildMenu();
    comboBox.setLookAndFeel (&lookAndFeel);
    addAndMakeVisible (comboBox);

    // The combo box covers everything: hovering over it must count as hovering over the name.
    addMouseListener (this, true);
}

TolvaAccountDropdown::~TolvaAccountDropdown()
{
    // lookAndFeel is declared after comboBox, so it is destroyed first; the combo box is detached
    // from it here.
    removeMouseListener (this);
    comboBox.setLookAndFeel (nullptr);
}

void TolvaAccountDropdown::rebuildMenu()
{
    comboBox.clear (juce::dontSendNotification);
    comboBox.addItem ("About", aboutItemId);

    // The clear has already left nothing selected, so this sends nothing; it only makes sure.
    comboBox.setSelectedId (0, juce::sendNotificationAsync);
}

void TolvaAccountDropdown::resized()
{
    comboBox.setBounds (getLocalBounds());
}

void TolvaAccountDropdown::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void TolvaAccountDropdown::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

void TolvaAccountDropdown::paint (juce::Graphics& g)
{
    const auto width = getWidth();
    const auto height = getHeight();

    if (hovered)
    {
        g.setColour (juce::Colour (hoverTint));
        g.fillRect (0, 0, width, height);
    }

    g.setFont (getEditorFont().withHeight (nameFontHeight));
    const auto nameWidth = (int) std::ceil (g.getCurrentFont().getStringWidthFloat ("Tessaline"));
    const auto markWidth = (int) std::ceil (g.getCurrentFont().getStringWidthFloat ("K7v"));

    g.setColour (juce::Colour (palette::white));
    // Clamped so the name never runs past the component; the mark gets what is left, up to its own
    // width.
    const auto x1 = juce::jmin (width, nameWidth);
    g.drawText ("Tessaline", 0, 0, x1, height, juce::Justification::centredLeft, true);

    const auto accent = juce::Colour (palette::accent);
    g.setColour (accent);
    const auto shownMarkWidth = juce::jmin (width - x1, markWidth);
    g.drawText ("K7v", x1, 0, shownMarkWidth, height, juce::Justification::centredLeft, true);

    const auto x2 = x1 + shownMarkWidth;
    // Integer halves: with width 185 and name plus mark ending at 140, the centre is 140 + 22 =
    // 162. The triangle is 10 px wide and points 4 px down.
    const auto centreX = (float) (x2 + (width - x2) / 2);
    const auto middle = (float) (height / 2);

    juce::Path triangle;
    triangle.addTriangle (centreX - 5.0f, middle, centreX + 5.0f, middle, centreX, middle + 4.0f);
    // Hovering brightens only the triangle; the text keeps its colours.
    g.setColour (hovered ? accent.brighter (hoverBrightening) : accent);
    g.fillPath (triangle);
}
} // namespace tessaline
