#include "SPipeLegacyData.h"

#include <cstring>

namespace {

// Reads little-endian values and counted texts from a fixed buffer; any read
// past its end fails and leaves the reader failed.
class SPipeLegacyReader {
public:
    SPipeLegacyReader(const uint8_t* bytes, size_t size) : m_Bytes(bytes), m_Size(size) {}

    size_t Left() const { return m_Size - m_Offset; }
    bool Skip(size_t count)
    {
        if (count > Left())
            return false;
        m_Offset += count;
        return true;
    }
    bool U16(uint16_t& value)
    {
        if (Left() < 2)
            return false;
        value = uint16_t(m_Bytes[m_Offset] | m_Bytes[m_Offset + 1] << 8);
        m_Offset += 2;
        return true;
    }
    bool U32(uint32_t& value)
    {
        if (Left() < 4)
            return false;
        value = uint32_t(m_Bytes[m_Offset]) | uint32_t(m_Bytes[m_Offset + 1]) << 8 |
                uint32_t(m_Bytes[m_Offset + 2]) << 16 | uint32_t(m_Bytes[m_Offset + 3]) << 24;
        m_Offset += 4;
        return true;
    }
    bool Float(float& value)
    {
        uint32_t bits = 0;
        if (!U32(bits))
            return false;
        std::memcpy(&value, &bits, sizeof value);
        return true;
    }
    // A text after an unsigned 16-bit byte count.
    bool Text(std::string& text)
    {
        uint16_t count = 0;
        return U16(count) && Bytes(count, text);
    }
    // A text after a signed 16-bit byte count; a negative count is refused.
    bool SignedText(std::string& text)
    {
        uint16_t raw = 0;
        if (!U16(raw))
            return false;
        const int16_t count = int16_t(raw);
        return count >= 0 && Bytes(size_t(count), text);
    }

private:
    bool Bytes(size_t count, std::string& text)
    {
        if (count > Left())
            return false;
        text.assign(reinterpret_cast<const char*>(m_Bytes + m_Offset), count);
        m_Offset += count;
        return true;
    }

    const uint8_t* m_Bytes;
    size_t m_Size;
    size_t m_Offset = 0;
};

} // namespace

bool SPipeLegacyData::Read(const uint8_t* bytes, size_t size, SPipeLegacyData& out)
{
    out = SPipeLegacyData();
    if (bytes == nullptr)
        return false;
    SPipeLegacyReader reader(bytes, size);
    if (!reader.Skip(kHeaderSize))
        return false;
    SPipeLegacyData result;
    // Each spec takes at least its 4-byte tag, so the loop ends with the bytes.
    for (;;) {
        uint32_t tag = 0;
        if (!reader.U32(tag))
            break; // no room for another tag: the sequence ends with the data
        bool ok = true;
        if (tag == 2) {
            Length& length = result.length;
            ok = reader.U16(length.value16) && reader.Float(length.seconds) && reader.U32(length.value32);
            length.present = ok;
        } else if (tag == 3) {
            Title& title = result.title;
            ok = reader.U16(title.value16) && reader.U32(title.value32) && reader.Text(title.text1) &&
                 reader.Text(title.cueNumber) && reader.SignedText(title.text3);
            title.present = ok;
        } else if (tag == 1) {
            Variation& variation = result.variation;
            ok = reader.U16(variation.value16a) && reader.U32(variation.value32) && reader.U16(variation.value16b) &&
                 reader.SignedText(variation.text);
            variation.present = ok;
            if (ok)
                break;
        } else {
            break;
        }
        if (!ok)
            return false;
    }
    out = std::move(result);
    return true;
}
