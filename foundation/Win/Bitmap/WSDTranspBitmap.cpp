/*
 * Draws a bitmap with white as see-through: LoadBitmap derives a black and white mask from the
 * loaded pixels, and both draw methods send image and mask through MaskedBlit unless the
 * plain-draw flag is set.
 */
#include "WSDTranspBitmap.h"

int WSDTranspBitmap::LoadBitmap(uint32_t resourceId)
{
    m_Mask = juce::Image();
    if (WSDBitmap::LoadBitmap(resourceId) == 0)
        return 0;
    // A successful load clears the flag, so SetPlainDraw has to be called after LoadBitmap to
    // affect the new bitmap.
    m_PlainDraw = 0;
    m_Mask = juce::Image(juce::Image::RGB, m_Width, m_Height, false);
    for (int y = 0; y < m_Height; ++y)
        for (int x = 0; x < m_Width; ++x)
            m_Mask.setPixelAt(x, y,
                              (m_Image.getPixelAt(x, y).getARGB() & 0xFFFFFFu) == 0xFFFFFFu ? juce::Colours::white
                                                                                            : juce::Colours::black);
    return 1;
}

bool WSDTranspBitmap::MaskedBlit(juce::Image& target, juce::Rectangle<int> dst, juce::Rectangle<int> src) const
{
    if (!m_Image.isValid())
        return false;
    // The order matters. For a target byte 0x0F and an image byte 0x35 the first step gives 0x3A;
    // a white mask keeps it and the last step restores 0x0F, a black mask makes it 0 and the last
    // step gives 0x35.
    return Blit(m_Image, target, dst, src, SRCINVERT) && Blit(m_Mask, target, dst, src, SRCAND) &&
           Blit(m_Image, target, dst, src, SRCINVERT);
}

bool WSDTranspBitmap::TranspBitBlt(juce::Image& target, int x, int y, int w, int h, int sx, int sy, uint32_t rop) const
{
    if (m_PlainDraw != 0)
        return BitBlt(target, x, y, w, h, sx, sy, rop);
    DefaultSize(w, h);
    return MaskedBlit(target, {x, y, w, h}, {sx, sy, w, h});
}

bool WSDTranspBitmap::TranspStretchBlt(juce::Image& target, int x, int y, int w, int h, int sx, int sy, int sw, int sh,
                                       uint32_t) const
{
    if (m_PlainDraw != 0)
        return StretchBlt(target, x, y, w, h, sx, sy, sw, m_Height, SRCCOPY);
    DefaultSize(sw, sh);
    return MaskedBlit(target, {x, y, w, h}, {sx, sy, sw, sh});
}
