#pragma once

// The About window's content (emblem, version line, link to the product page) and the product
// emblem that the top bar shows as well.

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace tessaline
{
/** The product emblem parsed from the embedded artwork; empty if it does not parse. */
std::unique_ptr<juce::Drawable> createProductEmblem();

/** Where the About box links to: a page of ours on a reserved example domain, which no third
    party can serve. */
extern const char* const productPageAddress;

class TolvaAbout : public juce::Component
{
public:
    TolvaAbout();

    /** The version line shown beside the emblem (without notification). */
    void setVersionText (const juce::String& text);
    const juce::String& getVersionText() const noexcept { return versionText; }

    void paint (juce::Graphics&) override;
    void resized() override;

    const juce::Label& getLabel() const noexcept { return label; }
    const juce::HyperlinkButton& getLinkButton() const noexcept { return linkButton; }

private:
    std::unique_ptr<juce::Drawable> emblem;
    juce::Label label;
    juce::String versionText;
    juce::HyperlinkButton linkButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TolvaAbout)
};
} // namespace tessaline
