#include "SAtomArray.h"

#include "SBigEndian.h"
#include "SMovieErrors.h"
#include "SString.h"

#include <algorithm>

SAtomArray::SAtomArray(QTAtomType elementType) : m_ElementType(elementType)
{
    // Without memory the array stays without a container.
    NewContainer();
}

SAtomArray::SAtomArray(const SAtomArray& other)
    : SAtomParams(other), m_KeepSorted(other.m_KeepSorted), m_Index(other.m_Index), m_ElementType(other.m_ElementType),
      m_SortKeyType(other.m_SortKeyType)
{
    m_Current.SetContainer(m_Container, false);
    m_Current.SetAtom(GetAtomByIndex(m_Index));
}

SAtomArray& SAtomArray::operator=(const SAtomArray& other)
{
    if (this != &other)
        Set(other);
    return *this;
}

void SAtomArray::SetContainer(QTAtomContainer container, bool owns)
{
    SAtomParams::SetContainer(container, owns);
    m_Current.SetContainer(container, false);
    m_Current.SetAtom(GetAtomByIndex(m_Index));
}

void SAtomArray::SetAtom(long atom)
{
    SAtomParams::SetAtom(atom);
    m_Current.SetAtom(GetAtomByIndex(m_Index));
}

void SAtomArray::Set(const SAtomBase& other)
{
    if (const auto* array = dynamic_cast<const SAtomArray*>(&other)) {
        m_KeepSorted = array->m_KeepSorted;
        m_Index = array->m_Index;
        m_ElementType = array->m_ElementType;
        m_SortKeyType = array->m_SortKeyType;
    }
    SAtomParams::Set(other);
}

void SAtomArray::LogObject()
{
    SAtomParams element;
    element.SetContainer(m_Container, false);
    for (long i = 1; i <= GetCount(); ++i) {
        element.SetAtom(GetAtomByIndex(i));
        element.LogObject();
    }
}

long SAtomArray::Compare(SAtomParams& current, const char* data, long size)
{
    long length = 0;
    const char* own = current.GetData(&length);
    if (!own || !data)
        return -1;
    return CompareBlock(own, data, length, size);
}

bool SAtomArray::IsEqualTo(SAtomParams& current, const char* data, long size)
{
    return Compare(current, data, size) == 0;
}

void SAtomArray::RemoveAll()
{
    if (m_Container)
        m_Container->RemoveChildren(m_Atom);
    m_Current.SetAtom(0);
}

void SAtomArray::Remove(long index)
{
    if (ValidIndex(index))
        m_Container->RemoveAtom(GetAtomByIndex(index));
    m_Current.SetAtom(GetAtomByIndex(m_Index));
}

void SAtomArray::RemoveCurrent()
{
    Remove(m_Index);
    m_Index = 0;
    m_Current.SetAtom(0);
}

SAtomParams& SAtomArray::SetCurrent(long index)
{
    m_Index = index;
    m_Current.SetAtom(GetAtomByIndex(index));
    return m_Current;
}

long SAtomArray::SortValue(long index) const
{
    SAtomParams element;
    element.SetContainer(m_Container, false);
    element.SetAtom(GetAtomByIndex(index));
    return element.GetLongParam(QTAtomType(m_SortKeyType), 1);
}

long SAtomArray::FindByBlock(const char* data, long size)
{
    long lo = 1, hi = GetCount(), mid = 1, c = 0;
    while (lo <= hi) {
        mid = (lo + hi) / 2;
        c = Compare(SetCurrent(mid), data, size);
        if (c == 0)
            break;
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return c >= 0 ? mid : mid + 1;
}

long SAtomArray::FindByValue(long value) const
{
    if (m_SortKeyType == 0)
        return 0;
    long lo = 1, hi = GetCount(), mid = 1, probe = value;
    while (lo <= hi) {
        mid = (lo + hi) / 2;
        probe = SortValue(mid);
        if (probe == value)
            break;
        if (probe < value)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return probe < value ? mid + 1 : mid;
}

short SAtomArray::AddAt(long index, const char* data, long size)
{
    if (!m_Container)
        return SMovieErrors::kParamErr;
    long position = index;
    if (m_KeepSorted)
        position = m_SortKeyType == 0 ? FindByBlock(data, size) : FindByValue(index);
    const long count = GetCount();
    if (position < 1 || position > count)
        position = count + 1;
    const short result =
        m_Container->InsertChild(m_Atom, m_ElementType, 0, position <= count ? position : 0, data, size, nullptr);
    SetCurrent(result == SMovieErrors::kNoErr ? position : 0);
    return result;
}

void SAtomArray::Move(long from, long to)
{
    if (from == to || !ValidIndex(from))
        return;
    const QTAtom old = GetAtomByIndex(from);
    QTAtom fresh = 0;
    const long count = GetCount();
    if (m_Container->InsertChild(m_Atom, m_ElementType, 0, to >= 1 && to <= count ? to : 0, nullptr, 0, &fresh) !=
        SMovieErrors::kNoErr)
        return;
    // The element's contents go to the new place; the emptied old one goes.
    m_Container->SwapAtoms(old, fresh);
    m_Container->RemoveAtom(old);
    m_Current.SetAtom(GetAtomByIndex(m_Index));
}

void SAtomArray::MoveCurrentByValue(long value)
{
    const long from = m_Index;
    if (!ValidIndex(from) || m_SortKeyType == 0)
        return;
    const long to = FindByValue(value);
    SAtomParams& current = SetCurrent(from);
    current.RemoveParam(QTAtomType(m_SortKeyType), 1);
    current.SetLongParam(QTAtomType(m_SortKeyType), value);
    Move(from, to);
}

long SAtomArray::CompareBlock(const char* a, const char* b, long lengthA, long lengthB)
{
    const long common = std::min(lengthA, lengthB);
    for (long i = 0; i < common; ++i) {
        const auto x = uint8_t(a[i]), y = uint8_t(b[i]);
        if (x != y)
            return long(x) - long(y);
    }
    return lengthA - lengthB;
}

long SAtomArray::CompareStrings(const SString& a, const SString& b)
{
    if (a == b)
        return 0;
    return a < b ? -1 : 1;
}
