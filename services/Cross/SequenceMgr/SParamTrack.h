// SParamTrack: a track of numeric points (SParam) with a value range, a
// default value and linear interpolation between points: the volume and pan
// curves of the project's tracks.
//
// The usage decides the range and default: volume 0 ... 2 (default 1), pan
// -1 ... 1 (default 0), anything else 0 ... 0. The track always keeps a point
// at 0: it is made with one, that point cannot be slid, and removing it puts a
// default point back.
//
// Values: 1.0 is unity gain for volume; pan -1 is left, 1 right. Interface
// thread only.
#pragma once

#include "SParam.h"
#include "SParamTrackBase.h"
#include "SRangeFloat.h"

class SParamTrack : public SParamTrackBase {
public:
    // Usage Param, limits 0 ... 0, default 0; one point at 0.
    SParamTrack();
    explicit SParamTrack(uint32_t usage);
    // Limits and default are taken again from the copied usage.
    SParamTrack(const SParamTrack& other);

    void SetUsage(uint32_t usage) override;
    boost::shared_ptr<SSeqTrackBase> MakeCopy() override;
    using SParamTrackBase::AddParam;
    // Adds a copy of a numeric point; false for another kind of point.
    bool AddParam(const SParamBase& param) override;
    // False for the point at 0.
    bool CanMoveParam(const SParamPtr& param) override;
    // Removes the point at the time, or adds one there with the value of the
    // point before it and makes it the only selected point. True.
    bool ToggleParam(const STime& time, bool raw) override;
    void AddDefaultParam() override;
    void PostRemoveParam() override;

    float GetParamDefault() const { return m_Default; }
    const SRangeFloat& GetParamLimits() const { return m_Limits; }
    float GetParamLimitMin() const { return m_Limits.GetStart(); }
    float GetParamLimitMax() const { return m_Limits.GetEnd(); }
    bool IsParamLimitsValid() const { return m_Limits.GetEnd() > m_Limits.GetStart(); }

    // Clamps the value into the limits.
    void CheckParamValue(float& value) const;
    // Clamps, sets the point's value when it differs, returns the value set.
    float ChangeParamValue(const SParamPtr& param, float value);

    // A point at the time (not limited) with the value (not clamped).
    bool AddParam(const STime& time, float value, bool raw);
    // The same at the limited time; empty when not added.
    SParamPtr CreateParam(const STime& time, float value, bool raw);
    // The interpolated value at the time; the default without a point at or
    // before it.
    float GetParamValue(const STime& time, bool raw) const;

    // Checks lookups and values of a small volume track; true when all hold.
    static bool Tester();

protected:
    SParamPtr NewParamForReading() override;

private:
    SRangeFloat m_Limits;
    float m_Default = 0.0f;
};
