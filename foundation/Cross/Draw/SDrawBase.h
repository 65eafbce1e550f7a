// The abstract drawing vocabulary of the interface: boxes, frames, rounded
// rectangles, lines, pixels, triangles, diamonds, checkerboards and text in the
// system's own rectangles, points and colours. Coordinates are pixels of the
// component being painted.
#pragma once

#include "SColor.h"
#include "SRect.h"
#include "SString.h"

#include <cstdint>

class SDrawBase {
public:
    // Text alignment; any value other than right or centred draws left-justified.
    enum eAlignment { kAlignLeft = 0, kAlignRight = 1, kAlignCenter = 2, kAlignLeft2 = 3 };

    virtual ~SDrawBase() = default;

    virtual void DrawBox(const SRect& r, const SColor& c) = 0;
    virtual void DrawFrameBox(const SRect& r, const SColor& c) = 0;
    virtual void DrawRect(const SRect& r, const SColor& fill, const SColor& outline, float thickness) = 0;
    virtual void DrawDropShadow(const SRect& r, int32_t amount) = 0;
    virtual void DrawHighlightBox(const SRect& r, int32_t amount) = 0;
    virtual void DrawAlphaOverlayBox(const SRect& r, const SColor& c) = 0;
    virtual void EraseBox(const SRect& r) = 0;
    virtual void DrawRoundRect(const SRect& r, const SColor& fill, const SColor& outline, float thickness) = 0;
    virtual void DrawRoundRectOutline(const SRect& r, const SColor& c, float thickness) = 0;
    virtual void DrawText(const SString& text, const SRect& r, const SColor& c, int16_t fontHeight, int alignment,
                          bool bold) = 0;
    virtual void LineWithPoints(const SPoint& a, const SPoint& b, const SColor& c)
    {
        Line(a.X(), a.Y(), b.X(), b.Y(), c);
    }
    virtual void Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const SColor& c) = 0;
    virtual void XORLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) = 0;
    virtual void Pixel(const SPoint& p, const SColor& c) = 0;
    virtual void Pixel(int32_t x, int32_t y, const SColor& c) = 0;
    virtual void DrawTriangle(const SPoint& a, const SPoint& b, const SPoint& c, const SColor& colour) = 0;
    virtual void DrawTriangleOutline(const SPoint& a, const SPoint& b, const SPoint& c, const SColor& colour) = 0;
    virtual void DrawDiamondSolid(int32_t x, int32_t y, int32_t size, const SColor& c) = 0;
    virtual void DrawPatternRect(const SRect& r, const SColor& c1, const SColor& c2) = 0;
    virtual void FlushGraphics() {}
    virtual bool LockFocus() { return true; }
    virtual void UnlockFocus() {}
};
