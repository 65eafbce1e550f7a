// A bitmap drawn with pure white (255, 255, 255) as its transparent colour,
// through a monochrome mask made when it is loaded. UI thread only.
#pragma once

#include "WSDBitmap.h"

class WSDTranspBitmap : public WSDBitmap {
public:
    // Loads as WSDBitmap does and makes the mask; 1 once the bitmap is loaded.
    int LoadBitmap(uint32_t resourceId) override;

    // Draws the bitmap leaving the target unchanged where the bitmap is white.
    // The raster operation is used only while the plain-draw flag is set (then
    // the bitmap is copied without its mask). True when every step succeeded.
    bool TranspBitBlt(juce::Image& target, int x, int y, int w, int h, int sx, int sy, uint32_t rop) const;
    bool TranspStretchBlt(juce::Image& target, int x, int y, int w, int h, int sx, int sy, int sw, int sh,
                          uint32_t rop) const;

    void SetPlainDraw(uint32_t flag) { m_PlainDraw = flag; }
    uint32_t GetPlainDraw() const { return m_PlainDraw; }
    // White where the bitmap is white, black elsewhere.
    const juce::Image& GetMask() const { return m_Mask; }

private:
    // Image xor, mask and, image xor: where the mask is white the target comes
    // back unchanged, elsewhere the image replaces it.
    bool MaskedBlit(juce::Image& target, juce::Rectangle<int> dst, juce::Rectangle<int> src) const;

    uint32_t m_PlainDraw = 0;
    juce::Image m_Mask;
};
