// The system's integer rectangle in device or window coordinates (pixels).
// Right and bottom are exclusive: width is right - left and a point on the
// right or bottom edge lies outside. Copies are plain values.
#pragma once

#include "SRectBase.h"

class SRect : public SRectBase {
public:
    // The four numbers in the classic left, top, right, bottom layout.
    struct Record {
        int32_t left = 0;
        int32_t top = 0;
        int32_t right = 0;
        int32_t bottom = 0;
    };

    SRect() = default;
    SRect(int32_t left, int32_t top, int32_t right, int32_t bottom) : m_R{left, top, right, bottom} {}
    SRect(const SRect& other) : SRectBase(), m_R(other.m_R) {}
    ~SRect() override = default;

    void Set(int32_t left, int32_t top, int32_t right, int32_t bottom) override { m_R = {left, top, right, bottom}; }
    void SetRect(const SRect& r) override { m_R = r.m_R; }
    int32_t Top() const override { return m_R.top; }
    int32_t Bottom() const override { return m_R.bottom; }
    int32_t Left() const override { return m_R.left; }
    int32_t Right() const override { return m_R.right; }
    int32_t Width() const override { return m_R.right - m_R.left; }
    int32_t Height() const override { return m_R.bottom - m_R.top; }
    // The halving truncates toward zero: width 5 at left 0 gives 3.
    int32_t CenterH() const override { return m_R.right - (m_R.right - m_R.left) / 2; }
    int32_t CenterV() const override { return m_R.bottom - (m_R.bottom - m_R.top) / 2; }
    void SetTop(int32_t v) override { m_R.top = v; }
    void SetBottom(int32_t v) override { m_R.bottom = v; }
    void SetLeft(int32_t v) override { m_R.left = v; }
    void SetRight(int32_t v) override { m_R.right = v; }
    void SetWidth(int32_t w) override { m_R.right = m_R.left + w; }
    void SetHeight(int32_t h) override { m_R.bottom = m_R.top + h; }
    bool IsEmpty() const override { return m_R.right <= m_R.left || m_R.bottom <= m_R.top; }
    void Empty() override { m_R = {}; }
    void OffsetRect(int32_t dx, int32_t dy) override;
    void DeflateRect(int32_t dx, int32_t dy) override { InflateRect(-dx, -dy); }
    void InflateRect(int32_t dx, int32_t dy) override;
    void NormalizeRect() override;
    bool PtInRect(const SPoint& p) const override;
    // Stores the intersection in result (all 0 when there is none) and returns
    // whether it is non-empty; result may be this rectangle itself.
    bool Intersect(const SRect& other, SRect& result) const override;
    bool Intersect(const SRect& other) const override;
    // The smallest rectangle holding both (an empty one is ignored); false when empty.
    bool UnionRect(const SRect& a, const SRect& b) override;
    // a minus b when b covers a whole side of a, else a; false when the result is empty.
    bool SubtractRect(const SRect& a, const SRect& b) override;
    SRect& operator=(const SRect& other)
    {
        SetRect(other);
        return *this;
    }
    bool operator==(const SRect& other) const override;
    bool operator!=(const SRect& other) const override { return !(*this == other); }
    // This becomes its intersection with the other rectangle (all 0 without overlap).
    void Constrain(const SRect& other) override;

    const Record& GetRecord() const { return m_R; }

private:
    Record m_R;
};
