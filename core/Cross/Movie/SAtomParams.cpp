#include "SAtomParams.h"

#include "SBigEndian.h"
#include "SMemoryHandle.h"
#include "SMovieErrors.h"
#include "SString.h"

#include <bit>
#include <cstring>

namespace {

constexpr int32_t kRangeTimeScale = 44100;

// IEEE 754 doubles are kept in little-endian order, the order of the machines
// that wrote the older files.
void PutDoubleLE(uint8_t* p, double value)
{
    const auto bits = std::bit_cast<uint64_t>(value);
    for (int i = 0; i < 8; ++i)
        p[i] = uint8_t(bits >> (8 * i));
}

double GetDoubleLE(const uint8_t* p)
{
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i)
        bits |= uint64_t(p[i]) << (8 * i);
    return std::bit_cast<double>(bits);
}

} // namespace

void SAtomParams::LogObject()
{
    SString say;
    GetSayString(say);
}

QTAtom SAtomParams::GetParamAtom(QTAtomType type, long index) const
{
    return m_Container ? m_Container->FindChildByIndex(m_Atom, type, index) : 0;
}

long SAtomParams::HasParamType(QTAtomType type) const
{
    return m_Container ? m_Container->CountChildrenOfType(m_Atom, type) : 0;
}

bool SAtomParams::HasParams() const
{
    return m_Container && m_Container->CountChildren(m_Atom) > 0;
}

QTAtomType SAtomParams::FirstParamType() const
{
    return m_Container ? m_Container->FirstChildType(m_Atom) : 0;
}

QTAtomType SAtomParams::NextParamType(QTAtomType type) const
{
    return m_Container ? m_Container->NextChildType(m_Atom, type) : 0;
}

QTAtom SAtomParams::AddParamAtom(QTAtomType type)
{
    QTAtom atom = 0;
    if (m_Container && m_Container->InsertChild(m_Atom, type, 0, 0, nullptr, 0, &atom) != SMovieErrors::kNoErr)
        atom = 0;
    return atom;
}

short SAtomParams::AddParamData(QTAtomType type, const void* data, long size)
{
    if (!m_Container)
        return SMovieErrors::kParamErr;
    return m_Container->InsertChild(m_Atom, type, 0, 0, data, size, nullptr);
}

const char* SAtomParams::GetParamData(QTAtomType type, long index, long* size) const
{
    if (size)
        *size = 0;
    const QTAtom atom = GetParamAtom(type, index);
    return atom ? reinterpret_cast<const char*>(m_Container->GetData(atom, size)) : nullptr;
}

void SAtomParams::RemoveParam(QTAtomType type, long index)
{
    if (const QTAtom atom = GetParamAtom(type, index))
        m_Container->RemoveAtom(atom);
}

const char* SAtomParams::GetData(long* size) const
{
    if (!m_Container) {
        if (size)
            *size = 0;
        return nullptr;
    }
    return reinterpret_cast<const char*>(m_Container->GetData(m_Atom, size));
}

short SAtomParams::SetData(const void* data, long size)
{
    return m_Container ? m_Container->SetData(m_Atom, data, size) : short(SMovieErrors::kParamErr);
}

bool SAtomParams::HasData() const
{
    return m_Container && m_Container->HasData(m_Atom);
}

short SAtomParams::SetLongParam(QTAtomType type, long value)
{
    uint8_t bytes[4];
    SBigEndian::Put32(bytes, uint32_t(int32_t(value)));
    return AddParamData(type, bytes, sizeof bytes);
}

long SAtomParams::GetLongParam(QTAtomType type, long index) const
{
    long size = 0;
    const auto* p = reinterpret_cast<const uint8_t*>(GetParamData(type, index, &size));
    return p && size >= 4 ? long(int32_t(SBigEndian::Get32(p))) : 0;
}

short SAtomParams::GetShortParam(QTAtomType type, long index) const
{
    long size = 0;
    const auto* p = reinterpret_cast<const uint8_t*>(GetParamData(type, index, &size));
    return p && size >= 2 ? short(SBigEndian::Get16(p)) : short(0);
}

short SAtomParams::SetBoolParam(QTAtomType type, bool value)
{
    return SetLongParam(type, value ? 1 : 0);
}

bool SAtomParams::GetBoolParam(QTAtomType type, long index) const
{
    return GetLongParam(type, index) != 0;
}

short SAtomParams::SetDoubleParam(QTAtomType type, double value)
{
    uint8_t bytes[8];
    PutDoubleLE(bytes, value);
    return AddParamData(type, bytes, sizeof bytes);
}

double SAtomParams::GetDoubleParam(QTAtomType type, long index) const
{
    long size = 0;
    const auto* p = reinterpret_cast<const uint8_t*>(GetParamData(type, index, &size));
    return p && size >= 8 ? GetDoubleLE(p) : 0.0;
}

short SAtomParams::SetRangeParam(QTAtomType type, const SRangeTime& range)
{
    uint8_t bytes[8];
    SBigEndian::Put32(bytes, uint32_t(range.GetStart().GetTimeValue(kRangeTimeScale)));
    SBigEndian::Put32(bytes + 4, uint32_t(range.GetEnd().GetTimeValue(kRangeTimeScale)));
    return AddParamData(type, bytes, sizeof bytes);
}

SRangeTime SAtomParams::GetRangeParam(QTAtomType type, long index) const
{
    long size = 0;
    const auto* p = reinterpret_cast<const uint8_t*>(GetParamData(type, index, &size));
    if (!p || size != 8)
        return SRangeTime();
    return SRangeTime(STime::TV2S(int32_t(SBigEndian::Get32(p)), kRangeTimeScale),
                      STime::TV2S(int32_t(SBigEndian::Get32(p + 4)), kRangeTimeScale));
}

short SAtomParams::SetRectParam(QTAtomType type, const SRect& rect)
{
    uint8_t bytes[16];
    SBigEndian::Put32(bytes, uint32_t(rect.Top()));
    SBigEndian::Put32(bytes + 4, uint32_t(rect.Left()));
    SBigEndian::Put32(bytes + 8, uint32_t(rect.Bottom()));
    SBigEndian::Put32(bytes + 12, uint32_t(rect.Right()));
    return AddParamData(type, bytes, sizeof bytes);
}

SRect SAtomParams::GetRectParam(QTAtomType type, long index) const
{
    long size = 0;
    const auto* p = reinterpret_cast<const uint8_t*>(GetParamData(type, index, &size));
    if (!p || size != 16)
        return SRect();
    const auto top = int32_t(SBigEndian::Get32(p));
    const auto left = int32_t(SBigEndian::Get32(p + 4));
    const auto bottom = int32_t(SBigEndian::Get32(p + 8));
    const auto right = int32_t(SBigEndian::Get32(p + 12));
    return SRect(left, top, right, bottom);
}

short SAtomParams::SetStringParam(QTAtomType type, const SString& text)
{
    return AddParamData(type, text.GetCString(), long(text.Length()));
}

bool SAtomParams::GetStringParam(QTAtomType type, SString& text, long index) const
{
    long size = 0;
    const char* p = GetParamData(type, index, &size);
    text.Clear();
    if (!p || size <= 0)
        return false;
    text.AssignCString(p, int32_t(size));
    return true;
}

short SAtomParams::SetHandleParam(QTAtomType type, char** handle)
{
    if (!handle)
        return SMovieErrors::kParamErr;
    return AddParamData(type, *handle, long(SMemoryHandle::Size(handle)));
}

char** SAtomParams::GetHandleParam(QTAtomType type, long index) const
{
    long size = 0;
    const char* p = GetParamData(type, index, &size);
    if (!p || size <= 0)
        return nullptr;
    char** handle = SMemoryHandle::New(size_t(size));
    if (handle)
        std::memcpy(*handle, p, size_t(size));
    return handle;
}

short SAtomParams::AddAppVersionTag()
{
    RemoveParam(kAppVersionTag, 1);
    return SetLongParam(kAppVersionTag, kAppVersion);
}

short SAtomParams::AddContainerVersionTag(long version)
{
    RemoveParam(kContainerVersionTag, 1);
    return SetLongParam(kContainerVersionTag, version);
}

long SAtomParams::GetAppVersionTag() const
{
    return GetLongParam(kAppVersionTag, 1);
}

long SAtomParams::GetContainerVersionTag()
{
    SetAtom(SAtomContainer::kRoot);
    return GetLongParam(kContainerVersionTag, 1);
}

void SAtomParams::GetSayString(SString& text) const
{
    text.Clear();
    if (HasData())
        text += u"HasData";
    if (HasParams())
        text += u"HasParams";
    text += u" ";
}
