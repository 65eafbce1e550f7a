// The command controller's element edits, selection queries and transport.
// Each command tests its arguments, finds the element's track or the
// project's selection, and leaves the work to the track, the element or the
// sound controller.
#include "SCommandController.h"

#include "SElementGroup.h"
#include "SMessageDialogBase.h"
#include "SMixParam.h"
#include "SMixTrack.h"
#include "SProjectData.h"
#include "SSeqElementVantrel.h"
#include "SSoundController.h"
#include "SSoundFile.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace {

constexpr uint32_t kFlagBeginning = SVantrelArrangement::kFlagBeginning;
constexpr uint32_t kFlagEnding = SVantrelArrangement::kFlagEnding;
constexpr uint32_t kFlagLoopable = SVantrelArrangement::kFlagLoopable;
constexpr uint32_t kGroupOrAudio = SSeqTrackBase::kUsageGroup | SSeqTrackBase::kUsageAudio;

bool IsLayerTrack(const SSeqTrackBase* track)
{
    const auto* edit = dynamic_cast<const SSeqTrackEdit*>(track);
    return edit != nullptr && edit->IsLayerTrack();
}

// The shared pointer under which the mix track holds the point; empty when
// the point is not its own.
SParamPtr FindOwnPoint(const SMixTrack& track, const SMixParam& point)
{
    for (const SParamPtr& param : track.GetParams())
        if (param.get() == &point)
            return param;
    return SParamPtr();
}

} // namespace

// ---- Element edges and lengths ---------------------------------------------------------

bool SCommandController::ElementExtendLeft(const SElementPtr& element, const STime& delta)
{
    if (!element || element->GetTrack() == nullptr)
        return false;
    return element->GetTrack()->ElementExtendLeft(element, delta);
}

bool SCommandController::ElementExtendRight(const SElementPtr& element, const STime& delta)
{
    if (!element || element->GetTrack() == nullptr)
        return false;
    return element->GetTrack()->ElementExtendRight(element, delta);
}

bool SCommandController::SetElementLength(const SElementPtr& element, const STime& length)
{
    if (!element || !(length > STime(0.0)))
        return false;
    const SSoundFile* file = element->GetSourceFile();
    if (file != nullptr && file->IsUsageFlagSet(SSoundFileFlags::kCuePreview))
        return false;
    StopPlaying();
    // The track's answer: a move it refuses (an element at its shortest, the
    // length it already has) changed nothing and is no success.
    SSeqTrackEdit* track = element->GetTrack();
    return track != nullptr && track->ElementExtendRight(element, length - element->GetLength());
}

void SCommandController::MoveElement(const SElementPtr& element, const STime& newStart)
{
    if (!element || element->GetTrack() == nullptr)
        return;
    element->GetTrack()->SlideElement(element, newStart - element->GetStart());
}

// ---- Sliding the selection --------------------------------------------------------------

bool SCommandController::SlideElements(SSeqTrackBase* track, const STime& delta)
{
    auto* sequence = dynamic_cast<SSeqTrack*>(track);
    if (delta == STime(0.0) || sequence == nullptr)
        return false;
    SElementVector selected;
    sequence->GetElements(selected, SElementBase::kAudioElements, SElementBase::kSelectedElement);
    return sequence->SlideElementGroup(selected, delta);
}

bool SCommandController::SlideSelectedElements(const STime& delta)
{
    if (delta == STime(0.0) || m_pProject == nullptr)
        return false;
    // A copy: the slides make the project's selection summary stale.
    const std::vector<SSeqTrackBase*> tracks = m_pProject->GetSelectionTracks();
    std::vector<std::pair<SSeqTrackEdit*, SElementVector>> selections;
    double earliest = delta.GetDoubleValue() < 0.0 ? std::numeric_limits<double>::max() : 0.0;
    for (SSeqTrackBase* track : tracks) {
        auto* edit = dynamic_cast<SSeqTrackEdit*>(track);
        if (edit == nullptr)
            continue;
        SElementVector selected;
        edit->GetElements(selected, SElementBase::kAudioElements, SElementBase::kSelectedElement);
        for (const SElementPtr& element : selected)
            earliest = std::min(earliest, element->GetStart().GetDoubleValue());
        selections.emplace_back(edit, std::move(selected));
    }
    // The selection moves as one: a slide to the left stops for every track
    // when its earliest element reaches time 0.
    const STime slide = earliest + delta.GetDoubleValue() < 0.0 ? STime(-earliest) : delta;
    if (slide.GetDoubleValue() == 0.0)
        return false;
    bool slid = false;
    for (const auto& [edit, selected] : selections)
        if (edit->SlideElementGroup(selected, slide))
            slid = true;
    return slid;
}

// ---- Beginning, ending and loopable ----------------------------------------------------
//
// A loopable element always starts with a beginning block and never stops
// with an ending block; each setter restores that after its own change.

bool SCommandController::SetBeginningOnElement(SElementBase* element, bool on)
{
    if (element == nullptr || !element->SetFlag(kFlagBeginning, on))
        return false;
    if (!on)
        element->SetFlag(kFlagLoopable, false);
    return true;
}

bool SCommandController::SetEndingOnElement(SElementBase* element, bool on)
{
    if (element == nullptr || !element->SetFlag(kFlagEnding, on))
        return false;
    if (on)
        element->SetFlag(kFlagLoopable, false);
    return true;
}

bool SCommandController::SetLoopableOnElement(SElementBase* element, bool on)
{
    if (element == nullptr || !element->SetFlag(kFlagLoopable, on))
        return false;
    if (on) {
        element->SetFlag(kFlagBeginning, true);
        element->SetFlag(kFlagEnding, false);
    }
    return true;
}

// ---- Versions and sections of a vantrel element -----------------------------------------

bool SCommandController::SetVariationOnElement(SSeqElementVantrel& element, int32_t index)
{
    SSeqTrackEdit* track = element.GetTrack();
    return track != nullptr && track->ChooseElementVersion(&element, index);
}

bool SCommandController::SetVariationOnElementUsingBlockNumber(SSeqElementVantrel& element, int32_t blockNumber)
{
    SSeqTrackEdit* track = element.GetTrack();
    return track != nullptr && track->ChooseElementVersionUsingBlockNum(&element, blockNumber);
}

void SCommandController::SetCustomizedOnElement(SSeqElementVantrel& element, bool on)
{
    element.SetTimingControlEnabled(on);
}

void SCommandController::SetSectionLockOnElement(SSeqElementVantrel& element, bool on)
{
    element.SetSectionLock(on, -1);
}

void SCommandController::SetSectionOnElement(SSeqElementVantrel& element, const SString& sectionName)
{
    element.SetSectionRequest(sectionName);
}

// ---- Mixes -------------------------------------------------------------------------------

bool SCommandController::SetEntireElementMix(const SElementBase& element, uint32_t mixNumber, bool warn)
{
    const SSeqTrackEdit* track = element.GetTrack();
    if (track == nullptr || !track->IsUsage(SSeqTrackBase::kUsageGroup))
        return false;
    if (warn && m_pMessageReporter != nullptr)
        m_pMessageReporter->ShowMessageOnce("WARN_MIX_TRACK_RESET", kTellMixTrackReset);
    const auto* group = dynamic_cast<const SElementGroup*>(&element);
    if (group == nullptr || !group->GetMixTrackSPtr())
        return false;
    return group->GetMixTrackSPtr()->SetToMixNumber(mixNumber);
}

bool SCommandController::SetMixLayer(const SMixParam& mixPoint, uint32_t mixNumber)
{
    auto* track = dynamic_cast<SMixTrack*>(mixPoint.GetParentTrack());
    if (track == nullptr)
        return false;
    const SParamPtr point = FindOwnPoint(*track, mixPoint);
    return point && track->SetToMixNumber(point, mixNumber);
}

bool SCommandController::SetMixLayer(const SMixParam& mixPoint, uint32_t mixNumber, const SLayerMix& layerMix,
                                     bool custom)
{
    auto* track = dynamic_cast<SMixTrack*>(mixPoint.GetParentTrack());
    if (track == nullptr)
        return false;
    const SParamPtr point = FindOwnPoint(*track, mixPoint);
    // A custom mix is no preset.
    return point && track->SetLayerInfo(point, layerMix, custom ? 0xFFFFFFFFu : mixNumber, custom);
}

// ---- Selection queries ----------------------------------------------------------------

SElementBase* SCommandController::GetFirstSelectedElement()
{
    if (m_pProject == nullptr)
        return nullptr;
    const SElementVector& selected = m_pProject->GetSelectedElements();
    return selected.empty() ? nullptr : selected.front().get();
}

SSeqTrackBaseVector SCommandController::SelectedTracks(uint32_t usage) const
{
    SSeqTrackBaseVector tracks;
    if (m_pProject != nullptr)
        m_pProject->GetTracks(tracks, usage, SSeqTrackBase::kSelectedTrack);
    return tracks;
}

SSeqTrackBase* SCommandController::GetFirstSelectedGroupOrAudioTrack()
{
    const SSeqTrackBaseVector tracks = SelectedTracks(kGroupOrAudio);
    return tracks.empty() ? nullptr : tracks.front().get();
}

// The "main" queries look at the first selected track alone: a layer track
// there answers for the whole selection.
SSeqTrackBase* SCommandController::GetFirstSelectedMainAudioTrack()
{
    const SSeqTrackBaseVector tracks = SelectedTracks(SSeqTrackBase::kUsageAudio);
    return tracks.empty() || IsLayerTrack(tracks.front().get()) ? nullptr : tracks.front().get();
}

SSeqTrackBase* SCommandController::GetFirstSelectedMainGroupOrAudioTrack()
{
    const SSeqTrackBaseVector tracks = SelectedTracks(kGroupOrAudio);
    return tracks.empty() || IsLayerTrack(tracks.front().get()) ? nullptr : tracks.front().get();
}

uint32_t SCommandController::GetNumSelectedGroupOrAudioTracks()
{
    return static_cast<uint32_t>(SelectedTracks(kGroupOrAudio).size());
}

uint32_t SCommandController::GetNumSelectedMainAudioTracks()
{
    const SSeqTrackBaseVector tracks = SelectedTracks(SSeqTrackBase::kUsageAudio);
    return tracks.empty() || IsLayerTrack(tracks.front().get()) ? 0u : static_cast<uint32_t>(tracks.size());
}

uint32_t SCommandController::GetNumSelectedMainGroupOrAudioTracks()
{
    const SSeqTrackBaseVector tracks = SelectedTracks(kGroupOrAudio);
    return tracks.empty() || IsLayerTrack(tracks.front().get()) ? 0u : static_cast<uint32_t>(tracks.size());
}

void SCommandController::SelectAllElements(bool selected)
{
    if (m_pProject == nullptr)
        return;
    SSeqTrackBaseVector tracks;
    m_pProject->GetTracks(tracks, kGroupOrAudio | SSeqTrackBase::kUsageMix);
    SelectTracks(tracks, false, false, selected, true);
}

void SCommandController::SelectAllElements(boost::shared_ptr<SSeqTrackBase>& track, bool selected)
{
    const auto* edit = dynamic_cast<const SSeqTrackEdit*>(track.get());
    if (edit == nullptr)
        return;
    for (auto it = edit->rbegin(); it != edit->rend(); ++it)
        (*it)->SetSelected(selected);
}

bool SCommandController::SelectElementsToEnd(SSeqTrackBase* track, bool /*ignored*/)
{
    const auto* edit = dynamic_cast<const SSeqTrackEdit*>(track);
    if (edit == nullptr)
        return false;
    bool afterFirst = false;
    for (const SElementPtr& element : *edit) {
        if (!element->IsType(SElementBase::kAllButMoodMarkers))
            continue;
        if (afterFirst)
            element->SetSelected(true);
        else if (element->IsSelected())
            afterFirst = true;
    }
    return true;
}

// ---- Playhead and transport --------------------------------------------------------------

bool SCommandController::PlayheadLocateRelative(const STime& delta, bool allowWhilePlaying, bool bringIntoView)
{
    return PlayheadLocateAbsolute(GetPlayheadTime() + delta, allowWhilePlaying, bringIntoView);
}

bool SCommandController::PlayheadLocatePercentage(float fraction)
{
    SSoundController* sound = GetSoundController();
    if (sound == nullptr)
        return false;
    return PlayheadLocateAbsolute(sound->GetLength() * STime(static_cast<double>(fraction)), true, true);
}

void SCommandController::GotoStart()
{
    StopPlaying();
    if (m_pProject != nullptr)
        PlayheadLocateAbsolute(m_pProject->GetLeftEdgeOffset(), true, true);
}

void SCommandController::GotoEnd()
{
    StopPlaying();
    if (m_pProject != nullptr)
        PlayheadLocateAbsolute(m_pProject->GetLatestElementEnd(), true, true);
}

void SCommandController::PlayFromStart()
{
    GotoStart();
    StartPlaying(false);
}

bool SCommandController::IsPlaying()
{
    SSoundController* sound = GetSoundController();
    return sound != nullptr && sound->IsPlaying();
}

void SCommandController::StartPlaying(bool toRangeEnd)
{
    if (SSoundController* sound = GetSoundController())
        sound->Play(toRangeEnd);
}

void SCommandController::StopPlaying()
{
    if (SSoundController* sound = GetSoundController())
        sound->Stop();
}

void SCommandController::TogglePlaying()
{
    if (IsPlaying())
        StopPlaying();
    else
        StartPlaying(false);
}

void SCommandController::SetPlayRange(const SRangeTime& range)
{
    if (SSoundController* sound = GetSoundController())
        sound->SetPlayRange(range);
}

bool SCommandController::SetSoundTrackVolume(float volume)
{
    return m_pProject != nullptr && m_pProject->SetSoundTrackVolume(volume, true);
}
