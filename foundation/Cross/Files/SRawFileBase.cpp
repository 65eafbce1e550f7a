#include "SRawFileBase.h"

#include <string>

namespace {

constexpr int32_t kPieceSize = 8192;
constexpr const char16_t* kTrimmed = u" \t\r\n";

// The code unit (binary) or byte (text) at index i of the bytes read.
size_t UnitCount(const std::string& bytes, bool binary)
{
    return binary ? bytes.size() / 2 : bytes.size();
}

char16_t UnitAt(const std::string& bytes, bool binary, size_t i)
{
    if (!binary)
        return static_cast<unsigned char>(bytes[i]);
    return static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                 (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
}

bool HasNul(const std::string& bytes, bool binary)
{
    for (size_t i = 0, n = UnitCount(bytes, binary); i < n; ++i)
        if (UnitAt(bytes, binary, i) == 0)
            return true;
    return false;
}

// A line is complete at a NUL or line feed, or at a carriage return whose next unit
// has been read too (to see whether a line feed follows).
bool HasLineEnd(const std::string& bytes, bool binary)
{
    for (size_t i = 0, n = UnitCount(bytes, binary); i < n; ++i) {
        const char16_t c = UnitAt(bytes, binary, i);
        if (c == 0 || c == u'\n' || (c == u'\r' && i + 1 < n))
            return true;
    }
    return false;
}

SString DecodeNarrow(const std::string& bytes)
{
    SString text = SString::FromUTF8(bytes);
    // Not UTF-8: an older 8-bit file. Read it as Latin-1 rather than lose it.
    if (text.IsEmpty() && !bytes.empty())
        text = SString::FromLatin1(bytes);
    return text;
}

SString DecodeUnits(const std::string& bytes, bool binary, size_t count)
{
    if (!binary)
        return DecodeNarrow(bytes.substr(0, count));
    std::u16string units(count, u'\0');
    for (size_t i = 0; i < count; ++i)
        units[i] = UnitAt(bytes, true, i);
    return SString(std::move(units));
}

} // namespace

SRawFileBase::SRawFileBase() = default;

SRawFileBase::SRawFileBase(const SFileSpec& spec, eFilePermission permission) : m_Spec(spec), m_Permission(permission)
{
}

SRawFileBase::SRawFileBase(eFilePermission permission) : m_Permission(permission) {}

SRawFileBase::SRawFileBase(const SRawFileBase& other) = default;

SRawFileBase& SRawFileBase::operator=(const SRawFileBase& other) = default;

SRawFileBase::~SRawFileBase() = default;

bool SRawFileBase::Open(eFilePermission permission, bool binary, const SFileSpec& spec)
{
    m_Permission = permission;
    if (permission == kNoPermission)
        return false;
    m_Binary = binary;
    if (spec.IsValid())
        m_Spec = spec;
    Close();
    OpenFile();
    return HasFileRef();
}

bool SRawFileBase::Open(bool binary, const SFileSpec& spec)
{
    return Open(m_Permission, binary, spec);
}

int32_t SRawFileBase::Read(SDataBlock& block, int32_t count, bool fresh)
{
    if (!m_Binary || !HasFileRef() || count <= 0 || !CanRead())
        return 0;
    return ReadBlocks(block, count, fresh);
}

int32_t SRawFileBase::Write(const SDataBlock& block)
{
    if (!HasFileRef() || block.GetSize() == 0 || !CanWrite())
        return 0;
    return WriteBlocks(block);
}

int32_t SRawFileBase::Write(const SString& text)
{
    if (!HasFileRef() || !CanWrite())
        return 0;
    return WriteString(text);
}

std::string SRawFileBase::ReadBytesFromHere(bool (*stop)(const std::string& bytes, bool binary))
{
    std::string bytes;
    SDataBlock piece;
    for (;;) {
        const int32_t got = ReadBlocks(piece, kPieceSize, true);
        if (got <= 0)
            break;
        bytes.append(reinterpret_cast<const char*>(piece.GetPtr()), static_cast<size_t>(got));
        if (stop && stop(bytes, m_Binary))
            break;
    }
    return bytes;
}

int32_t SRawFileBase::Read(SString& text, bool whole)
{
    if (!HasFileRef() || !CanRead())
        return 0;
    text.Clear();
    const int64_t start = GetPos();
    const std::string bytes = ReadBytesFromHere(whole ? HasNul : HasLineEnd);
    const size_t units = UnitCount(bytes, m_Binary);
    if (units == 0)
        return 0;

    // The text ends at the first NUL; a line also at its first line end, where a
    // carriage return and line feed pair counts as one.
    size_t cut = units, ending = 0;
    for (size_t i = 0; i < units; ++i) {
        const char16_t c = UnitAt(bytes, m_Binary, i);
        if (c == 0) {
            cut = i;
            ending = 1;
            break;
        }
        if (!whole && (c == u'\n' || c == u'\r')) {
            cut = i;
            ending = (c == u'\r' && i + 1 < units && UnitAt(bytes, m_Binary, i + 1) == u'\n') ? 2 : 1;
            break;
        }
    }
    const int64_t unitBytes = m_Binary ? 2 : 1;
    SetPos(start + static_cast<int64_t>(cut + ending) * unitBytes);

    text = DecodeUnits(bytes, m_Binary, cut);
    if (!m_Binary && whole)
        text.ReplaceAll(SString(u"\r\n"), SString(u"\n"));
    text.Trim(kTrimmed);
    return static_cast<int32_t>(text.Length());
}

int32_t SRawFileBase::ReadWholeFile(SString& text)
{
    if (!HasFileRef() || !CanRead())
        return 0;
    text.Clear();
    const std::string bytes = ReadBytesFromHere(nullptr);
    size_t count = UnitCount(bytes, m_Binary);
    for (size_t i = 0; i < count; ++i) {
        if (UnitAt(bytes, m_Binary, i) == 0) {
            count = i;
            break;
        }
    }
    text = DecodeUnits(bytes, m_Binary, count);
    if (!m_Binary)
        text.ReplaceAll(SString(u"\r\n"), SString(u"\n"));
    text.Trim(kTrimmed);
    return static_cast<int32_t>(text.Length());
}
