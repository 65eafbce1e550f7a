/*
 * Builds, edits and takes in a fixed-size record that travels as raw bytes. Texts set locally pass
 * through one bounded copy, while bytes from a peer are taken whole and then have the last unit of
 * each text zeroed. Both ways leave every text terminated inside its field.
 */
#include "SPipeMessage.h"

#include <cstring>
#include <type_traits>

static_assert(std::is_trivially_copyable_v<SPipeMessage> && std::is_standard_layout_v<SPipeMessage::Record>);

const char16_t PipeText::kBadStringIndex[] = u"Error! String type not handled in GetMessageString() switch";

void PipeText::Copy(char16_t* field, size_t fieldUnits, const char16_t* text)
{
    if (text == nullptr || fieldUnits == 0)
        return;
    size_t length = 0;
    // One unit is held back for the terminator: a 300-unit text for a 260-unit field stops at 259.
    while (length + 1 < fieldUnits && text[length] != 0)
        ++length;
    // The text may lie inside the field itself (a record's own text set again).
    std::memmove(field, text, length * sizeof(char16_t));
    // At least one unit is left to zero here, which terminates the text and wipes what a longer
    // earlier text left behind.
    std::memset(field + length, 0, (fieldUnits - length) * sizeof(char16_t));
}

SPipeMessage::SPipeMessage() : SPipeMessage(0, eMsgNone, u"Default", u"Default", u"Default") {}

SPipeMessage::SPipeMessage(long version, eMsgType type, const char16_t* s0, const char16_t* s1, const char16_t* s2)
{
    // Host, numbers, legacy bytes and texts given as null keep these zeros.
    std::memset(&m_Record, 0, sizeof m_Record);
    m_Record.type = type;
    m_Record.version = int32_t(version);
    m_Record.size = int32_t(kSize);
    PipeText::Copy(m_Record.string0, PipeText::kFieldUnits, s0);
    PipeText::Copy(m_Record.string1, PipeText::kFieldUnits, s1);
    PipeText::Copy(m_Record.string2, PipeText::kFieldUnits, s2);
}

const char16_t* SPipeMessage::GetMessageString(eMsgStr index) const
{
    switch (index) {
    case eMsgStr0:
        return m_Record.string0;
    case eMsgStr1:
        return m_Record.string1;
    case eMsgStr2:
        return m_Record.string2;
    }
    return PipeText::kBadStringIndex;
}

void SPipeMessage::SetMessageString(eMsgStr index, const char16_t* text)
{
    char16_t* field = index == eMsgStr0 ? m_Record.string0 : index == eMsgStr1 ? m_Record.string1 : m_Record.string2;
    PipeText::Copy(field, PipeText::kFieldUnits, text);
}

bool SPipeMessage::SetLegacyData(const uint8_t* bytes)
{
    if (bytes == nullptr)
        return false;
    // No size is passed, so the caller must supply 256 readable bytes.
    std::memcpy(m_Record.legacy, bytes, kLegacySize);
    return true;
}

bool SPipeMessage::ReadReceived(const void* bytes, size_t size, SPipeMessage& out)
{
    if (bytes == nullptr || size != kSize)
        return false;
    std::memcpy(&out.m_Record, bytes, kSize);
    out.TerminateTexts();
    return true;
}

void SPipeMessage::TerminateTexts()
{
    // A text filling all 260 units loses its last one; a shorter, terminated text reads the same
    // as before.
    m_Record.string0[PipeText::kFieldUnits - 1] = 0;
    m_Record.string1[PipeText::kFieldUnits - 1] = 0;
    m_Record.string2[PipeText::kFieldUnits - 1] = 0;
}
