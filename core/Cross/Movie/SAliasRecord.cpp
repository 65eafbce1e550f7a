#include "SAliasRecord.h"

#include "SBigEndian.h"

#include <string_view>

namespace {

std::string_view Bytes(const uint8_t* p, size_t size)
{
    return std::string_view(reinterpret_cast<const char*>(p), size);
}

// A Pascal string of at most capacity characters; false when its length
// byte says more.
bool ReadPascal(const uint8_t* p, size_t capacity, SString& out)
{
    if (p[0] > capacity)
        return false;
    out = SString::FromUTF8OrLatin1(Bytes(p + 1, p[0]));
    return true;
}

} // namespace

bool SAliasRecord::Parse(const uint8_t* bytes, size_t size)
{
    m_Path = SString();
    m_Name = SString();
    m_Volume = SString();
    if (bytes == nullptr || size < kFixedSize)
        return false;
    const size_t recordSize = SBigEndian::Get16(bytes + kSizeOffset);
    if (recordSize < kFixedSize || recordSize > size || SBigEndian::Get16(bytes + kVersionOffset) != kVersion)
        return false;
    SString volume, name, absolutePath, posixPath, unicodeName;
    if (!ReadPascal(bytes + kVolumeNameOffset, 27, volume) || !ReadPascal(bytes + kFileNameOffset, 63, name))
        return false;

    size_t at = kFixedSize;
    while (at < recordSize) {
        if (recordSize - at < 4)
            return false;
        const auto tag = int16_t(SBigEndian::Get16(bytes + at));
        const size_t length = SBigEndian::Get16(bytes + at + 2);
        at += 4;
        if (tag == kTagEnd)
            break;
        if (length > recordSize - at)
            return false;
        const uint8_t* data = bytes + at;
        if (tag == kTagAbsolutePath) {
            absolutePath = SString::FromUTF8OrLatin1(Bytes(data, length));
        } else if (tag == kTagPosixPath) {
            posixPath = SString::FromUTF8OrLatin1(Bytes(data, length));
        } else if (tag == kTagUnicodeName) {
            if (length < 2 || size_t(SBigEndian::Get16(data)) * 2 > length - 2)
                return false;
            unicodeName = SString::FromUTF16Bytes(Bytes(data + 2, size_t(SBigEndian::Get16(data)) * 2), true);
        }
        // The pad byte after an odd length may be missing at the very end.
        at += length + (length & 1);
    }

    m_Volume = volume;
    m_Name = unicodeName.IsEmpty() ? name : unicodeName;
    m_Path = posixPath.IsEmpty() ? absolutePath : posixPath;
    return true;
}
