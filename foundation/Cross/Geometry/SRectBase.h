// The abstract interface of the system's integer rectangles, with the
// operations that are written in terms of the others so that they work for any
// rectangle class. Right and bottom edges are exclusive (width = right - left).
#pragma once

#include "SPoint.h"

#include <cstdint>

class SRect;

class SRectBase {
public:
    virtual ~SRectBase() = default;

    virtual void Set(int32_t left, int32_t top, int32_t right, int32_t bottom) = 0;
    virtual void SetRect(const SRect& r) = 0;
    // The empty rectangle at the point, grown by the inset on every side when it is above 0.
    virtual void SetFromPoint(const SPoint& p, int32_t inset);
    virtual int32_t Top() const = 0;
    virtual int32_t Bottom() const = 0;
    virtual int32_t Left() const = 0;
    virtual int32_t Right() const = 0;
    virtual int32_t Width() const = 0;
    virtual int32_t Height() const = 0;
    virtual int32_t CenterH() const = 0;
    virtual int32_t CenterV() const = 0;
    virtual void SetTop(int32_t v) = 0;
    virtual void SetBottom(int32_t v) = 0;
    virtual void SetLeft(int32_t v) = 0;
    virtual void SetRight(int32_t v) = 0;
    virtual void SetWidth(int32_t w) = 0;
    virtual void SetHeight(int32_t h) = 0;
    virtual bool IsEmpty() const = 0;
    virtual void Empty() = 0;
    virtual void OffsetRect(int32_t dx, int32_t dy) = 0;
    virtual void DeflateRect(int32_t dx, int32_t dy) = 0;
    virtual void InflateRect(int32_t dx, int32_t dy) = 0;
    virtual void NormalizeRect() = 0;
    virtual bool PtInRect(const SPoint& p) const = 0;
    virtual bool Intersect(const SRect& other, SRect& result) const = 0;
    virtual bool Intersect(const SRect& other) const = 0;
    virtual bool UnionRect(const SRect& a, const SRect& b) = 0;
    virtual bool SubtractRect(const SRect& a, const SRect& b) = 0;
    virtual bool operator==(const SRect& other) const = 0;
    virtual bool operator!=(const SRect& other) const = 0;
    virtual void Constrain(const SRect& other) = 0;

    int64_t Area() const { return int64_t(Width()) * Height(); }
    SPoint TopLeft() const { return {Left(), Top()}; }
    SPoint TopRight() const { return {Right(), Top()}; }
    SPoint BottomLeft() const { return {Left(), Bottom()}; }
    SPoint BottomRight() const { return {Right(), Bottom()}; }
    SPoint Center() const { return {CenterH(), CenterV()}; }
    // The rectangle from the smaller to the larger coordinates of the two points.
    void SetFromPoints(const SPoint& a, const SPoint& b);
    void SlideH(int32_t dx) { OffsetRect(dx, 0); }
    void SlideV(int32_t dy) { OffsetRect(0, dy); }
    // Moves the rectangle so that its top-left corner is (0, 0).
    void ResetToOrigin() { OffsetRect(-Left(), -Top()); }
};
