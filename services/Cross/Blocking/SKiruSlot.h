// SKiruSlot: one slot of a re-arranged cue.
//
// A slot plays one block of the cue (by its 1-based number; 0 or less marks
// an empty slot) from its source range, the span of the cue's audio, at its
// slot range, the place in the arrangement. Times are seconds from the cue's
// start (source) or from the arrangement's start (slot).
//
// A plain value; copies are independent. One thread at a time.
#pragma once

#include "SRangeTime.h"

#include <xercesc/dom/DOMNode.hpp>

#include <cstdint>

class REVOBase;

class SKiruSlot {
public:
    SKiruSlot() = default;
    SKiruSlot(const SKiruSlot& other) { Copy(other); }
    SKiruSlot& operator=(const SKiruSlot& other)
    {
        Copy(other);
        return *this;
    }
    ~SKiruSlot() = default;

    // All seven fields; the ranges through SetStart then SetEnd.
    void Copy(const SKiruSlot& other);
    // Block number and first try -1, flags false, section 0; ranges unchanged.
    void Init();

    // Writing (read false): appends a "KiruSlot" element under node holding the
    // block number and both ranges. Reading: node is a "KiruSlot" element; the
    // block number sets both the block number and the first try, and a missing
    // "SlotRange" or "SourceRange" child leaves that range as it was. The
    // flags are not used. False only when writing cannot create an element.
    bool Serialize(bool read, REVOBase* xml, xercesc::DOMNode* node, uint32_t flags);

    int32_t m_BlockNum = -1;
    int32_t m_FirstTry = -1;
    SRangeTime m_SlotRange;
    SRangeTime m_SourceRange;
    bool m_bSectionStart = false;
    bool m_bUserSectionBreak = false;
    int32_t m_SectionNumber = 0;
};
