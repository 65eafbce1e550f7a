/*
 * Builds, edits and takes in fixed-size records that travel as raw bytes. Constructors zero the
 * whole record before filling it, and the setters cut each text to its field. Reading is
 * defensive: the marker count passes through one clamp, so GetMarker and AddMarker index inside
 * the array. ReadReceived repairs a peer's bytes once, after which texts can be used as terminated
 * strings.
 */
#include "SPipeMessageTwo.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

// ReadReceived fills the record with memcpy and GetBytes hands out its memory, so no member may
// need a constructor, a pointer or a virtual table.
static_assert(std::is_trivially_copyable_v<SPipeMessageTwo> && std::is_standard_layout_v<SPipeMessageTwo::Record>);

SPipeMessageTwo::SPipeMessageTwo() : SPipeMessageTwo(0, eMsgNone, u"Default", u"Default") {}

SPipeMessageTwo::SPipeMessageTwo(long version, eMsgType type, const char16_t* s0, const char16_t* s1)
{
    // Zeroes reserved, the text tails and the unused markers too, so no stray memory goes out with
    // the bytes.
    std::memset(&m_Record, 0, sizeof m_Record);
    m_Record.type = type;
    m_Record.version = int32_t(version);
    m_Record.size = int32_t(kSize);
    PipeText::Copy(m_Record.string0, PipeText::kFieldUnits, s0);
    PipeText::Copy(m_Record.string1, PipeText::kFieldUnits, s1);
}

const char16_t* SPipeMessageTwo::GetMessageString(eMsgStr index) const
{
    if (index == eMsgStr0)
        return m_Record.string0;
    if (index == eMsgStr1)
        return m_Record.string1;
    return PipeText::kBadStringIndex;
}

void SPipeMessageTwo::SetMessageString(eMsgStr index, const char16_t* text)
{
    if (index == eMsgStr0)
        PipeText::Copy(m_Record.string0, PipeText::kFieldUnits, text);
    else if (index == eMsgStr1)
        PipeText::Copy(m_Record.string1, PipeText::kFieldUnits, text);
}

int32_t SPipeMessageTwo::GetMarkerCount() const
{
    return std::clamp(m_Record.markerCount, int32_t(0), kMaxMarkers);
}

const char16_t* SPipeMessageTwo::GetMarker(int32_t index, double& time) const
{
    if (index < 0 || index >= GetMarkerCount()) {
        time = 0;
        return nullptr;
    }
    time = m_Record.markers[index].time;
    return m_Record.markers[index].name;
}

bool SPipeMessageTwo::AddMarker(double time, const char16_t* name)
{
    const int32_t count = GetMarkerCount();
    if (count >= kMaxMarkers)
        return false;
    Marker& marker = m_Record.markers[count];
    marker.time = time;
    // After ReadReceived the slot may still hold a peer's bytes beyond the count, so the old name
    // is wiped first.
    std::memset(marker.name, 0, sizeof marker.name);
    PipeText::Copy(marker.name, kMarkerNameUnits, name);
    m_Record.markerCount = count + 1;
    return true;
}

void SPipeMessageTwo::ClearMarkers()
{
    std::memset(m_Record.markers, 0, sizeof m_Record.markers);
    m_Record.markerCount = 0;
}

bool SPipeMessageTwo::ReadReceived(const void* bytes, size_t size, SPipeMessageTwo& out)
{
    if (bytes == nullptr || size != kSize)
        return false;
    Record& record = out.m_Record;
    std::memcpy(&record, bytes, kSize);
    // A field has 260 units, so only a text that fills all of them loses its last one; a
    // terminated text of 259 is unchanged.
    record.string0[PipeText::kFieldUnits - 1] = 0;
    record.string1[PipeText::kFieldUnits - 1] = 0;
    record.markerCount = std::clamp(record.markerCount, int32_t(0), kMaxMarkers);
    for (Marker& marker : record.markers)
        marker.name[kMarkerNameUnits - 1] = 0;
    return true;
}
