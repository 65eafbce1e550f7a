#include "WSDTranspBitmap.h"

#include <gtest/gtest.h>

#include <functional>

namespace {
void Put32(std::vector<uint8_t>& d, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        d.push_back(uint8_t(v >> (8 * i)));
}

// A device-independent bitmap: header, colour table, rows bottom-up (or top-down
// for a negative height) padded to four bytes. pixel(x, y) gives the pixel's
// value: a table index up to 8 bits per pixel, else 0xRRGGBB.
std::vector<uint8_t> MakeDib(int w, int h, int bpp, const std::vector<uint32_t>& table,
                             const std::function<uint32_t(int, int)>& pixel, uint32_t compression = 0)
{
    std::vector<uint8_t> d;
    Put32(d, 40);
    Put32(d, uint32_t(w));
    Put32(d, uint32_t(h));
    d.push_back(1);
    d.push_back(0);
    d.push_back(uint8_t(bpp));
    d.push_back(0);
    Put32(d, compression);
    for (int i = 0; i < 3; ++i)
        Put32(d, 0);
    Put32(d, uint32_t(table.size()));
    Put32(d, 0);
    for (uint32_t c : table)
        Put32(d, c); // 0x00RRGGBB is stored blue, green, red, reserved
    const int rows = std::abs(h);
    const size_t stride = ((size_t(w) * bpp + 31) / 32) * 4;
    for (int row = 0; row < rows; ++row) {
        const int y = h > 0 ? rows - 1 - row : row;
        std::vector<uint8_t> line(stride, 0);
        for (int x = 0; x < w; ++x) {
            const uint32_t v = pixel(x, y);
            if (bpp <= 8) {
                const int perByte = 8 / bpp;
                line[size_t(x / perByte)] |= uint8_t(v << (8 - bpp * (x % perByte + 1)));
            } else {
                for (int b = 0; b < bpp / 8; ++b)
                    line[size_t(x * bpp / 8 + b)] = uint8_t(v >> (8 * b));
            }
        }
        d.insert(d.end(), line.begin(), line.end());
    }
    return d;
}

uint32_t Rgb(const juce::Image& image, int x, int y)
{
    return image.getPixelAt(x, y).getARGB() & 0xFFFFFFu;
}

juce::Image Filled(juce::Colour c, int w = 16, int h = 16)
{
    juce::Image image(juce::Image::ARGB, w, h, false);
    image.clear(image.getBounds(), c);
    return image;
}

class BitmapTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        for (uint32_t id : {1u, 2u, 3u, 4u, 5u, 102u})
            WSDBitmap::UnregisterResource(id);
    }
};
} // namespace

TEST_F(BitmapTest, ResourcesOfEveryDepthDecode)
{
    const auto gradient = [](int x, int y) { return uint32_t(0x102030 + x * 0x010000 + y * 0x000100); };
    struct Case {
        const char* what;
        std::vector<uint8_t> dib;
        std::function<uint32_t(int, int)> expected;
        int w, h;
    };
    const std::vector<uint32_t> palette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
    const auto indexOf = [](int x, int y) { return uint32_t((x + y) % 5); };
    const auto paletteColour = [&](int x, int y) { return palette[indexOf(x, y)]; };
    const Case cases[] = {
        {"24 bit, bottom-up, padded rows", MakeDib(3, 2, 24, {}, gradient), gradient, 3, 2},
        {"32 bit, top-down", MakeDib(4, -3, 32, {}, gradient), gradient, 4, 3},
        {"8 bit through the colour table", MakeDib(5, 4, 8, palette, indexOf), paletteColour, 5, 4},
        {"4 bit", MakeDib(7, 2, 4, palette, indexOf), paletteColour, 7, 2},
        {"1 bit", MakeDib(11, 2, 1, {0x000000, 0xFFFFFF}, [](int x, int) { return uint32_t(x % 3 == 0); }),
         [](int x, int) { return x % 3 == 0 ? 0xFFFFFFu : 0u; }, 11, 2},
        {"16 bit 5-5-5", MakeDib(2, 1, 16, {}, [](int x, int) { return x == 0 ? 0x7C00u : 0x001Fu; }),
         [](int x, int) { return x == 0 ? 0xFF0000u : 0x0000FFu; }, 2, 1},
    };
    for (const auto& c : cases) {
        WSDBitmap::RegisterResource(1, c.dib);
        WSDBitmap bitmap;
        ASSERT_NE(bitmap.LoadBitmap(1), 0) << c.what;
        EXPECT_EQ(bitmap.GetWidth(), c.w) << c.what;
        EXPECT_EQ(bitmap.GetHeight(), c.h) << c.what;
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                EXPECT_EQ(Rgb(bitmap.GetImage(), x, y), c.expected(x, y)) << c.what << " at " << x << "," << y;
    }
}

TEST_F(BitmapTest, MissingOrMalformedResourcesFail)
{
    WSDBitmap bitmap;
    EXPECT_EQ(bitmap.LoadBitmap(77), 0);
    auto truncated = MakeDib(8, 8, 24, {}, [](int, int) { return 0u; });
    truncated.resize(truncated.size() - 5);
    WSDBitmap::RegisterResource(2, truncated);
    EXPECT_EQ(bitmap.LoadBitmap(2), 0);
    WSDBitmap::RegisterResource(3, MakeDib(
                                       4, 4, 8, {0}, [](int, int) { return 0u; }, 1)); // run-length coded
    EXPECT_EQ(bitmap.LoadBitmap(3), 0);
    WSDBitmap::RegisterResource(4, std::vector<uint8_t>(20, 0));
    EXPECT_EQ(bitmap.LoadBitmap(4), 0);
    EXPECT_FALSE(bitmap.IsLoaded());
    juce::Image target = Filled(juce::Colours::green);
    EXPECT_FALSE(bitmap.BitBlt(target, 0, 0, 0, 0, 0, 0, WSDBitmap::SRCCOPY));
    EXPECT_EQ(WSDBitmap::LoadPalette(), 0);
}

TEST_F(BitmapTest, BlitsCombineWithTheTarget)
{
    WSDBitmap::RegisterResource(1, MakeDib(4, 4, 24, {}, [](int x, int) { return x < 2 ? 0xFF0000u : 0x0000FFu; }));
    WSDBitmap bitmap;
    ASSERT_EQ(bitmap.LoadBitmap(1), 1);

    juce::Image target = Filled(juce::Colour(0xFF00FF00u));
    ASSERT_TRUE(bitmap.BitBlt(target, 2, 3, 0, 0, 0, 0, WSDBitmap::SRCCOPY)); // default: whole bitmap
    EXPECT_EQ(Rgb(target, 2, 3), 0xFF0000u);
    EXPECT_EQ(Rgb(target, 5, 6), 0x0000FFu);
    EXPECT_EQ(Rgb(target, 6, 3), 0x00FF00u);
    EXPECT_EQ(Rgb(target, 2, 7), 0x00FF00u);

    ASSERT_TRUE(bitmap.BitBltXOR(target, 2, 3));
    EXPECT_EQ(Rgb(target, 2, 3), 0u);
    ASSERT_TRUE(bitmap.BitBltXOR(target, 2, 3));
    EXPECT_EQ(Rgb(target, 2, 3), 0xFF0000u); // xor twice restores

    juce::Image stretched = Filled(juce::Colours::black);
    ASSERT_TRUE(bitmap.StretchBlt(stretched, 0, 0, 8, 8, 0, 0, 0, 0, WSDBitmap::SRCCOPY));
    EXPECT_EQ(Rgb(stretched, 3, 7), 0xFF0000u);
    EXPECT_EQ(Rgb(stretched, 4, 0), 0x0000FFu);
    EXPECT_EQ(Rgb(stretched, 8, 0), 0u);

    EXPECT_FALSE(bitmap.BitBlt(target, 0, 0, 0, 0, 0, 0, 0x12345678u));
}

TEST_F(BitmapTest, WhiteIsTransparent)
{
    // Row 0: pure white, near white, red.
    WSDBitmap::RegisterResource(5, MakeDib(3, 1, 24, {}, [](int x, int) {
                                    return x == 0 ? 0xFFFFFFu : x == 1 ? 0xFEFFFFu : 0xFF0000u;
                                }));
    WSDTranspBitmap bitmap;
    ASSERT_EQ(bitmap.LoadBitmap(5), 1);
    EXPECT_EQ(bitmap.GetPlainDraw(), 0u);
    EXPECT_EQ(Rgb(bitmap.GetMask(), 0, 0), 0xFFFFFFu);
    EXPECT_EQ(Rgb(bitmap.GetMask(), 1, 0), 0u);

    juce::Image target = Filled(juce::Colour(0xFF336699u));
    ASSERT_TRUE(bitmap.TranspBitBlt(target, 1, 1, 0, 0, 0, 0, WSDBitmap::SRCCOPY));
    EXPECT_EQ(Rgb(target, 1, 1), 0x336699u);
    EXPECT_EQ(Rgb(target, 2, 1), 0xFEFFFFu);
    EXPECT_EQ(Rgb(target, 3, 1), 0xFF0000u);

    juce::Image stretched = Filled(juce::Colour(0xFF336699u));
    ASSERT_TRUE(bitmap.TranspStretchBlt(stretched, 0, 0, 6, 2, 0, 0, 0, 0, WSDBitmap::SRCCOPY));
    EXPECT_EQ(Rgb(stretched, 1, 1), 0x336699u);
    EXPECT_EQ(Rgb(stretched, 5, 1), 0xFF0000u);

    bitmap.SetPlainDraw(1);
    juce::Image plain = Filled(juce::Colour(0xFF336699u));
    ASSERT_TRUE(bitmap.TranspBitBlt(plain, 0, 0, 0, 0, 0, 0, WSDBitmap::SRCCOPY));
    EXPECT_EQ(Rgb(plain, 0, 0), 0xFFFFFFu);
}

TEST_F(BitmapTest, FrameMaskAndPalette)
{
    WSDBitmap mask;
    ASSERT_TRUE(mask.MakeFramRectMask(5, 4));
    EXPECT_EQ(Rgb(mask.GetImage(), 0, 0), 0xFFFFFFu);
    EXPECT_EQ(Rgb(mask.GetImage(), 4, 3), 0xFFFFFFu);
    EXPECT_EQ(Rgb(mask.GetImage(), 2, 2), 0u);
    const void* pixels = mask.GetImage().getPixelData();
    ASSERT_TRUE(mask.MakeFramRectMask(5, 4));
    EXPECT_EQ(mask.GetImage().getPixelData(), pixels); // the right size: nothing recreated
    ASSERT_TRUE(mask.MakeFramRectMask(6, 4));
    EXPECT_EQ(mask.GetWidth(), 6);

    WSDBitmap::RegisterResource(WSDBitmap::kPaletteResource,
                                MakeDib(2, 2, 8, {0x112233, 0x445566, 0x778899}, [](int, int) { return 0u; }));
    ASSERT_EQ(WSDBitmap::LoadPalette(), 1);
    ASSERT_EQ(WSDBitmap::GetPalette().size(), 3u);
    EXPECT_EQ(WSDBitmap::GetPalette()[1].getARGB() & 0xFFFFFFu, 0x445566u);
}
