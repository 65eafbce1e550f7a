#include "SColorBase.h"

#include <algorithm>

void SColorBase::Blend(const SColorBase& other)
{
    m_Red = (m_Red + other.m_Red) / 2.0f;
    m_Green = (m_Green + other.m_Green) / 2.0f;
    m_Blue = (m_Blue + other.m_Blue) / 2.0f;
}

void SColorBase::SetBrightness(float amount)
{
    float hue = 0, saturation = 0, lightness = 0;
    RGBtoHSL(hue, saturation, lightness);
    HLStoRGB(hue, std::clamp(lightness + amount, 0.0f, 1.0f), saturation);
}

void SColorBase::RGBtoHSL(float& hue, float& saturation, float& lightness) const
{
    const float mx = std::max({m_Red, m_Green, m_Blue});
    const float mn = std::min({m_Red, m_Green, m_Blue});
    lightness = (mx + mn) / 2.0f;
    if (mx == mn) {
        hue = 0;
        saturation = 0;
        return;
    }
    const float d = mx - mn;
    saturation = lightness < 0.5f ? d / (mx + mn) : d / (2.0f - mx - mn);
    if (m_Red == mx)
        hue = (m_Green - m_Blue) / d;
    else if (m_Green == mx)
        hue = (m_Blue - m_Red) / d + 2.0f;
    else
        hue = (m_Red - m_Green) / d + 4.0f;
    hue /= 6.0f;
    if (hue < 0)
        hue += 1.0f;
}

void SColorBase::HLStoRGB(float hue, float lightness, float saturation)
{
    if (saturation == 0) {
        m_Red = m_Green = m_Blue = lightness;
        return;
    }
    const float q =
        lightness <= 0.5f ? lightness * (1.0f + saturation) : lightness + saturation - lightness * saturation;
    const float p = 2.0f * lightness - q;
    m_Red = HuetoRGB(p, q, hue + 1.0f / 3.0f);
    m_Green = HuetoRGB(p, q, hue);
    m_Blue = HuetoRGB(p, q, hue - 1.0f / 3.0f);
}

float SColorBase::HuetoRGB(float p, float q, float t)
{
    if (t < 0)
        t += 1.0f;
    if (t > 1)
        t -= 1.0f;
    if (6.0f * t < 1.0f)
        return p + (q - p) * 6.0f * t;
    if (2.0f * t < 1.0f)
        return q;
    if (3.0f * t < 2.0f)
        return p + (q - p) * (2.0f / 3.0f - t) * 6.0f;
    return p;
}
