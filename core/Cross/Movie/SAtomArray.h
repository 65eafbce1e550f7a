// The children of one type (the element type) under the current atom (the
// parent) seen as an ordered array, 1-based; index 0 or one out of range means
// that there is no current element.
//
// A kept-sorted array places new elements by binary search: by their data
// blocks when the sort key type is 0, otherwise by the big-endian long held
// in each element's first child of the sort key type. `Current()` is a
// non-owning view on the current element. The array made by a constructor
// owns a new container; copies and Set make views (see SAtomBase). One thread
// at a time.
#pragma once

#include "SAtomParams.h"

class SAtomArray : public SAtomParams {
public:
    static constexpr QTAtomType kDefaultElementType = 0x6C697374; // 'list'

    SAtomArray() : SAtomArray(kDefaultElementType) {}
    explicit SAtomArray(QTAtomType elementType);
    SAtomArray(const SAtomArray& other);
    SAtomArray& operator=(const SAtomArray& other);
    ~SAtomArray() override = default;

    void SetContainer(QTAtomContainer container, bool owns) override;
    void SetAtom(long atom) override;
    void Set(const SAtomBase& other) override;
    void LogObject() override;
    // The element's data block against the given one (CompareBlock); -1 when
    // either is missing.
    virtual long Compare(SAtomParams& current, const char* data, long size);
    virtual bool IsEqualTo(SAtomParams& current, const char* data, long size);
    // Removes every child of the parent, of every type.
    virtual void RemoveAll();
    virtual void Remove(long index);
    virtual void RemoveCurrent();

    long Parent() const { return Atom(); }
    long GetCount() const { return HasParamType(m_ElementType); }
    bool ValidIndex(long index) const { return index >= 1 && index <= GetCount(); }
    QTAtom GetAtomByIndex(long index) const { return GetParamAtom(m_ElementType, index); }
    long GetCurrentIndex() const { return m_Index; }
    QTAtomType& Type() { return m_ElementType; }
    long& SortKeyType() { return m_SortKeyType; }
    void SetKeepSorted(bool keep) { m_KeepSorted = keep; }
    bool KeepSorted() const { return m_KeepSorted; }

    // The index-th element becomes current (atom 0 when out of range; the
    // index is kept even then).
    SAtomParams& SetCurrent(long index);
    SAtomParams& Current() { return m_Current; }

    // Inserts an element holding size bytes of data and makes it current. Not
    // sorted: at index (appended when out of range). Sorted by block: where
    // the data belongs. Sorted by key: index is the new element's sort value.
    short AddAt(long index, const char* data, long size);
    // Moves an element to another position (nothing when from is invalid or
    // equal to to).
    void Move(long from, long to);
    // Gives the current element a new sort value and moves it where that
    // value belongs.
    void MoveCurrentByValue(long value);

    // Bytes compared unsigned; the first difference, else la - lb.
    static long CompareBlock(const char* a, const char* b, long lengthA, long lengthB);
    static long CompareLongs(long a, long b) { return a - b; }
    static long CompareStrings(const SString& a, const SString& b);

protected:
    // Binary searches for the insert position (1 for an empty array).
    long FindByBlock(const char* data, long size);
    long FindByValue(long value) const;
    long SortValue(long index) const;

    bool m_KeepSorted = false;
    long m_Index = 0;
    QTAtomType m_ElementType = kDefaultElementType;
    long m_SortKeyType = 0;
    SAtomParams m_Current;
};
