// SDrawBase over a JUCE graphics context, plus the conversions between the
// system's geometry and colours and JUCE's. The context is referenced, not
// owned, and must outlive the SDraw. UI thread, inside paint calls.
#pragma once

#include "SDrawBase.h"

#include <juce_graphics/juce_graphics.h>

class SDraw : public SDrawBase {
public:
    explicit SDraw(juce::Graphics& g) : m_Graphics(g) {}

    juce::Graphics& GetGraphics() const { return m_Graphics; }

    void DrawBox(const SRect& r, const SColor& c) override;
    // A one-pixel outline inside the rectangle.
    void DrawFrameBox(const SRect& r, const SColor& c) override;
    void DrawRect(const SRect& r, const SColor& fill, const SColor& outline, float thickness) override;
    // Both fill with the unset colour; the amount is not used.
    void DrawDropShadow(const SRect& r, int32_t amount) override;
    void DrawHighlightBox(const SRect& r, int32_t amount) override;
    void DrawAlphaOverlayBox(const SRect& r, const SColor& c) override { DrawBox(r, c); }
    // Fills with the scheme's background colour.
    void EraseBox(const SRect& r) override;
    // Corner size 6.
    void DrawRoundRect(const SRect& r, const SColor& fill, const SColor& outline, float thickness) override;
    void DrawRoundRectOutline(const SRect& r, const SColor& c, float thickness) override;
    // Shortened with an ellipsis when it does not fit.
    void DrawText(const SString& text, const SRect& r, const SColor& c, int16_t fontHeight, int alignment,
                  bool bold) override;
    void Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const SColor& c) override;
    // A dashed line (3 on, 3 off, 4 on, 4 off) in the scheme's bright text colour.
    void XORLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) override;
    void Pixel(const SPoint& p, const SColor& c) override { Pixel(p.X(), p.Y(), c); }
    void Pixel(int32_t x, int32_t y, const SColor& c) override;
    void DrawTriangle(const SPoint& a, const SPoint& b, const SPoint& c, const SColor& colour) override;
    void DrawTriangleOutline(const SPoint& a, const SPoint& b, const SPoint& c, const SColor& colour) override;
    // Through (x, y - s - 1), (x + s + 1, y), (x, y + s + 1), (x - s, y).
    void DrawDiamondSolid(int32_t x, int32_t y, int32_t size, const SColor& c) override;
    // A checkerboard of 4 x 4 pixel squares.
    void DrawPatternRect(const SRect& r, const SColor& c1, const SColor& c2) override;

    // Each component times 255, truncated and taken modulo 256 (an unset -1 gives 1).
    static juce::Colour JuceColor(const SColor& c);
    static SColor SColorFromJuce(juce::Colour c);
    static juce::Rectangle<int> JuceRect(const SRect& r);
    static SRect SRectFromJuce(const juce::Rectangle<int>& r);
    // Sets the brightness of hue-saturation-brightness space to amount / 1000
    // (absolute, not a change); alpha is kept to byte precision.
    static void AdjustBrightness(SColor& c, int32_t amount);
    static juce::Justification JuceJustification(int alignment);

private:
    juce::Graphics& m_Graphics;
};
