/*
 * Checks how the preset bar draws. It covers the chevron outlines DirectionButton builds for
 * directions 0, 1 and 2, where the chevron box sits in a button and how it shrinks when pressed,
 * and the menu button's colours. It also checks the size, fills and separator line of
 * PresetManagerLookAndFeel's popup rows. Path shapes are read back vertex by vertex through
 * juce::Path::Iterator. Colours are checked by painting into cleared ARGB images and reading
 * single pixels, where alpha 0 means nothing was drawn there.
 */
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "look/EditorPalette.h"
#include "presets/DirectionButton.h"
#include "presets/PresetManagerLookAndFeel.h"

namespace tessaline::test
{
namespace
{
// A vertex read back from a path, compared field by field with EXPECT_FLOAT_EQ.
struct Point
{
    float x, y;
};

// One expected chevron: the direction passed to createChevron, its seven vertices and its bounds.
struct ChevronCase
{
    int direction;
    std::vector<Point> points; // start point, then the six line ends
    juce::Rectangle<float> bounds;
};

// Lists a path's vertices in order and counts closePath elements through closes, which is reset to
// zero first. Any curve element fails the test, because the chevrons are straight lines only.
std::vector<Point> pointsOf (const juce::Path& path, int& closes)
{
    std::vector<Point> points;
    closes = 0;

    for (juce::Path::Iterator it (path); it.next();)
    {
        if (it.elementType == juce::Path::Iterator::startNewSubPath || it.elementType == juce::Path::Iterator::lineTo)
            points.push_back ({ it.x1, it.y1 });
        else if (it.elementType == juce::Path::Iterator::closePath)
            ++closes;
        else
            ADD_FAILURE() << "unexpected curve";
    }

    return points;
}

juce::Colour pixel (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y);
}
} // namespace

// Each direction must give a start point and six line ends, the last one back at the start, with
// one close. The bounds span the extreme points; for direction 0 the smallest x lies just below
// zero, so the width adds it back and the right edge stays at 10.3049. Any other direction gives
// an empty path.
TEST (PresetBarLook, ChevronsAreTheStoredOutlines)
{
    const ChevronCase cases[] {
        { 0,
          { { -7.62939e-06f, 8 }, { 8.73911f, 16 }, { 10.3049f, 14.5667f }, { 3.0951f, 8 }, { 10.2685f, 1.43334f },
            { 8.7027f, 0 }, { -7.62939e-06f, 8 } },
          { -7.62939e-06f, 0.0f, 10.3049f + 7.62939e-06f, 16.0f } },
        { 1,
          { { 10.3049f, 8 }, { 1.56576f, 0 }, { 0, 1.43333f }, { 7.20977f, 8 }, { 0.0364124f, 14.5667f },
            { 1.60217f, 16 }, { 10.3049f, 8 } },
          { 0.0f, 0.0f, 10.3049f, 16.0f } },
        { 2,
          { { 8, 10.3049f }, { 16, 1.56576f }, { 14.5667f, 0 }, { 8, 7.20977f }, { 1.43333f, 0.0364124f },
            { 0, 1.60217f }, { 8, 10.3049f } },
          { 0.0f, 0.0f, 16.0f, 10.3049f } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.direction);
        const auto path = DirectionButton::createChevron (c.direction);
        int closes = 0;
        const auto points = pointsOf (path, closes);

        // The winding rule is checked as well as the shape, since the fill depends on it.
        EXPECT_TRUE (path.isUsingNonZeroWinding());
        EXPECT_EQ (closes, 1);
        ASSERT_EQ (points.size(), c.points.size());

        for (size_t i = 0; i < points.size(); ++i)
        {
            EXPECT_FLOAT_EQ (points[i].x, c.points[i].x) << i;
            EXPECT_FLOAT_EQ (points[i].y, c.points[i].y) << i;
        }

        const auto bounds = path.getBounds();
        EXPECT_NEAR (bounds.getX(), c.bounds.getX(), 1.0e-5f);
        EXPECT_NEAR (bounds.getY(), c.bounds.getY(), 1.0e-5f);
        EXPECT_NEAR (bounds.getWidth(), c.bounds.getWidth(), 1.0e-5f);
        EXPECT_NEAR (bounds.getHeight(), c.bounds.getHeight(), 1.0e-5f);
    }

    EXPECT_TRUE (DirectionButton::createChevron (3).isEmpty());
    EXPECT_TRUE (DirectionButton::createChevron (-1).isEmpty());
}

// The box is centred in the button. It is 10.3 by 16 for directions 0 and 1, and 16 by 10.3 for
// direction 2. When pressed it loses 2 in each dimension and moves 1 right and down, so it stays
// centred. Traced for 48 by 36: x = 24 - 5.15 and y = 18 - 8 = 10; pressed, x grows by 1, y = 11,
// and the size is 8.3 by 14.
TEST (PresetBarLook, ChevronBoxIsCentredAndShrinksWhenPressed)
{
    struct Case
    {
        int direction, width, height;
        bool down;
        juce::Rectangle<float> expected;
    };

    const Case cases[] {
        { 0, 48, 36, false, { 24.0f - 5.15f, 10.0f, 10.3f, 16.0f } },
        { 0, 48, 36, true, { 24.0f - 5.15f + 1.0f, 11.0f, 8.3f, 14.0f } },
        { 2, 37, 36, false, { 10.5f, 18.0f - 5.15f, 16.0f, 10.3f } },
        { 2, 37, 36, true, { 11.5f, 18.0f - 5.15f + 1.0f, 14.0f, 8.3f } },
        { 1, 0, 0, false, { -5.15f, -8.0f, 10.3f, 16.0f } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.direction) + " " + juce::String (c.width) + (c.down ? " down" : ""));
        // The 0 by 0 row centres the box on the origin, which gives x -5.15 and y -8.
        const auto box = DirectionButton::getChevronBox (c.direction, c.width, c.height, c.down);
        EXPECT_NEAR (box.getX(), c.expected.getX(), 1.0e-5f);
        EXPECT_NEAR (box.getY(), c.expected.getY(), 1.0e-5f);
        EXPECT_NEAR (box.getWidth(), c.expected.getWidth(), 1.0e-5f);
        EXPECT_NEAR (box.getHeight(), c.expected.getHeight(), 1.0e-5f);
    }
}

// Paints the menu-direction button into an image and reads one pixel inside the chevron and one
// outside it.
TEST (PresetBarLook, MenuChevronIsWhiteWhenLitAndGreyOtherwise)
{
    DirectionButton button;
    button.direction = 2;
    button.setBounds (0, 0, 37, 36);

    // Each render starts from a fresh transparent image, so earlier drawing cannot pass for new.
    const auto render = [&button] {
        juce::Image image (juce::Image::ARGB, 37, 36, true);
        juce::Graphics g (image);
        button.paintEntireComponent (g, true);
        return image;
    };

    // (18, 21) lies inside the chevron's lower point; (1, 1) outside everything.
    auto image = render();
    EXPECT_EQ (pixel (image, 18, 21), juce::Colour (palette::textGrey));
    EXPECT_EQ (pixel (image, 1, 1).getAlpha(), 0);

    button.lit = true;
    image = render();
    EXPECT_EQ (pixel (image, 18, 21), juce::Colour (palette::white));

    // Another direction draws no chevron.
    button.direction = 3;
    image = render();
    EXPECT_EQ (pixel (image, 18, 21).getAlpha(), 0);
}

// Every popup row has one size, 245 by 25, whatever its text and whether or not it is a separator.
// The standard height of 17 passed in does not change it.
TEST (PresetBarLook, MenuRowsAreOneSizeAndMarkTheCurrentPresetByColour)
{
    PresetManagerLookAndFeel look;

    for (const bool separator : { false, true })
    {
        int w = 0, h = 0;
        look.getIdealPopupMenuItemSize (separator ? "" : "A rather long preset name that would need room", separator, 17, w, h);
        EXPECT_EQ (w, 245);
        EXPECT_EQ (h, 25);
    }

    // separatorLineOffset halves the height and rounds ties to even. 25 gives 12.5, which also
    // goes to 12.
    EXPECT_EQ (PresetManagerLookAndFeel::separatorLineOffset (25), 12);
    EXPECT_EQ (PresetManagerLookAndFeel::separatorLineOffset (24), 12); // 11.5 goes to the even neighbour
    EXPECT_EQ (PresetManagerLookAndFeel::separatorLineOffset (22), 10); // 10.5 likewise
    EXPECT_EQ (PresetManagerLookAndFeel::separatorLineOffset (0), 0);

    struct Case
    {
        bool separator, active, highlighted, ticked;
        juce::Colour atRowInside; // a pixel well inside the row, left of any text
    };

    // none is a default Colour, fully transparent black, which is how an untouched pixel of the
    // cleared image reads.
    const auto panel = juce::Colour (palette::panel);
    const auto none = juce::Colour();

    // A ticked row is filled with the panel colour whether highlighted or not. A highlighted
    // unticked row gets its own dark fill. A plain row draws nothing at (3, 3).
    const Case cases[] {
        { false, true, false, false, none },
        { false, true, false, true, panel },
        { false, true, true, true, panel },
        { false, true, true, false, juce::Colour (0xff101316) },
        { false, false, true, false, none }, // a disabled row never highlights
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ((int) c.highlighted) + juce::String ((int) c.ticked) + juce::String ((int) c.active));
        juce::Image image (juce::Image::ARGB, 245, 25, true);
        {
            // The Graphics object lives in its own scope and is gone before any pixel is read.
            juce::Graphics g (image);
            look.drawPopupMenuItem (g, { 0, 0, 245, 25 }, c.separator, c.active, c.highlighted, c.ticked, false,
                                    "", "", nullptr, nullptr);
        }

        EXPECT_EQ (pixel (image, 3, 3), c.atRowInside);
        EXPECT_EQ (pixel (image, 0, 0).getAlpha(), 0); // the one-pixel margin stays clear
    }

    // The separator: one line at row offset 12, five pixels in from each side.
    juce::Image image (juce::Image::ARGB, 245, 25, true);
    {
        juce::Graphics g (image);
        look.drawPopupMenuItem (g, { 0, 0, 245, 25 }, true, true, false, false, false, "", "", nullptr, nullptr);
    }

    // On the 245-pixel row the line covers x 5 to 239, so 240 is the first clear column. The rows
    // above and below stay clear, so the line is one pixel tall at separatorLineOffset (25).
    EXPECT_EQ (pixel (image, 5, 12), juce::Colour (palette::textGrey));
    EXPECT_EQ (pixel (image, 239, 12), juce::Colour (palette::textGrey));
    EXPECT_EQ (pixel (image, 4, 12).getAlpha(), 0);
    EXPECT_EQ (pixel (image, 240, 12).getAlpha(), 0);
    EXPECT_EQ (pixel (image, 100, 11).getAlpha(), 0);
    EXPECT_EQ (pixel (image, 100, 13).getAlpha(), 0);
}
} // namespace tessaline::test
