// SParamBase: one timed point of a parameter track (a volume or pan point, a
// mix change point).
//
// A point has a start, a selection state and a link to the track that holds
// it. Its start is stored relative to the track's parent element when the
// track has one, otherwise in track time; GetStart (raw false) always gives
// track time. A point's length runs to the next point of its track; the last
// point runs to the parent element's end, or without one to the largest
// representable time.
//
// Changes are recorded as change flags (SChanges) and passed on to the track:
// kParamRemoved, kParamAdded, kParamChanged (moved or value), kParamSelection.
// Moving a point, changing its value or its selection also caches its range
// in the track.
//
// Ownership: points are held by shared pointers in their track's ordered set;
// the track link is a plain pointer that the track sets when it takes the
// point. Interface thread only.
#pragma once

#include "SChanges.h"
#include "SSeqTrackBase.h"
#include "STime.h"

#include <boost/shared_ptr.hpp>
#include <xercesc/dom/DOMNode.hpp>

#include <cstdint>

class REVOBase;
class SParamTrackBase;

class SParamBase : public SChanges {
public:
    // Change flags of a point.
    enum : uint32_t { kParamRemoved = 128, kParamAdded = 256, kParamChanged = 512, kParamSelection = 1024 };

    explicit SParamBase(const STime& start = STime());
    // Copies start, selection and track link; changes start clean.
    SParamBase(const SParamBase& other);
    SParamBase& operator=(const SParamBase&) = delete;
    ~SParamBase() override = default;

    void HandleChange() override;

    virtual boost::shared_ptr<SParamBase> MakeCopy() const = 0;
    // Writes the point's values under paramNode (a "Param" element, which is
    // the accessor's default node while this runs) or reads them from it;
    // false when a value read is not a finite number.
    virtual bool Serialize(bool read, REVOBase* xml, xercesc::DOMNode* paramNode, SSoundFileTable* files,
                           int32_t version);

    // Track time unless raw (or without a parent element): then the stored start.
    STime GetStart(bool raw = false) const;
    // The next point's start; for the last point the parent element's end
    // (stored: its length) or the largest representable time.
    STime GetEnd(bool raw = false) const;
    STime GetLength() const;
    // Track time unless raw; a change moves the point (flag kParamChanged).
    void SetStart(const STime& start, bool raw = false);
    STime ParamTime2TrackTime(const STime& time) const;
    STime TrackTime2ParamTime(const STime& time) const;

    bool IsSelected() const { return m_bSelected; }
    // Selecting a point of a locked track does nothing.
    void SetSelected(bool selected);

    SParamTrackBase* GetParentTrack() const { return m_pParentTrack; }
    // Stores the track and takes its message id.
    void SetParentTrack(SParamTrackBase* track);

    // Compare stored starts (within the 1e-5 s of STime).
    bool operator==(const SParamBase& other) const { return m_Start == other.m_Start; }
    bool operator<(const SParamBase& other) const { return m_Start < other.m_Start; }
    bool operator>(const SParamBase& other) const { return m_Start > other.m_Start; }
    bool operator==(const STime& time) const { return m_Start == time; }
    bool operator<(const STime& time) const { return m_Start < time; }
    bool operator>(const STime& time) const { return m_Start > time; }

protected:
    // The point's range in track time, cached in its track as changed.
    void CacheRangeInTrack();

private:
    SParamTrackBase* m_pParentTrack = nullptr;
    STime m_Start;
    bool m_bSelected = false;
};

using SParamPtr = boost::shared_ptr<SParamBase>;
