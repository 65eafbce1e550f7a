#include "SMD5.h"

#include <juce_cryptography/juce_cryptography.h>

#include <cstring>

namespace {

SMD5::Digest Compute(const std::string& bytes)
{
    const juce::MD5 md5(bytes.data(), bytes.size());
    const juce::MemoryBlock raw = md5.getRawChecksumData();
    SMD5::Digest digest{};
    std::memcpy(digest.data(), raw.getData(), std::min(raw.getSize(), digest.size()));
    return digest;
}

uint64_t LittleEndian(const uint8_t* bytes)
{
    uint64_t value = 0;
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | bytes[i];
    return value;
}

std::u16string HexNoLeadingZeros(uint64_t value)
{
    static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    std::u16string hex;
    do {
        hex.insert(hex.begin(), kDigits[value & 0xF]);
        value >>= 4;
    } while (value != 0);
    return hex;
}

} // namespace

SMD5::SMD5()
{
    Reset();
}

void SMD5::Reset()
{
    m_Digest.fill(0xFF);
}

bool SMD5::Calculate(const SString& text)
{
    const std::string bytes = text.ToUTF8();
    const Digest first = Compute(bytes);
    if (first != Compute(bytes))
        return false;
    m_Digest = first;
    return true;
}

uint64_t SMD5::Get() const
{
    return LittleEndian(m_Digest.data());
}

SString SMD5::GetString() const
{
    const std::u16string text = HexNoLeadingZeros(Get()) + HexNoLeadingZeros(LittleEndian(m_Digest.data() + 8));
    return SString(std::u16string_view(text).substr(0, 16));
}

SString SMD5::GetDigestString() const
{
    static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    std::u16string hex;
    for (uint8_t byte : m_Digest) {
        hex.push_back(kDigits[byte >> 4]);
        hex.push_back(kDigits[byte & 0xF]);
    }
    return SString(std::move(hex));
}
