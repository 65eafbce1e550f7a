// SCRC: the CRC-32 of a text (the reflected polynomial 0xEDB88320 of IEEE 802.3 and
// zlib), as a number and as hexadecimal text in a full 8-digit and a short 3-digit
// form. The string database names its strings by it.
//
// The CRC runs over the UTF-8 bytes of the text, so every character counts. A new
// or reset object holds 0xFFFFFFFF; Calculate continues from the value held, so a
// second Calculate without Reset gives a different value. No shared state.
#pragma once

#include "SString.h"

#include <cstdint>

class SCRC {
public:
    SCRC() = default;
    SCRC(const SCRC&) = default;
    SCRC& operator=(const SCRC&) = default;

    void Reset() { m_Value = 0xFFFFFFFFu; }
    // False for an empty text, which leaves the value alone.
    bool Calculate(const SString& text);
    uint32_t Get() const { return m_Value; }
    // "%08X" of the value; with shortForm the first three digits of "%03X", that is
    // the three most significant digits that are printed ("0001ABCD" gives "1AB").
    SString GetString(bool shortForm = false) const;
    // Whether the text has the length of a short form (3 characters).
    static bool IsTruncated(const SString& text);

private:
    uint32_t m_Value = 0xFFFFFFFFu;
};
