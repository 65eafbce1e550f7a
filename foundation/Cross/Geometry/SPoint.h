// An integer point in device or window coordinates (pixels).
#pragma once

#include <cstdint>

class SRect;

class SPoint {
public:
    SPoint() = default;
    SPoint(int32_t x, int32_t y) : m_X(x), m_Y(y) {}
    SPoint(const SPoint&) = default;

    int32_t X() const { return m_X; }
    int32_t Y() const { return m_Y; }
    void SetX(int32_t x) { m_X = x; }
    void SetY(int32_t y) { m_Y = y; }
    void SetPoint(const SPoint& p) { *this = p; }
    void SetPoint(int32_t x, int32_t y)
    {
        m_X = x;
        m_Y = y;
    }
    void Empty() { m_X = m_Y = 0; }

    SPoint operator=(const SPoint& other)
    {
        m_X = other.m_X;
        m_Y = other.m_Y;
        return *this;
    }
    bool operator==(const SPoint& other) const { return m_X == other.m_X && m_Y == other.m_Y; }
    bool operator!=(const SPoint& other) const { return !(*this == other); }

    // Moves a point that lies outside the rectangle onto its border. The clamp
    // reaches the right and bottom edges themselves, which PtInRect counts as
    // outside, so a point below the rectangle ends on its bottom edge.
    void Constrain(const SRect& r);

private:
    int32_t m_X = 0;
    int32_t m_Y = 0;
};
