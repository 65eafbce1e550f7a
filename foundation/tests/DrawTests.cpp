#include "SColorScheme.h"
#include "SDraw.h"
#include "SPopupMenuBuilder.h"

#include <gtest/gtest.h>

namespace {
const SColor kRed(1, 0, 0, 1);
const SColor kBlue(0, 0, 1, 1);

// A transparent image drawn into by one SDraw.
struct Canvas {
    explicit Canvas(int w = 40, int h = 40) : image(juce::Image::ARGB, w, h, true), g(image), draw(g) {}
    juce::Colour At(int x, int y) const { return image.getPixelAt(x, y); }
    uint8_t Alpha(int x, int y) const { return At(x, y).getAlpha(); }
    // The smallest rectangle holding every pixel with alpha above the threshold (empty when none).
    juce::Rectangle<int> Ink(uint8_t threshold = 0) const
    {
        juce::Rectangle<int> box;
        bool any = false;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (Alpha(x, y) > threshold) {
                    box = any ? box.getUnion({x, y, 1, 1}) : juce::Rectangle<int>(x, y, 1, 1);
                    any = true;
                }
        return box;
    }
    juce::Image image;
    juce::Graphics g;
    SDraw draw;
};
} // namespace

TEST(SDrawTest, ColourAndRectangleConversions)
{
    struct Case {
        SColor in;
        uint32_t argb;
    };
    const Case cases[] = {
        {{1, 0, 0, 0.5f}, 0x7FFF0000u}, // 127.5 truncates
        {{0.5f, 0.25f, 1, 1}, 0xFF7F3FFFu},
        {{}, 0x01010101u}, // unset -1 becomes 1 modulo 256
        {{0, 0, 0, 0}, 0x00000000u},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SDraw::JuceColor(c.in).getARGB(), c.argb);

    const SColor back = SDraw::SColorFromJuce(juce::Colour(0x80FF3300u));
    EXPECT_FLOAT_EQ(back.GetRed(), 1.0f);
    EXPECT_FLOAT_EQ(back.GetGreen(), 0.2f);
    EXPECT_FLOAT_EQ(back.GetBlue(), 0.0f);
    EXPECT_FLOAT_EQ(back.GetAlpha(), 128.0f / 255.0f);

    const SRect r(3, 4, 13, 24);
    EXPECT_EQ(SDraw::JuceRect(r), juce::Rectangle<int>(3, 4, 10, 20));
    EXPECT_TRUE(SDraw::SRectFromJuce(SDraw::JuceRect(r)) == r);

    SColor dark(0.8f, 0.4f, 0.2f, 0.6f);
    SDraw::AdjustBrightness(dark, 0);
    EXPECT_EQ(dark.GetColor(), 0u);
    EXPECT_NEAR(dark.GetAlpha(), 0.6f, 1.0f / 255.0f);
    SColor full(0.4f, 0.2f, 0.1f, 1);
    SDraw::AdjustBrightness(full, 1000);
    EXPECT_FLOAT_EQ(full.GetRed(), 1.0f); // the largest component reaches full brightness
    EXPECT_NEAR(full.GetGreen(), 0.5f, 0.01f);
}

TEST(SDrawTest, BoxesFramesAndPixelsCoverExactPixels)
{
    Canvas c;
    c.draw.DrawBox(SRect(2, 3, 8, 9), kRed);
    EXPECT_EQ(c.Ink(), juce::Rectangle<int>(2, 3, 6, 6));
    EXPECT_EQ(c.At(2, 3).getARGB(), 0xFFFF0000u);
    EXPECT_EQ(c.At(7, 8).getARGB(), 0xFFFF0000u);

    Canvas f;
    f.draw.DrawFrameBox(SRect(10, 10, 20, 16), kBlue);
    EXPECT_EQ(f.Ink(), juce::Rectangle<int>(10, 10, 10, 6));
    EXPECT_EQ(f.At(10, 12).getARGB(), 0xFF0000FFu);
    EXPECT_EQ(f.At(19, 15).getARGB(), 0xFF0000FFu);
    EXPECT_EQ(f.Alpha(11, 11), 0);

    Canvas p;
    p.draw.Pixel(SPoint(7, 9), kRed);
    p.draw.EraseBox(SRect(20, 20, 22, 22));
    EXPECT_EQ(p.Ink(), juce::Rectangle<int>(7, 9, 15, 13));
    EXPECT_EQ(p.At(7, 9).getARGB(), 0xFFFF0000u);
    EXPECT_EQ(p.At(21, 21), kBackgroundColor);
    EXPECT_EQ(p.Alpha(8, 9), 0);

    Canvas r;
    r.draw.DrawRect(SRect(0, 0, 10, 10), kBlue, kRed, 2.0f);
    EXPECT_EQ(r.At(1, 5).getARGB(), 0xFFFF0000u); // two pixels of outline inside the rectangle
    EXPECT_EQ(r.At(2, 5).getARGB(), 0xFF0000FFu);
    EXPECT_EQ(r.Alpha(10, 5), 0);
}

TEST(SDrawTest, LinesLandOnPixelRows)
{
    Canvas c;
    c.draw.Line(2, 5, 12, 5, kRed);
    for (int x = 3; x <= 11; ++x)
        EXPECT_EQ(c.At(x, 5).getARGB(), 0xFFFF0000u) << x;
    EXPECT_EQ(c.Ink().getY(), 5);
    EXPECT_EQ(c.Ink().getHeight(), 1);

    Canvas v;
    v.draw.LineWithPoints(SPoint(4, 1), SPoint(4, 30), kBlue);
    EXPECT_EQ(v.Ink().getX(), 4);
    EXPECT_EQ(v.Ink().getWidth(), 1);

    // Dashes of 3 on, 3 off, 4 on, 4 off from the start of the line (which,
    // like every line, runs through pixel centres).
    Canvas d;
    d.draw.XORLine(0, 2, 39, 2);
    for (int x : {1, 2, 7, 8, 9, 15, 16})
        EXPECT_GT(d.Alpha(x, 2), 200) << x;
    for (int x : {4, 5, 11, 12, 13, 18, 19})
        EXPECT_EQ(d.Alpha(x, 2), 0) << x;
    EXPECT_EQ(juce::Colour(d.At(1, 2)).withAlpha(uint8_t(255)), kBrightTextColor);
}

TEST(SDrawTest, ShapesAndPatterns)
{
    Canvas c;
    c.draw.DrawDiamondSolid(10, 10, 2, kRed);
    // Corners (10, 7), (13, 10), (10, 13), (8, 10): one pixel wider on the right.
    const auto ink = c.Ink(30);
    EXPECT_EQ(ink.getX(), 8);
    EXPECT_EQ(ink.getRight(), 13);
    EXPECT_EQ(ink.getY(), 7);
    EXPECT_EQ(ink.getBottom(), 13);
    EXPECT_GT(c.Alpha(9, 10), 200);
    EXPECT_GT(c.Alpha(11, 10), 200);

    Canvas t;
    t.draw.DrawTriangle(SPoint(0, 0), SPoint(20, 0), SPoint(0, 20), kBlue);
    EXPECT_EQ(t.At(2, 2).getARGB(), 0xFF0000FFu);
    EXPECT_EQ(t.Alpha(15, 15), 0);
    Canvas o;
    o.draw.DrawTriangleOutline(SPoint(5, 5), SPoint(35, 5), SPoint(5, 35), kBlue);
    EXPECT_GT(o.Alpha(20, 5), 100);
    EXPECT_EQ(o.Alpha(10, 10), 0); // only the outline

    Canvas p;
    p.draw.DrawPatternRect(SRect(0, 0, 16, 16), kRed, kBlue);
    EXPECT_EQ(p.At(0, 0).getARGB(), 0xFFFF0000u);
    EXPECT_EQ(p.At(4, 0).getARGB(), 0xFF0000FFu);
    EXPECT_EQ(p.At(0, 4).getARGB(), 0xFF0000FFu);
    EXPECT_EQ(p.At(5, 5).getARGB(), 0xFFFF0000u);

    Canvas rr;
    rr.draw.DrawRoundRect(SRect(0, 0, 30, 30), kBlue, kRed, 1.0f);
    EXPECT_EQ(rr.Alpha(0, 0), 0); // the corner is rounded away
    EXPECT_EQ(rr.At(15, 15).getARGB(), 0xFF0000FFu);
}

TEST(SDrawTest, ClippingLimitsEveryOperation)
{
    Canvas c;
    c.g.reduceClipRegion(5, 5, 10, 10);
    c.draw.DrawBox(SRect(0, 0, 40, 40), kRed);
    c.draw.Line(0, 30, 39, 30, kBlue);
    c.draw.DrawText(SString(u"clipped text"), SRect(0, 0, 40, 40), kBlue, 14, SDrawBase::kAlignLeft, false);
    EXPECT_EQ(c.Ink(), juce::Rectangle<int>(5, 5, 10, 10));
}

TEST(SDrawTest, TextIsPlacedByAlignment)
{
    auto inkOf = [](int alignment, const char16_t* text = u"WW") {
        Canvas c(200, 30);
        c.draw.DrawText(SString(text), SRect(10, 0, 190, 30), kRed, 16, alignment, false);
        return c.Ink(40);
    };
    const auto left = inkOf(SDrawBase::kAlignLeft);
    const auto right = inkOf(SDrawBase::kAlignRight);
    const auto centre = inkOf(SDrawBase::kAlignCenter);
    ASSERT_FALSE(left.isEmpty());
    EXPECT_LT(left.getX(), 20);
    EXPECT_GT(right.getRight(), 180);
    EXPECT_LE(right.getRight(), 190);
    EXPECT_NEAR(centre.getCentreX(), 100, 3);
    EXPECT_EQ(inkOf(3), left);
    EXPECT_EQ(inkOf(7), left);

    Canvas bold(200, 30), plain(200, 30);
    bold.draw.DrawText(SString(u"Bold"), SRect(0, 0, 200, 30), kRed, 16, 0, true);
    plain.draw.DrawText(SString(u"Bold"), SRect(0, 0, 200, 30), kRed, 16, 0, false);
    EXPECT_GT(bold.Ink(40).getWidth(), plain.Ink(40).getWidth());

    // Too long: shortened with an ellipsis, never drawn past the rectangle.
    Canvas narrow(200, 30);
    narrow.draw.DrawText(SString(u"A rather long title that cannot fit"), SRect(0, 0, 60, 30), kRed, 16, 0, false);
    EXPECT_LE(narrow.Ink().getRight(), 60);
    EXPECT_GT(narrow.Ink().getWidth(), 30);
}

TEST(SMenuItemInfoTest, EntriesBecomeItemsAndSeparators)
{
    std::vector<SMenuItemInfo> items(3);
    items[1].m_bSeparator = true;
    items[1].m_Text = SString(u"ignored");
    items[2].m_Text = SString(u"Folder");
    items[2].m_ID = 7;
    items[2].m_bChecked = true;
    items[2].m_bEnabled = false;
    const SMenuItemInfo copy = items[2];
    EXPECT_EQ(copy.m_Text, SString(u"Folder"));
    EXPECT_EQ(copy.m_ID, 7);

    juce::PopupMenu menu;
    SPopupMenuBuilder::Append(menu, items, 100);
    juce::PopupMenu::MenuItemIterator it(menu);
    ASSERT_TRUE(it.next());
    EXPECT_EQ(it.getItem().itemID, 100);
    EXPECT_TRUE(it.getItem().text.isEmpty());
    EXPECT_TRUE(it.getItem().isEnabled);
    EXPECT_FALSE(it.getItem().isTicked);
    ASSERT_TRUE(it.next());
    EXPECT_TRUE(it.getItem().isSeparator);
    ASSERT_TRUE(it.next());
    EXPECT_EQ(it.getItem().itemID, 107);
    EXPECT_EQ(it.getItem().text, "Folder");
    EXPECT_FALSE(it.getItem().isEnabled);
    EXPECT_TRUE(it.getItem().isTicked);
    EXPECT_FALSE(it.next());
}
