#include "SDraw.h"

#include "SColorScheme.h"

namespace {
constexpr float kCornerSize = 6.0f;

uint8_t ToByte(float component)
{
    return static_cast<uint8_t>(static_cast<int32_t>(component * 255.0f));
}

// Whole-pixel coordinates name pixels; JUCE draws thin lines centred on their
// coordinates, so a line through pixel centres covers whole pixels.
juce::Line<float> PixelLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    return {float(x1) + 0.5f, float(y1) + 0.5f, float(x2) + 0.5f, float(y2) + 0.5f};
}

juce::Path Closed(std::initializer_list<juce::Point<float>> points)
{
    juce::Path p;
    bool first = true;
    for (const auto& pt : points) {
        if (first)
            p.startNewSubPath(pt);
        else
            p.lineTo(pt);
        first = false;
    }
    p.closeSubPath();
    return p;
}

juce::Point<float> F(const SPoint& p)
{
    return {float(p.X()), float(p.Y())};
}
} // namespace

juce::Colour SDraw::JuceColor(const SColor& c)
{
    return juce::Colour(ToByte(c.GetRed()), ToByte(c.GetGreen()), ToByte(c.GetBlue()), ToByte(c.GetAlpha()));
}

SColor SDraw::SColorFromJuce(juce::Colour c)
{
    return SColor(c.getRed() / 255.0f, c.getGreen() / 255.0f, c.getBlue() / 255.0f, c.getAlpha() / 255.0f);
}

juce::Rectangle<int> SDraw::JuceRect(const SRect& r)
{
    return {r.Left(), r.Top(), r.Width(), r.Height()};
}

SRect SDraw::SRectFromJuce(const juce::Rectangle<int>& r)
{
    SRect out;
    out.SetLeft(r.getX());
    out.SetTop(r.getY());
    out.SetWidth(r.getWidth());
    out.SetHeight(r.getHeight());
    return out;
}

void SDraw::AdjustBrightness(SColor& c, int32_t amount)
{
    c = SColorFromJuce(JuceColor(c).withBrightness(float(amount) / 1000.0f));
}

juce::Justification SDraw::JuceJustification(int alignment)
{
    switch (alignment) {
    case kAlignRight:
        return juce::Justification::right;
    case kAlignCenter:
        return juce::Justification::centred;
    default:
        return juce::Justification::left;
    }
}

void SDraw::DrawBox(const SRect& r, const SColor& c)
{
    m_Graphics.setColour(JuceColor(c));
    m_Graphics.fillRect(JuceRect(r));
}

void SDraw::DrawFrameBox(const SRect& r, const SColor& c)
{
    m_Graphics.setColour(JuceColor(c));
    m_Graphics.drawRect(JuceRect(r), 1);
}

void SDraw::DrawRect(const SRect& r, const SColor& fill, const SColor& outline, float thickness)
{
    m_Graphics.setColour(JuceColor(fill));
    m_Graphics.fillRect(JuceRect(r));
    m_Graphics.setColour(JuceColor(outline));
    m_Graphics.drawRect(JuceRect(r).toFloat(), thickness);
}

void SDraw::DrawDropShadow(const SRect& r, int32_t)
{
    DrawBox(r, SColor());
}

void SDraw::DrawHighlightBox(const SRect& r, int32_t)
{
    DrawBox(r, SColor());
}

void SDraw::EraseBox(const SRect& r)
{
    m_Graphics.setColour(kBackgroundColor);
    m_Graphics.fillRect(JuceRect(r));
}

void SDraw::DrawRoundRect(const SRect& r, const SColor& fill, const SColor& outline, float thickness)
{
    m_Graphics.setColour(JuceColor(fill));
    m_Graphics.fillRoundedRectangle(JuceRect(r).toFloat(), kCornerSize);
    DrawRoundRectOutline(r, outline, thickness);
}

void SDraw::DrawRoundRectOutline(const SRect& r, const SColor& c, float thickness)
{
    m_Graphics.setColour(JuceColor(c));
    m_Graphics.drawRoundedRectangle(JuceRect(r).toFloat(), kCornerSize, thickness);
}

void SDraw::DrawText(const SString& text, const SRect& r, const SColor& c, int16_t fontHeight, int alignment, bool bold)
{
    m_Graphics.setColour(JuceColor(c));
    m_Graphics.setFont(juce::Font(float(fontHeight), bold ? juce::Font::bold : juce::Font::plain));
    m_Graphics.drawText(text.GetJuceString(), JuceRect(r), JuceJustification(alignment), true);
}

void SDraw::Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const SColor& c)
{
    m_Graphics.setColour(JuceColor(c));
    // The software renderer sizes a shape's edge table to the whole clip
    // region, so a line first narrows the clip to the pixels it can touch.
    const juce::Line<float> line = PixelLine(x1, y1, x2, y2);
    const juce::Graphics::ScopedSaveState keep(m_Graphics);
    m_Graphics.reduceClipRegion(
        juce::Rectangle<float>(line.getStart(), line.getEnd()).expanded(1.0f).getSmallestIntegerContainer());
    m_Graphics.drawLine(line, 1.0f);
}

void SDraw::XORLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    static const float dashes[] = {3.0f, 3.0f, 4.0f, 4.0f};
    m_Graphics.setColour(kBrightTextColor);
    m_Graphics.drawDashedLine(PixelLine(x1, y1, x2, y2), dashes, 4, 1.0f);
}

void SDraw::Pixel(int32_t x, int32_t y, const SColor& c)
{
    m_Graphics.setColour(JuceColor(c));
    m_Graphics.fillRect(x, y, 1, 1);
}

void SDraw::DrawTriangle(const SPoint& a, const SPoint& b, const SPoint& c, const SColor& colour)
{
    m_Graphics.setColour(JuceColor(colour));
    m_Graphics.fillPath(Closed({F(a), F(b), F(c)}));
}

void SDraw::DrawTriangleOutline(const SPoint& a, const SPoint& b, const SPoint& c, const SColor& colour)
{
    m_Graphics.setColour(JuceColor(colour));
    m_Graphics.strokePath(Closed({F(a), F(b), F(c)}), juce::PathStrokeType(1.0f));
}

void SDraw::DrawDiamondSolid(int32_t x, int32_t y, int32_t size, const SColor& c)
{
    const float fx = float(x), fy = float(y), s = float(size);
    m_Graphics.setColour(JuceColor(c));
    m_Graphics.fillPath(Closed({{fx, fy - s - 1}, {fx + s + 1, fy}, {fx, fy + s + 1}, {fx - s, fy}}));
}

void SDraw::DrawPatternRect(const SRect& r, const SColor& c1, const SColor& c2)
{
    m_Graphics.fillCheckerBoard(JuceRect(r).toFloat(), 4.0f, 4.0f, JuceColor(c1), JuceColor(c2));
}
