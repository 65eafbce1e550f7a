// SMarkerInfo: a plain record of one marker (name, duration, start, type and
// sub-type), as importers and the music-search view pass markers around.
#pragma once

#include "SElementMarker.h"
#include "SString.h"
#include "STime.h"

class SMarkerInfo {
public:
    SMarkerInfo() = default;

    const SString& GetName() const { return m_Name; }
    void SetName(const SString& name) { m_Name = name; }
    const STime& GetDuration() const { return m_Duration; }
    void SetDuration(const STime& duration) { m_Duration = duration; }
    const STime& GetStart() const { return m_Start; }
    void SetStart(const STime& start) { m_Start = start; }
    SElementMarker::eMarkerType GetType() const { return m_Type; }
    void SetType(SElementMarker::eMarkerType type) { m_Type = type; }
    SElementMarker::eMarkerSubType GetSubType() const { return m_SubType; }
    void SetSubType(SElementMarker::eMarkerSubType subType) { m_SubType = subType; }

private:
    SString m_Name;
    STime m_Duration;
    STime m_Start;
    SElementMarker::eMarkerType m_Type = SElementMarker::kMarkerNone;
    SElementMarker::eMarkerSubType m_SubType = SElementMarker::kSubTypeNone;
};
