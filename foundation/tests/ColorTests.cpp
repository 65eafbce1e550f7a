#include "SColor.h"
#include "SColorScheme.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

TEST(SColorTest, DefaultsAndValidity)
{
    const SColor unset;
    EXPECT_FALSE(unset.IsValid());
    EXPECT_EQ(unset.GetAlpha(), -1.0f);
    const SColorBase base;
    EXPECT_FALSE(base.IsValid());
    EXPECT_EQ(base.GetAlpha(), 1.0f);
    EXPECT_FALSE(SColor(0.2f, -1.0f, 0.3f, 1).IsValid());
    EXPECT_TRUE(SColor(0, 0, 0, -1).IsValid()); // alpha is not looked at
}

TEST(SColorTest, ColorReferences)
{
    struct Case {
        SColor colour;
        uint32_t ref;
    };
    const Case cases[] = {
        {{1, 0.5f, 0, 1}, 0x00007FFFu},
        {{0, 0, 1, 1}, 0x00FF0000u},
        {{0.2f, 0.4f, 0.6f, 0.5f}, 0x00996633u},
        {{}, 0x00FFFFFFu},
        {{1, 1, -1, 1}, 0x00FFFFFFu},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.colour.GetColor(), c.ref) << std::hex << c.ref;

    SColor c(0.1f, 0.1f, 0.1f, 0.25f);
    c.SetColor(0x00FF8000u);
    EXPECT_FLOAT_EQ(c.GetRed(), 0.0f);
    EXPECT_FLOAT_EQ(c.GetGreen(), 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(c.GetBlue(), 1.0f);
    EXPECT_FLOAT_EQ(c.GetAlpha(), 0.25f);
}

TEST(SColorTest, BrightnessGoesThroughHueSaturationLightness)
{
    struct Case {
        SColor in;
        float amount;
        SColor out;
    };
    const Case cases[] = {
        {{0.9f, 0.9f, 0.9f, 0.5f}, 0.3f, {1, 1, 1, 0.5f}},     // clamped to white
        {{0.5f, 0.5f, 0.5f, 1}, -0.2f, {0.3f, 0.3f, 0.3f, 1}}, // grey stays grey
        {{1, 0, 0, 1}, -0.25f, {0.5f, 0, 0, 1}},               // hue kept
        {{0, 0, 1, 0.7f}, 0.25f, {0.5f, 0.5f, 1, 0.7f}},
        {{0.25f, 0.5f, 0.75f, 1}, 0.0f, {0.25f, 0.5f, 0.75f, 1}}, // round trip
        {{0.2f, 0.8f, 0.4f, 1}, 0.0f, {0.2f, 0.8f, 0.4f, 1}},
        {{0.6f, 0.3f, 0.9f, 1}, 0.0f, {0.6f, 0.3f, 0.9f, 1}},
        {{0.7f, 0.7f, 0.1f, 1}, -1.0f, {0, 0, 0, 1}},
    };
    for (const auto& c : cases) {
        SColor col = c.in;
        col.SetBrightness(c.amount);
        EXPECT_NEAR(col.GetRed(), c.out.GetRed(), 1e-5);
        EXPECT_NEAR(col.GetGreen(), c.out.GetGreen(), 1e-5);
        EXPECT_NEAR(col.GetBlue(), c.out.GetBlue(), 1e-5);
        EXPECT_FLOAT_EQ(col.GetAlpha(), c.out.GetAlpha());
    }
}

TEST(SColorTest, BlendKeepsAlpha)
{
    SColor a(1, 0, 0, 0.2f);
    a.Blend(SColor(0, 0, 1, 1));
    EXPECT_FLOAT_EQ(a.GetRed(), 0.5f);
    EXPECT_FLOAT_EQ(a.GetGreen(), 0.0f);
    EXPECT_FLOAT_EQ(a.GetBlue(), 0.5f);
    EXPECT_FLOAT_EQ(a.GetAlpha(), 0.2f);
    a.SetGray(0.3f, 0.9f);
    EXPECT_EQ(a.GetColor(), 0x004C4C4Cu);
    EXPECT_FLOAT_EQ(a.GetAlpha(), 0.9f);
}

TEST(ColorSchemeTest, ConstantsAndLookAndFeelIds)
{
    struct Constant {
        const juce::Colour& colour;
        uint32_t argb;
    };
    const Constant constants[] = {
        {kActiveWindowColor, 0x80DDAA2D},  {kBackgroundColor, 0xFF282828},      {kBrightTextColor, 0xFFD7D7D7},
        {kComboBoxBackground, 0xFF333333}, {kControlBarColor, 0xFF4F4F4F},      {kDarkBackgroundColor, 0xFF1B1B1B},
        {kDarkTextColor, 0xFF202020},      {kDimTextColor, 0xFF696969},         {kHighlightedTextColor, 0xFFD0D0FF},
        {kHyperlinkColor, 0xFF428FD3},     {kLightBackgroundColor, 0xFF3F3F3F}, {kScrollbarColor, 0xFF3F3F3F},
        {kTableDarkRowColor, 0xFF222222},  {kTableSelectedColor, 0xFF134775},   {kTextColor, 0xFF8B8B8B},
    };
    for (const auto& c : constants)
        EXPECT_EQ(c.colour.getARGB(), c.argb);

    juce::ScopedJuceInitialiser_GUI juce;
    SetLookAndFeelColors();
    const auto& laf = juce::LookAndFeel::getDefaultLookAndFeel();
    const std::pair<int, uint32_t> ids[] = {
        {0x1001B00, 0xFF1B1B1B}, {0x1001C00, 0xFFD7D7D7}, {0x1001C10, 0xFFD7D7D7}, {0x1000100, 0xFF3F3F3F},
        {0x1000102, 0xFF8B8B8B}, {0x1005813, 0xFF696969}, {0x1005815, 0xFFD7D7D7}, {0x1005800, 0xFF1B1B1B},
        {0x1000200, 0xFFCDCDCD}, {0x1000201, 0xFF202020}, {0x1000203, 0xFFD0D0FF}, {0x1000205, 0xFF1B1B1B},
        {0x1000206, 0xFF696969}, {0x1000281, 0xFF8B8B8B}, {0x1000284, 0xFFD7D7D7}, {0x1000B00, 0xFF333333},
        {0x1000A00, 0xFF8B8B8B}, {0x1000C00, 0xFF1B1B1B}, {0x1000D00, 0xFF1B1B1B}, {0x1000700, 0xFF333333},
        {0x1000600, 0xFF8B8B8B}, {0x1001310, 0xFF3F3F3F}, {0x1001300, 0xFF1B1B1B}, {0x1004012, 0x00000000},
        {0x1002800, 0xFF282828}, {0x1002810, 0xFF1B1B1B}, {0x1001F00, 0xFF428FD3}, {0x1006501, 0xFF8B8B8B},
        {0x1000400, 0xFF3F3F3F},
    };
    for (const auto& [id, argb] : ids) {
        ASSERT_TRUE(laf.isColourSpecified(id)) << std::hex << id;
        EXPECT_EQ(laf.findColour(id).getARGB(), argb) << std::hex << id;
    }
}
