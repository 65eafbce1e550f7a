// SParamTrackBase: a track of timed points (parameters) instead of elements:
// the volume and pan curves of a track, the mix changes of a multi-layer cue.
//
// The points are kept ordered by their stored start; starts closer than
// 1e-5 s are one position, and a position holds at most one point. The track
// offers lookup by time with a qualifier (at, at or after, after, at or
// before, before), insertion, removal, sliding, lengths, selection, locking
// and its part of the project file ("SeqTrack" with a "locked" attribute and
// one "Param" child per point).
//
// Times: a "raw" time is a stored start. A track owned by an element keeps
// its starts relative to that element and limited to its length; a track
// without a parent element keeps them in track time. Points may not lie
// before 0.
//
// Change flags: points raise theirs (SParamBase) and pass them to the track,
// which passes them up as every track; a track owned by an element passes
// them, translated, to the element instead (and first drops the points that
// lie beyond the element's end after an addition). A removed point's flag is delivered at
// once, while the point still names the track.
//
// Ownership: the track holds its points by shared pointers and sets their
// track link. Interface thread only.
#pragma once

#include "SParamBase.h"
#include "SRangeTime.h"
#include "SSeqTrackBase.h"

#include <set>

class SParamTrackBase : public SSeqTrackBase {
public:
    // Lookup qualifiers of GetParam.
    enum eParamQualifier : uint32_t {
        kParamAt = 0,
        kParamAtOrAfter = 1,
        kParamAfter = 2,
        kParamAtOrBefore = 3,
        kParamBefore = 4
    };

    // Orders points (and times) by stored start.
    struct ParamLess {
        using is_transparent = void;
        bool operator()(const SParamPtr& a, const SParamPtr& b) const { return a->GetStart(true) < b->GetStart(true); }
        bool operator()(const SParamPtr& a, const STime& t) const { return a->GetStart(true) < t; }
        bool operator()(const STime& t, const SParamPtr& b) const { return t < b->GetStart(true); }
    };
    using ParamSet = std::set<SParamPtr, ParamLess>;

    explicit SParamTrackBase(uint32_t usage = kUsageParam);
    // Copies the base and a copy of every point (with changes suspended).
    SParamTrackBase(const SParamTrackBase& other);
    ~SParamTrackBase() override;

    void SetMessageID(SMessageId* id) override;
    void HandleChange() override;
    // When the track becomes locked every point is deselected.
    bool SetLocked(bool locked) override;
    // As the base; the points become copies of the source's points when it
    // is a parameter track.
    void CopyInternally(const SSeqTrackBase* source) override;
    // The stored start of the last point; 0 without points.
    STime GetLength() override;
    bool IsEmpty() override { return m_Params.empty(); }
    bool Serialize(bool read, REVOBase* xml, xercesc::DOMNode* node, SSoundFileTable* files, int32_t version,
                   bool keepDefaultNode = false) override;
    void SetParentProject(SProjectData* project) override;

    // False for an empty pointer or an occupied position; otherwise the point
    // joins this track (flag kParamAdded).
    virtual bool AddParam(const SParamPtr& param);
    // Adds a copy of the point (of the kind this track holds).
    virtual bool AddParam(const SParamBase& param) = 0;
    virtual bool CanMoveParam(const SParamPtr& /*param*/) { return true; }
    // Removes the point at the time, or adds one there.
    virtual bool ToggleParam(const STime& time, bool raw) = 0;
    // Moves the next point so that the point gets the length; see the source.
    virtual bool SetParamLength(const SParamPtr& param, const STime& length);
    virtual void AddDefaultParam() {}
    virtual bool PreRemoveParam(const SParamPtr& /*param*/) { return true; }
    virtual void PostRemoveParam() {}

    uint32_t GetNumParams() const { return static_cast<uint32_t>(m_Params.size()); }
    const ParamSet& GetParams() const { return m_Params; }
    // Empty when out of range.
    SParamPtr GetParam(uint32_t index) const;
    // The time is track time unless raw; empty when no point qualifies.
    SParamPtr GetParam(const STime& time, uint32_t qualifier, bool raw = false) const;
    // The first point after the point's start; empty when none.
    SParamPtr GetNextParam(const SParamPtr& param) const;
    SParamPtr GetNextParam(const SParamBase& param) const;

    // Removes every point at the point's start (flag kParamRemoved at once),
    // then PostRemoveParam; true when one was removed.
    bool DetachParam(const SParamPtr& param);
    // Moves the point to the time (limited); false when it may not move or
    // the new position is occupied.
    bool SlideParam(const SParamPtr& param, const STime& time, bool raw);
    bool SlideParam(const SParamBase& param, const STime& time, bool raw);
    // Removes every point, then AddDefaultParam.
    void ClearParams();
    // Removes the points whose start lies in [start, end) (track time unless
    // raw), each raising kParamRemoved at once; nothing is put back.
    void ClearParams(const SRangeTime& range, bool raw);

    // Selection; ranges include both ends and are track time unless raw.
    void SetParamsSelected(const SRangeTime& range, bool select, bool raw);
    void SetParamsSelectedToEnd(const STime& time, bool select, bool raw);
    void SetAllParamsSelected(bool select);
    void SetOnlyParamSelected(const SParamPtr& param);
    void GetSelectedParams(ParamSet& selected) const;
    uint32_t GetNumSelectedParams() const;
    bool HasSelectedParams() const { return GetNumSelectedParams() > 0; }

    // The element that owns the track (not owned); null for a track of its own.
    SElementBase* GetParentElement() const { return m_pParentElement; }
    void SetParentElement(SElementBase* element) { m_pParentElement = element; }
    bool HasParentElement() const { return m_pParentElement != nullptr; }

    // Where a point of this track starts, in track time: the parent
    // element's start, or 0 without one.
    STime GetParamOrigin() const;
    // The end of a last point (stored): the parent element's length, else
    // the project's end for a track of a project, else the largest
    // representable time.
    STime GetLastParamEnd() const;

protected:
    // Time to stored start (minus the parent element's start unless raw).
    STime GetTrackPos(const STime& time, bool raw) const;
    // Not before 0; with a parent element not beyond its length.
    STime AdjTimeToLimits(const STime& time) const;
    // Remove the points after the time / all; each raises kParamRemoved at
    // once.
    void ClearParamsAfter(const STime& time, bool raw);
    void ClearAllParams();
    // Takes the point out (kParamRemoved at once) without PostRemoveParam;
    // false when it is not on the track.
    bool RemoveParam(const SParamPtr& param);
    // A new, empty point of the kind this track stores, for reading; empty
    // when none can be made for this track.
    virtual SParamPtr NewParamForReading() = 0;

private:
    // Removes the points in [first, last), each announcing its removal.
    void RemoveParams(ParamSet::iterator first, ParamSet::iterator last);

    ParamSet m_Params;
    SElementBase* m_pParentElement = nullptr;
};
