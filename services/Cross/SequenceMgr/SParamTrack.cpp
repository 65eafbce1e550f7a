#include "SParamTrack.h"

#include "SLog.h"

#include <algorithm>

SParamTrack::SParamTrack() : SParamTrack(kUsageParam) {}

SParamTrack::SParamTrack(uint32_t usage) : SParamTrackBase(usage)
{
    SetClass(kParamTrack);
    SetUsage(usage);
    SChangesSuspender suspended;
    AddDefaultParam();
}

SParamTrack::SParamTrack(const SParamTrack& other) : SParamTrackBase(other)
{
    SetClass(kParamTrack);
    SetUsage(other.GetUsage());
}

void SParamTrack::SetUsage(uint32_t usage)
{
    SParamTrackBase::SetUsage(usage);
    if ((usage & kUsageVolumeTrack) == kUsageVolumeTrack) {
        m_Limits = SRangeFloat(0.0f, 2.0f);
        m_Default = 1.0f;
    } else if ((usage & kUsagePanTrack) == kUsagePanTrack) {
        m_Limits = SRangeFloat(-1.0f, 1.0f);
        m_Default = 0.0f;
    } else {
        m_Limits = SRangeFloat(0.0f, 0.0f);
        m_Default = 0.0f;
    }
}

boost::shared_ptr<SSeqTrackBase> SParamTrack::MakeCopy()
{
    return boost::shared_ptr<SSeqTrackBase>(new SParamTrack(*this));
}

bool SParamTrack::AddParam(const SParamBase& param)
{
    const auto* numeric = dynamic_cast<const SParam*>(&param);
    if (numeric == nullptr)
        return false;
    return SParamTrackBase::AddParam(numeric->MakeCopy());
}

bool SParamTrack::CanMoveParam(const SParamPtr& param)
{
    return param && param->GetStart(true) != STime();
}

bool SParamTrack::ToggleParam(const STime& time, bool raw)
{
    const STime t = AdjTimeToLimits(GetTrackPos(time, raw));
    if (SParamPtr existing = GetParam(t, kParamAt, true)) {
        DetachParam(existing);
        return true;
    }
    const SParamPtr before = GetParam(t, kParamBefore, true);
    const float value = before ? static_cast<const SParam&>(*before).GetValue() : m_Default;
    SParamPtr added(new SParam(t, value));
    if (SParamTrackBase::AddParam(added))
        SetOnlyParamSelected(added);
    return true;
}

void SParamTrack::AddDefaultParam()
{
    SParamTrackBase::AddParam(SParamPtr(new SParam(STime(), m_Default)));
}

void SParamTrack::PostRemoveParam()
{
    const SParamPtr first = GetParam(0);
    if (!first || first->GetStart(true) != STime())
        AddDefaultParam();
}

void SParamTrack::CheckParamValue(float& value) const
{
    value = std::clamp(value, m_Limits.GetStart(), std::max(m_Limits.GetStart(), m_Limits.GetEnd()));
}

float SParamTrack::ChangeParamValue(const SParamPtr& param, float value)
{
    CheckParamValue(value);
    if (auto* numeric = dynamic_cast<SParam*>(param.get()))
        numeric->SetValue(value);
    return value;
}

bool SParamTrack::AddParam(const STime& time, float value, bool raw)
{
    return SParamTrackBase::AddParam(SParamPtr(new SParam(GetTrackPos(time, raw), value)));
}

SParamPtr SParamTrack::CreateParam(const STime& time, float value, bool raw)
{
    SParamPtr param(new SParam(AdjTimeToLimits(GetTrackPos(time, raw)), value));
    return SParamTrackBase::AddParam(param) ? param : SParamPtr();
}

float SParamTrack::GetParamValue(const STime& time, bool raw) const
{
    const STime t = GetTrackPos(time, raw);
    const SParamPtr point = GetParam(t, kParamAtOrBefore, true);
    if (!point)
        return m_Default;
    const auto& p = static_cast<const SParam&>(*point);
    const SParamPtr nextPoint = GetNextParam(point);
    if (p.GetStart(true) == t || !nextPoint)
        return p.GetValue();
    const auto& n = static_cast<const SParam&>(*nextPoint);
    const double span = (n.GetStart(true) - p.GetStart(true)).GetDoubleValue();
    if (span == 0.0)
        return p.GetValue() + (n.GetValue() - p.GetValue()) * 0.5f;
    const auto ratio = static_cast<float>((t - p.GetStart(true)).GetDoubleValue() / span);
    return p.GetValue() + ratio * (n.GetValue() - p.GetValue());
}

SParamPtr SParamTrack::NewParamForReading()
{
    return SParamPtr(new SParam());
}

bool SParamTrack::Tester()
{
    SParamTrack track(kUsageVolumeTrack);
    bool ok = !track.AddParam(STime(0.0), 1.0f, false);
    ok = track.AddParam(STime(1.0), 0.0f, false) && ok;
    ok = track.AddParam(STime(3.0), 2.0f, false) && ok;

    // time, qualifier, value of the point found (-1: none).
    struct Lookup {
        double time;
        uint32_t qualifier;
        float value;
    };
    static const Lookup kLookups[] = {
        {0.0, 0, 1.0f},  {1.0, 0, 0.0f},  {3.0, 0, 2.0f},   {1.5, 0, -1.0f},      {0.000001, 0, 1.0f},
        {0.0, 1, 1.0f},  {3.0, 1, 2.0f},  {0.9, 1, 0.0f},   {1.1, 1, 2.0f},       {3.000001, 1, 2.0f},
        {3.1, 1, -1.0f}, {0.0, 3, 1.0f},  {1.0, 3, 0.0f},   {-0.000001, 3, 1.0f}, {-0.1, 3, -1.0f},
        {5.0, 3, 2.0f},  {2.9, 3, 0.0f},  {-1.0, 2, 1.0f},  {0.0, 2, 0.0f},       {1.5, 2, 2.0f},
        {4.0, 2, -1.0f}, {3.0, 2, -1.0f}, {-1.0, 4, -1.0f}, {0.0, 4, -1.0f},      {1.5, 4, 0.0f},
        {4.0, 4, 2.0f},  {3.0, 4, 0.0f},
    };
    for (const Lookup& row : kLookups) {
        const SParamPtr found = track.GetParam(STime(row.time), row.qualifier, false);
        const float value = found ? static_cast<const SParam&>(*found).GetValue() : -1.0f;
        if (value != row.value) {
            SLog::Get()->Log(SString::Formatted(u"param track lookup %f / %d gave %f", row.time,
                                                static_cast<int32_t>(row.qualifier), static_cast<double>(value)),
                             kLogTestResult);
            ok = false;
        }
    }
    static const std::pair<double, float> kValues[] = {{-1.0, 1.0f}, {0.0, 1.0f}, {0.000001, 1.0f}, {6.0, 2.0f},
                                                       {2.0, 1.0f},  {2.5, 1.5f}, {0.25, 0.75f}};
    for (const auto& [time, expected] : kValues) {
        const float value = track.GetParamValue(STime(time), false);
        if (value != expected) {
            SLog::Get()->Log(SString::Formatted(u"param track value at %f gave %f", time, static_cast<double>(value)),
                             kLogTestResult);
            ok = false;
        }
    }
    return ok;
}
