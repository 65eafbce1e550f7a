#include "SParamTrackBase.h"

#include "REVOBase.h"
#include "SElementBase.h"
#include "SProjectData.h"

#include <iterator>
#include <limits>
#include <optional>
#include <vector>

namespace {
const STime kTrackLargestTime(std::numeric_limits<double>::max());
} // namespace

SParamTrackBase::SParamTrackBase(uint32_t usage) : SSeqTrackBase(usage) {}

SParamTrackBase::SParamTrackBase(const SParamTrackBase& other)
    : SSeqTrackBase(other), m_pParentElement(other.m_pParentElement)
{
    SChangesSuspender suspended;
    for (const SParamPtr& param : other.m_Params) {
        SParamPtr copy = param->MakeCopy();
        if (!copy)
            continue;
        copy->SetParentTrack(this);
        m_Params.insert(copy);
    }
}

SParamTrackBase::~SParamTrackBase()
{
    // Points held elsewhere must not name a track that is gone.
    for (const SParamPtr& param : m_Params)
        param->SetParentTrack(nullptr);
}

void SParamTrackBase::SetMessageID(SMessageId* id)
{
    SSeqTrackBase::SetMessageID(id);
    for (const SParamPtr& param : m_Params)
        param->SetMessageID(GetMessageID());
}

void SParamTrackBase::SetParentProject(SProjectData* project)
{
    SSeqTrackBase::SetParentProject(project);
    for (const SParamPtr& param : m_Params)
        param->SetMessageID(GetMessageID());
}

void SParamTrackBase::HandleChange()
{
    if (m_pParentElement == nullptr) {
        SSeqTrackBase::HandleChange();
        return;
    }
    const uint32_t flags = GetChangedFlags().GetFlags();
    if ((flags & SParamBase::kParamAdded) != 0)
        ClearParamsAfter(m_pParentElement->GetLength(), true);
    // The element learns of the track's changes as a parent track would.
    m_pParentElement->Changed(TranslateChangeFlags(flags), true);
}

bool SParamTrackBase::SetLocked(bool locked)
{
    const bool changed = SSeqTrackBase::SetLocked(locked);
    if (changed && locked)
        SetAllParamsSelected(false);
    return changed;
}

void SParamTrackBase::CopyInternally(const SSeqTrackBase* source)
{
    SSeqTrackBase::CopyInternally(source);
    const auto* other = dynamic_cast<const SParamTrackBase*>(source);
    if (other == nullptr || other == this)
        return;
    ClearAllParams();
    for (const SParamPtr& param : other->m_Params)
        AddParam(*param);
}

STime SParamTrackBase::GetLength()
{
    return m_Params.empty() ? STime() : (*m_Params.rbegin())->GetStart(true);
}

bool SParamTrackBase::AddParam(const SParamPtr& param)
{
    if (!param || m_Params.count(param->GetStart(true)) != 0)
        return false;
    param->SetParentTrack(this);
    m_Params.insert(param);
    param->Changed(SParamBase::kParamAdded);
    return true;
}

SParamPtr SParamTrackBase::GetParam(uint32_t index) const
{
    if (index >= m_Params.size())
        return SParamPtr();
    return *std::next(m_Params.begin(), index);
}

SParamPtr SParamTrackBase::GetParam(const STime& time, uint32_t qualifier, bool raw) const
{
    const STime t = GetTrackPos(time, raw);
    switch (qualifier) {
    case kParamAt: {
        auto it = m_Params.find(t);
        return it != m_Params.end() ? *it : SParamPtr();
    }
    case kParamAtOrAfter: {
        auto it = m_Params.lower_bound(t);
        return it != m_Params.end() ? *it : SParamPtr();
    }
    case kParamAfter: {
        auto it = m_Params.upper_bound(t);
        return it != m_Params.end() ? *it : SParamPtr();
    }
    case kParamAtOrBefore: {
        auto it = m_Params.upper_bound(t);
        return it != m_Params.begin() ? *std::prev(it) : SParamPtr();
    }
    case kParamBefore: {
        auto it = m_Params.lower_bound(t);
        return it != m_Params.begin() ? *std::prev(it) : SParamPtr();
    }
    default:
        return SParamPtr();
    }
}

SParamPtr SParamTrackBase::GetNextParam(const SParamPtr& param) const
{
    return param ? GetNextParam(*param) : SParamPtr();
}

SParamPtr SParamTrackBase::GetNextParam(const SParamBase& param) const
{
    auto it = m_Params.upper_bound(param.GetStart(true));
    return it != m_Params.end() ? *it : SParamPtr();
}

bool SParamTrackBase::DetachParam(const SParamPtr& param)
{
    if (!param || !PreRemoveParam(param))
        return false;
    const bool removed = RemoveParam(param);
    PostRemoveParam();
    return removed;
}

bool SParamTrackBase::RemoveParam(const SParamPtr& param)
{
    param->Changed(SParamBase::kParamRemoved, false);
    const auto [first, last] = m_Params.equal_range(param->GetStart(true));
    const bool removed = first != last;
    m_Params.erase(first, last);
    return removed;
}

bool SParamTrackBase::SlideParam(const SParamPtr& param, const STime& time, bool raw)
{
    if (!param || !CanMoveParam(param) || !PreRemoveParam(param))
        return false;
    const STime oldStart = param->GetStart(true);
    DetachParam(param);
    param->SetStart(AdjTimeToLimits(GetTrackPos(time, raw)), true);
    if (AddParam(param))
        return true;
    // The new position is taken: the point goes back where it was rather
    // than being lost.
    param->SetStart(oldStart, true);
    AddParam(param);
    return false;
}

bool SParamTrackBase::SlideParam(const SParamBase& param, const STime& time, bool raw)
{
    return SlideParam(GetParam(param.GetStart(true), kParamAt, true), time, raw);
}

bool SParamTrackBase::SetParamLength(const SParamPtr& param, const STime& length)
{
    if (!param || m_Params.size() < 2 || length <= STime())
        return false;
    const STime start = param->GetStart(true);
    const STime newEnd = AdjTimeToLimits(start + length);
    const STime currentEnd = param->GetEnd(true);
    if (newEnd == currentEnd)
        return false;
    // Shorter: the next point moves back to the new end. Longer: the last
    // point at or before the new end moves to it and those between go.
    SParamPtr target =
        newEnd < currentEnd ? GetParam(newEnd, kParamAfter, true) : GetParam(newEnd, kParamAtOrBefore, true);
    if (!target || target == *m_Params.begin() || target->GetStart(true) == start)
        return false;
    SlideParam(target, newEnd, true);
    const STime end = param->GetEnd(true);
    if (newEnd > end)
        ClearParams(SRangeTime(end, newEnd), true);
    return true;
}

void SParamTrackBase::ClearParams()
{
    ClearAllParams();
    AddDefaultParam();
}

void SParamTrackBase::SetParamsSelected(const SRangeTime& range, bool select, bool raw)
{
    auto first = m_Params.lower_bound(GetTrackPos(range.GetStart(), raw));
    auto last = m_Params.upper_bound(GetTrackPos(range.GetEnd(), raw));
    for (auto it = first; it != m_Params.end() && it != last; ++it)
        (*it)->SetSelected(select);
}

void SParamTrackBase::SetParamsSelectedToEnd(const STime& time, bool select, bool raw)
{
    for (auto it = m_Params.lower_bound(GetTrackPos(time, raw)); it != m_Params.end(); ++it)
        (*it)->SetSelected(select);
}

void SParamTrackBase::SetAllParamsSelected(bool select)
{
    for (const SParamPtr& param : m_Params)
        param->SetSelected(select);
}

void SParamTrackBase::SetOnlyParamSelected(const SParamPtr& param)
{
    for (const SParamPtr& each : m_Params)
        each->SetSelected(each == param);
}

void SParamTrackBase::GetSelectedParams(ParamSet& selected) const
{
    selected.clear();
    for (const SParamPtr& param : m_Params) {
        if (param->IsSelected())
            selected.insert(param);
    }
}

uint32_t SParamTrackBase::GetNumSelectedParams() const
{
    uint32_t count = 0;
    for (const SParamPtr& param : m_Params)
        count += param->IsSelected() ? 1 : 0;
    return count;
}

STime SParamTrackBase::GetParamOrigin() const
{
    return m_pParentElement != nullptr ? m_pParentElement->GetStart() : STime();
}

STime SParamTrackBase::GetLastParamEnd() const
{
    if (m_pParentElement != nullptr)
        return m_pParentElement->GetLength();
    if (const SProjectData* project = GetParentProject())
        return project->GetProjectEnd();
    return kTrackLargestTime;
}

STime SParamTrackBase::GetTrackPos(const STime& time, bool raw) const
{
    return raw ? time : time - GetParamOrigin();
}

STime SParamTrackBase::AdjTimeToLimits(const STime& time) const
{
    STime limited = time;
    if (limited.GetDoubleValue() < 0.0)
        limited = STime();
    // Only an element bounds a track; a project's end moves as it grows.
    if (m_pParentElement != nullptr && limited > m_pParentElement->GetLength())
        limited = m_pParentElement->GetLength();
    return limited;
}

void SParamTrackBase::RemoveParams(ParamSet::iterator first, ParamSet::iterator last)
{
    const std::vector<SParamPtr> removed(first, last);
    m_Params.erase(first, last);
    for (const SParamPtr& param : removed)
        param->Changed(SParamBase::kParamRemoved, false);
}

void SParamTrackBase::ClearParams(const SRangeTime& range, bool raw)
{
    const STime start = GetTrackPos(range.GetStart(), raw);
    const STime end = GetTrackPos(range.GetEnd(), raw);
    if (end > start)
        RemoveParams(m_Params.lower_bound(start), m_Params.lower_bound(end));
}

void SParamTrackBase::ClearParamsAfter(const STime& time, bool raw)
{
    RemoveParams(m_Params.upper_bound(GetTrackPos(time, raw)), m_Params.end());
}

void SParamTrackBase::ClearAllParams()
{
    RemoveParams(m_Params.begin(), m_Params.end());
}

bool SParamTrackBase::Serialize(bool read, REVOBase* xml, xercesc::DOMNode* node, SSoundFileTable* files,
                                int32_t version, bool keepDefaultNode)
{
    if (xml == nullptr || node == nullptr)
        return false;
    std::optional<SStDefaultNode> onTrack;
    if (!keepDefaultNode)
        onTrack.emplace(xml, node);
    bool ok = SSeqTrackBase::Serialize(read, xml, node, files, version, true);
    if (ok && read) {
        SetLocked(xml->GetAttributeBool(SString(u"locked")));
        xml->Query(SString(u"Param"));
        std::vector<xercesc::DOMNode*> nodes;
        xml->GetQueryResults(nodes);
        if (!m_Params.empty())
            ClearAllParams();
        for (xercesc::DOMNode* paramNode : nodes) {
            SParamPtr param = NewParamForReading();
            if (!param) {
                ok = false;
                break;
            }
            // A point before the track's start is outside its limits: left out.
            if (param->Serialize(true, xml, paramNode, files, version) && param->GetStart(true).GetDoubleValue() >= 0.0)
                AddParam(*param);
        }
        // A file without a point at 0 still gives a track that keeps one.
        if (ok)
            PostRemoveParam();
    } else if (ok) {
        xercesc::DOMNode* trackNode = xml->GetDefaultNode();
        ok = xml->SetAttributeBool(SString(u"locked"), IsLocked());
        for (auto it = m_Params.begin(); ok && it != m_Params.end(); ++it) {
            xercesc::DOMNode* paramNode = xml->CreateNode(SString(u"Param"), trackNode);
            ok = paramNode != nullptr && (*it)->Serialize(false, xml, paramNode, files, version);
        }
    }
    return ok;
}
