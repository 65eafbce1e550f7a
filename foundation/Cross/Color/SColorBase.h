// A colour as four float components, normally 0 to 1. A red, green or blue
// component of -1 marks the colour as unset (IsValid false); alpha is not
// looked at for that. Copied as a plain value.
#pragma once

class SColorBase {
public:
    static constexpr float kUnset = -1.0f;

    SColorBase() = default;
    SColorBase(float red, float green, float blue, float alpha)
        : m_Red(red), m_Green(green), m_Blue(blue), m_Alpha(alpha)
    {
    }

    float GetRed() const { return m_Red; }
    float GetGreen() const { return m_Green; }
    float GetBlue() const { return m_Blue; }
    float GetAlpha() const { return m_Alpha; }
    void SetRed(float v) { m_Red = v; }
    void SetGreen(float v) { m_Green = v; }
    void SetBlue(float v) { m_Blue = v; }
    void SetAlpha(float v) { m_Alpha = v; }
    void SetRGB(float red, float green, float blue, float alpha)
    {
        m_Red = red;
        m_Green = green;
        m_Blue = blue;
        m_Alpha = alpha;
    }

    bool IsValid() const { return m_Red != kUnset && m_Green != kUnset && m_Blue != kUnset; }
    void SetGray(float level, float alpha) { SetRGB(level, level, level, alpha); }
    // Red, green and blue become the averages of both colours; alpha stays.
    void Blend(const SColorBase& other);
    // Adds the amount to the lightness of hue-saturation-lightness space,
    // clamped to 0..1; alpha stays.
    void SetBrightness(float amount);

protected:
    void RGBtoHSL(float& hue, float& saturation, float& lightness) const;
    void HLStoRGB(float hue, float lightness, float saturation);
    static float HuetoRGB(float p, float q, float t);

    float m_Red = kUnset;
    float m_Green = kUnset;
    float m_Blue = kUnset;
    float m_Alpha = 1.0f;
};
