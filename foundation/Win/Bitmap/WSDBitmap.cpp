#include "WSDBitmap.h"

#include <algorithm>
#include <map>
#include <optional>

std::vector<juce::Colour> WSDBitmap::s_Palette256;

namespace {
// Bitmaps larger than this in either direction are refused as malformed.
constexpr int32_t kMaxSide = 16384;
// The depth of the screen: X servers here run 24-bit true-colour visuals.
constexpr int kScreenDepth = 24;

std::map<uint32_t, std::vector<uint8_t>>& Resources()
{
    static std::map<uint32_t, std::vector<uint8_t>> resources;
    return resources;
}

uint32_t U32(const std::vector<uint8_t>& d, size_t at)
{
    return uint32_t(d[at]) | uint32_t(d[at + 1]) << 8 | uint32_t(d[at + 2]) << 16 | uint32_t(d[at + 3]) << 24;
}

uint16_t U16(const std::vector<uint8_t>& d, size_t at)
{
    return uint16_t(d[at] | d[at + 1] << 8);
}

struct DibHeader {
    uint32_t headerSize = 0;
    int32_t width = 0;
    int32_t height = 0; // negative: rows run top-down
    uint16_t bitCount = 0;
    uint32_t compression = 0;
    uint32_t colorsUsed = 0;
};

std::optional<DibHeader> ReadHeader(const std::vector<uint8_t>& dib)
{
    if (dib.size() < 40)
        return std::nullopt;
    DibHeader h;
    h.headerSize = U32(dib, 0);
    h.width = int32_t(U32(dib, 4));
    h.height = int32_t(U32(dib, 8));
    h.bitCount = U16(dib, 14);
    h.compression = U32(dib, 16);
    h.colorsUsed = U32(dib, 32);
    const int64_t rows = h.height < 0 ? -int64_t(h.height) : int64_t(h.height);
    if (h.headerSize < 40 || h.headerSize > dib.size() || h.width <= 0 || h.width > kMaxSide || rows <= 0 ||
        rows > kMaxSide || h.compression != 0)
        return std::nullopt;
    switch (h.bitCount) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
        break;
    default:
        return std::nullopt;
    }
    return h;
}

// The colour table of a DIB (blue, green, red, reserved per entry); empty for
// bitmaps of more than 8 bits per pixel.
std::vector<juce::Colour> ColourTable(const std::vector<uint8_t>& dib, const DibHeader& h)
{
    std::vector<juce::Colour> table;
    if (h.bitCount > 8 && h.colorsUsed == 0)
        return table;
    uint32_t count = h.colorsUsed != 0 ? h.colorsUsed : (1u << h.bitCount);
    count = std::min<uint32_t>(count, 256);
    for (uint32_t i = 0; i < count; ++i) {
        const size_t at = h.headerSize + size_t(i) * 4;
        if (at + 4 > dib.size())
            break;
        table.emplace_back(dib[at + 2], dib[at + 1], dib[at]);
    }
    return table;
}

juce::Image Decode(const std::vector<uint8_t>& dib)
{
    const auto header = ReadHeader(dib);
    if (!header)
        return {};
    const DibHeader& h = *header;
    const int rows = std::abs(h.height);
    const std::vector<juce::Colour> table = ColourTable(dib, h);
    // Bitmaps of up to 256 colours go through their colour table; deeper ones
    // carry their colours in the pixels.
    const size_t tableBytes =
        h.bitCount <= 8 ? size_t(h.colorsUsed != 0 ? h.colorsUsed : 1u << h.bitCount) * 4 : size_t(h.colorsUsed) * 4;
    const size_t stride = ((size_t(h.width) * h.bitCount + 31) / 32) * 4;
    const size_t pixels = size_t(h.headerSize) + tableBytes;
    if (pixels > dib.size() || (dib.size() - pixels) / stride < size_t(rows))
        return {};

    juce::Image image(juce::Image::RGB, h.width, rows, false);
    for (int row = 0; row < rows; ++row) {
        const int y = h.height > 0 ? rows - 1 - row : row;
        const uint8_t* line = dib.data() + pixels + size_t(row) * stride;
        for (int x = 0; x < h.width; ++x) {
            juce::Colour c;
            if (h.bitCount <= 8) {
                const int perByte = 8 / h.bitCount;
                const int shift = 8 - h.bitCount * (x % perByte + 1);
                const unsigned index = (line[x / perByte] >> shift) & ((1u << h.bitCount) - 1);
                c = index < table.size() ? table[index] : juce::Colours::black;
            } else if (h.bitCount == 16) {
                const unsigned v = unsigned(line[x * 2]) | unsigned(line[x * 2 + 1]) << 8;
                c = juce::Colour(uint8_t(((v >> 10) & 31) * 255 / 31), uint8_t(((v >> 5) & 31) * 255 / 31),
                                 uint8_t((v & 31) * 255 / 31));
            } else {
                const int bytes = h.bitCount / 8;
                c = juce::Colour(line[x * bytes + 2], line[x * bytes + 1], line[x * bytes]);
            }
            image.setPixelAt(x, y, c);
        }
    }
    return image;
}

std::optional<uint32_t> Combine(uint32_t rop, uint32_t s, uint32_t d)
{
    switch (rop) {
    case WSDBitmap::SRCCOPY:
        return s;
    case WSDBitmap::SRCPAINT:
        return s | d;
    case WSDBitmap::SRCAND:
        return s & d;
    case WSDBitmap::SRCINVERT:
        return s ^ d;
    case WSDBitmap::NOTSRCCOPY:
        return ~s & 0xFFFFFFu;
    default:
        return std::nullopt;
    }
}
} // namespace

void WSDBitmap::RegisterResource(uint32_t id, std::vector<uint8_t> dib)
{
    Resources()[id] = std::move(dib);
}

void WSDBitmap::UnregisterResource(uint32_t id)
{
    Resources().erase(id);
}

int WSDBitmap::LoadBitmap(uint32_t resourceId)
{
    m_ResourceID = resourceId;
    DeleteObject();
    const auto it = Resources().find(resourceId);
    if (it == Resources().end())
        return 0;
    m_DisplayDepth = kScreenDepth;
    juce::Image image = Decode(it->second);
    if (!image.isValid())
        return 0;
    m_Image = image;
    m_Width = image.getWidth();
    m_Height = image.getHeight();
    return 1;
}

int WSDBitmap::Reload()
{
    return LoadBitmap(m_ResourceID);
}

void WSDBitmap::DeleteObject()
{
    m_Image = juce::Image();
    m_Width = m_Height = 0;
}

int WSDBitmap::GetBitDepth(const juce::Image& target)
{
    switch (target.getFormat()) {
    case juce::Image::ARGB:
        return 32;
    case juce::Image::RGB:
        return 24;
    case juce::Image::SingleChannel:
        return 8;
    default:
        return 0;
    }
}

bool WSDBitmap::Blit(const juce::Image& source, juce::Image& target, juce::Rectangle<int> dst, juce::Rectangle<int> src,
                     uint32_t rop)
{
    if (!source.isValid() || !target.isValid() || !Combine(rop, 0, 0))
        return false;
    if (dst.isEmpty() || src.isEmpty())
        return true;
    const juce::Rectangle<int> visible = dst.getIntersection(target.getBounds());
    const bool keepsAlpha = rop != SRCCOPY && rop != NOTSRCCOPY;
    for (int y = visible.getY(); y < visible.getBottom(); ++y) {
        const int sy = src.getY() + int(int64_t(y - dst.getY()) * src.getHeight() / dst.getHeight());
        for (int x = visible.getX(); x < visible.getRight(); ++x) {
            const int sx = src.getX() + int(int64_t(x - dst.getX()) * src.getWidth() / dst.getWidth());
            if (!source.getBounds().contains(sx, sy))
                continue;
            const juce::Colour d = target.getPixelAt(x, y);
            const uint32_t rgb =
                *Combine(rop, source.getPixelAt(sx, sy).getARGB() & 0xFFFFFFu, d.getARGB() & 0xFFFFFFu);
            target.setPixelAt(x, y, juce::Colour((keepsAlpha ? uint32_t(d.getAlpha()) << 24 : 0xFF000000u) | rgb));
        }
    }
    return true;
}

bool WSDBitmap::BitBlt(juce::Image& target, int x, int y, int w, int h, int sx, int sy, uint32_t rop) const
{
    if (!m_Image.isValid())
        return false;
    DefaultSize(w, h);
    return Blit(m_Image, target, {x, y, w, h}, {sx, sy, w, h}, rop);
}

bool WSDBitmap::StretchBlt(juce::Image& target, int x, int y, int w, int h, int sx, int sy, int sw, int sh,
                           uint32_t rop) const
{
    if (!m_Image.isValid())
        return false;
    DefaultSize(sw, sh);
    return Blit(m_Image, target, {x, y, w, h}, {sx, sy, sw, sh}, rop);
}

bool WSDBitmap::BitBltXOR(juce::Image& target, int x, int y) const
{
    if (!m_Image.isValid())
        return false;
    return Blit(m_Image, target, {x, y, m_Width, m_Height}, m_Image.getBounds(), SRCINVERT);
}

bool WSDBitmap::MakeFramRectMask(int32_t width, int32_t height)
{
    if (m_Image.isValid() && width == m_Width && height == m_Height)
        return true;
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide)
        return false;
    DeleteObject();
    m_Image = juce::Image(juce::Image::RGB, width, height, false);
    juce::Graphics g(m_Image);
    g.fillAll(juce::Colours::black);
    g.setColour(juce::Colours::white);
    g.drawRect(m_Image.getBounds(), 1);
    m_Width = width;
    m_Height = height;
    return true;
}

int WSDBitmap::LoadPalette()
{
    const auto it = Resources().find(kPaletteResource);
    if (it == Resources().end())
        return 0;
    const auto header = ReadHeader(it->second);
    if (!header)
        return 0;
    std::vector<juce::Colour> table = ColourTable(it->second, *header);
    if (table.empty())
        return 0;
    s_Palette256 = std::move(table);
    return 1;
}
