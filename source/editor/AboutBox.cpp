/*
 * Builds the About window's content: the emblem parsed from embedded artwork fills the top-left
 * quarter, the version label the top-right quarter and the link button the whole bottom half. The
 * owner sets the version text before showing it; the label is never read back for that text.
 */
#include "editor/AboutBox.h"

#include "TessalineBinaryData.h"
#include "look/EditorFont.h"
#include "look/EditorPalette.h"

namespace tessaline
{
const char* const productPageAddress = "https://www.example.com/tolva-audio/tessalinek7v";

std::unique_ptr<juce::Drawable> createProductEmblem()
{
    // Returns null when the embedded data does not parse; every caller checks for that before
    // drawing.
    return juce::Drawable::createFromImageData (TessalineBinaryData::TessalineEmblem_svg,
                                                (size_t) TessalineBinaryData::TessalineEmblem_svgSize);
}

TolvaAbout::TolvaAbout()
    : linkButton (productPageAddress, juce::URL (productPageAddress))
{
    emblem = createProductEmblem();

    label.setFont (getEditorFont().withHeight (15.0f));
    label.setJustificationType (juce::Justification::centredLeft);
    // versionText is still empty here, so the label stays blank until setVersionText is called.
    label.setText (versionText, juce::dontSendNotification);

    linkButton.setFont (getEditorFont().withHeight (13.0f), false, juce::Justification::centred);
    linkButton.setColour (juce::HyperlinkButton::textColourId, juce::Colour (palette::accent));

    addAndMakeVisible (label);
    addAndMakeVisible (linkButton);
    setSize (310, 100);
}

void TolvaAbout::setVersionText (const juce::String& text)
{
    versionText = text;
    label.setText (versionText, juce::dontSendNotification);
}

void TolvaAbout::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (palette::buttonGrey));

    // The emblem is only shrunk to fit its quarter, never enlarged.
    if (emblem != nullptr)
        emblem->drawWithin (g,
                            juce::Rectangle<int> (0, 0, getWidth() / 2, getHeight() / 2).toFloat(),
                            juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize,
                            1.0f);
}

void TolvaAbout::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    // At 310 by 100 the label gets x 155 and 155 by 50, and the button y 50 and 310 by 50; "w - w
    // / 2" gives an odd width's spare pixel to the right half.
    label.setBounds (w / 2, 0, w - w / 2, h / 2);
    linkButton.setBounds (0, h / 2, w, h - h / 2);
}
} // namespace tessaline
