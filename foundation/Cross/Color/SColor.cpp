#include "SColor.h"

namespace {
uint32_t ComponentToByte(float component)
{
    return static_cast<uint32_t>(static_cast<int32_t>(component * 255.0f)) & 0xFFu;
}
} // namespace

uint32_t SColor::GetColor() const
{
    if (!IsValid())
        return 0xFFFFFFu;
    return ComponentToByte(m_Red) | (ComponentToByte(m_Green) << 8) | (ComponentToByte(m_Blue) << 16);
}

void SColor::SetColor(uint32_t colorRef)
{
    m_Red = float(colorRef & 0xFFu) / 255.0f;
    m_Green = float((colorRef >> 8) & 0xFFu) / 255.0f;
    m_Blue = float((colorRef >> 16) & 0xFFu) / 255.0f;
}
