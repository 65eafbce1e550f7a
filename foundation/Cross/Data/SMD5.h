// SMD5: the MD5 digest (RFC 1321) of a text, computed over its UTF-8 bytes.
//
// A new or reset object holds a digest of all 0xFF bytes. The digest is computed
// twice and stored only when both agree. No shared state.
#pragma once

#include "SString.h"

#include <array>
#include <cstdint>

class SMD5 {
public:
    using Digest = std::array<uint8_t, 16>;

    SMD5();
    void Reset();
    // An empty text gives the digest of no bytes.
    bool Calculate(const SString& text);
    // The first 8 digest bytes as a number, least significant byte first.
    uint64_t Get() const;
    // The 16-character form the system stores: the hexadecimal texts (without
    // leading zeros) of the two 8-byte halves read as little-endian numbers, joined,
    // cut to 16 characters, upper case.
    SString GetString() const;
    const Digest& GetDigest() const { return m_Digest; }
    // The usual 32-digit upper-case form of the digest.
    SString GetDigestString() const;

private:
    Digest m_Digest{};
};
