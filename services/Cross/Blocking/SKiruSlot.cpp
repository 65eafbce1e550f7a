#include "SKiruSlot.h"

#include "REVOBase.h"
#include "SString.h"

using xercesc::DOMNode;

namespace {

const SString kKiruSlot(u"KiruSlot");
const SString kBlockNum(u"blockNum");
const SString kSlotRange(u"SlotRange");
const SString kSourceRange(u"SourceRange");
const SString kStart(u"start");
const SString kEnd(u"end");

bool WriteRange(REVOBase* xml, DOMNode* parent, const SString& name, const SRangeTime& range)
{
    DOMNode* node = xml->CreateNode(name, parent);
    if (!node)
        return false;
    return xml->CreateAttribute(kEnd, SString(range.GetEnd().GetDoubleValue()), node) &&
           xml->CreateAttribute(kStart, SString(range.GetStart().GetDoubleValue()), node);
}

void ReadRange(REVOBase* xml, DOMNode* parent, const SString& name, SRangeTime& range)
{
    DOMNode* node = xml->FindOneOf(name, parent);
    if (!node)
        return;
    range.SetStart(STime(xml->GetAttributeString(kStart, node).GetDoubleValue()));
    range.SetEnd(STime(xml->GetAttributeString(kEnd, node).GetDoubleValue()));
}

} // namespace

void SKiruSlot::Copy(const SKiruSlot& other)
{
    if (this == &other)
        return;
    m_BlockNum = other.m_BlockNum;
    m_FirstTry = other.m_FirstTry;
    m_SlotRange.SetStart(other.m_SlotRange.GetStart());
    m_SlotRange.SetEnd(other.m_SlotRange.GetEnd());
    m_SourceRange.SetStart(other.m_SourceRange.GetStart());
    m_SourceRange.SetEnd(other.m_SourceRange.GetEnd());
    m_bSectionStart = other.m_bSectionStart;
    m_bUserSectionBreak = other.m_bUserSectionBreak;
    m_SectionNumber = other.m_SectionNumber;
}

void SKiruSlot::Init()
{
    m_BlockNum = -1;
    m_FirstTry = -1;
    m_bSectionStart = false;
    m_bUserSectionBreak = false;
    m_SectionNumber = 0;
}

bool SKiruSlot::Serialize(bool read, REVOBase* xml, DOMNode* node, uint32_t /*flags*/)
{
    if (!xml || !node)
        return read;
    if (read) {
        m_BlockNum = xml->GetAttributeString(kBlockNum, node).GetLongValue();
        m_FirstTry = m_BlockNum;
        ReadRange(xml, node, kSlotRange, m_SlotRange);
        ReadRange(xml, node, kSourceRange, m_SourceRange);
        return true;
    }
    DOMNode* slot = xml->CreateNode(kKiruSlot, node);
    if (!slot || !xml->CreateAttribute(kBlockNum, SString(m_BlockNum), slot))
        return false;
    return WriteRange(xml, slot, kSlotRange, m_SlotRange) && WriteRange(xml, slot, kSourceRange, m_SourceRange);
}
