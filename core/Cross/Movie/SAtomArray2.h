// An atom array with iteration: First(), then while !Done() use Current()
// and call Next().
#pragma once

#include "SAtomArray.h"

class SAtomArray2 : public SAtomArray {
public:
    SAtomArray2() = default;
    explicit SAtomArray2(QTAtomType elementType) : SAtomArray(elementType) {}
    SAtomArray2(const SAtomArray2& other) = default;
    SAtomArray2& operator=(const SAtomArray2& other) = default;
    ~SAtomArray2() override = default;

    SAtomParams& First() { return SetCurrent(1); }
    SAtomParams& Last() { return SetCurrent(GetCount()); }
    SAtomParams& Next() { return SetCurrent(ValidIndex(m_Index) ? m_Index + 1 : 1); }
    SAtomParams& Prev() { return SetCurrent(ValidIndex(m_Index) ? m_Index - 1 : GetCount()); }
    bool Done() const { return !ValidIndex(m_Index); }
};
