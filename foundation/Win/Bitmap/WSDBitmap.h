// A bitmap loaded from a bitmap resource, blitted into a target image with the
// classic raster operations.
//
// There is no resource section in a program here: resources are device-
// independent bitmaps (a BITMAPINFOHEADER, its colour table and the pixel rows,
// as a ".bmp" file holds them after its 14-byte file header) registered by id
// with RegisterResource. Uncompressed 1, 4, 8, 16 (5-5-5), 24 and 32 bits per
// pixel are read; the pixels are held in a JUCE image and the "device context"
// that the blits draw into is a JUCE image too. The display always has at least
// 16 bits per pixel, so the shared 256-colour palette is built but never has to
// be realized. UI thread only.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <vector>

class WSDBitmap {
public:
    // Raster operations of the blits (the classic values).
    static constexpr uint32_t SRCCOPY = 0x00CC0020;
    static constexpr uint32_t SRCPAINT = 0x00EE0086;
    static constexpr uint32_t SRCAND = 0x008800C6;
    static constexpr uint32_t SRCINVERT = 0x00660046;
    static constexpr uint32_t NOTSRCCOPY = 0x00330008;
    // The resource whose colour table becomes the shared palette.
    static constexpr uint32_t kPaletteResource = 102;

    WSDBitmap() = default;
    virtual ~WSDBitmap() = default;
    WSDBitmap(const WSDBitmap&) = delete;
    WSDBitmap& operator=(const WSDBitmap&) = delete;

    // Makes a bitmap resource available to LoadBitmap under the id (replacing any before).
    static void RegisterResource(uint32_t id, std::vector<uint8_t> dib);
    static void UnregisterResource(uint32_t id);

    // Loads the resource; nonzero on success. A missing or malformed resource fails.
    virtual int LoadBitmap(uint32_t resourceId);
    // Drops the bitmap and loads the stored id again.
    int Reload();
    void DeleteObject();
    bool IsLoaded() const { return m_Image.isValid(); }

    int32_t GetWidth() const { return m_Width; }
    int32_t GetHeight() const { return m_Height; }
    uint32_t GetResourceID() const { return m_ResourceID; }
    const juce::Image& GetImage() const { return m_Image; }

    // Copies (with the raster operation) the source area at (sx, sy) to (x, y)
    // of the target; a width of 0 or less means the bitmap's width, a height
    // below 1 its height. False without a bitmap or for an unknown operation.
    bool BitBlt(juce::Image& target, int x, int y, int w, int h, int sx, int sy, uint32_t rop) const;
    // The same, scaling the source area (default: the whole bitmap) to the target area.
    bool StretchBlt(juce::Image& target, int x, int y, int w, int h, int sx, int sy, int sw, int sh,
                    uint32_t rop) const;
    // Combines the whole bitmap with the target by exclusive or; nothing without a bitmap.
    bool BitBltXOR(juce::Image& target, int x, int y) const;

    // Unless the size is already right, becomes a black bitmap of that size with
    // a one-pixel white frame; true on success or when nothing had to change.
    bool MakeFramRectMask(int32_t width, int32_t height);

    // Builds the shared palette from the colour table of resource 102; nonzero on success.
    static int LoadPalette();
    static const std::vector<juce::Colour>& GetPalette() { return s_Palette256; }

protected:
    // A width of 0 or less becomes the bitmap's width, a height below 1 its height.
    void DefaultSize(int& w, int& h) const
    {
        if (w <= 0)
            w = m_Width;
        if (h < 1)
            h = m_Height;
    }
    // Bits per pixel of a target image.
    static int GetBitDepth(const juce::Image& target);
    // Writes source pixels into the target: the source area scaled to the
    // target area, combined by the raster operation. The target's alpha is
    // kept by the operations that combine with it.
    static bool Blit(const juce::Image& source, juce::Image& target, juce::Rectangle<int> dst, juce::Rectangle<int> src,
                     uint32_t rop);

    juce::Image m_Image;
    uint32_t m_ResourceID = 0;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int m_DisplayDepth = 0;

private:
    static std::vector<juce::Colour> s_Palette256;
};
