#include "SCRC.h"

#include <zlib.h>

bool SCRC::Calculate(const SString& text)
{
    if (text.IsEmpty())
        return false;
    const std::string bytes = text.ToUTF8();
    // zlib inverts the running value on the way in and out: starting it from the
    // inverted value continues from the value held here.
    m_Value = static_cast<uint32_t>(::crc32(static_cast<uLong>(~m_Value), reinterpret_cast<const Bytef*>(bytes.data()),
                                            static_cast<uInt>(bytes.size())));
    return true;
}

SString SCRC::GetString(bool shortForm) const
{
    static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    std::u16string hex;
    for (int shift = 28; shift >= 0; shift -= 4)
        hex.push_back(kDigits[(m_Value >> shift) & 0xF]);
    if (!shortForm)
        return SString(std::move(hex));
    // "%03x" prints without leading zeros, but at least three digits.
    const size_t first = std::min(hex.find_first_not_of(u'0'), hex.size() - 3);
    return SString(std::u16string_view(hex).substr(first, 3));
}

bool SCRC::IsTruncated(const SString& text)
{
    return text.Length() == 3;
}
