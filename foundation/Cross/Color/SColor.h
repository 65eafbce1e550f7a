// The system's colour value: SColorBase with the conversions to and from the
// classic 0x00BBGGRR colour reference word. A default SColor is unset with all
// four components -1.
#pragma once

#include "SColorBase.h"

#include <cstdint>

class SColor : public SColorBase {
public:
    SColor() : SColorBase(kUnset, kUnset, kUnset, kUnset) {}
    SColor(float red, float green, float blue, float alpha) : SColorBase(red, green, blue, alpha) {}

    // 0x00BBGGRR, each byte the component times 255 truncated; white for an unset colour.
    uint32_t GetColor() const;
    // Takes red, green and blue from the low three bytes; alpha stays.
    void SetColor(uint32_t colorRef);
};
