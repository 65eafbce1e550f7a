// The controller's preview: loading a cue, picking up its element, playing it
// alone or with the main timeline, the jukebox, and the changes the user makes
// to the previewed cue.
#include "STempestoController.h"

#include "SBroadcast.h"
#include "SCommandController.h"
#include "SElementGroup.h"
#include "SJuceSoundEngine.h"
#include "SLibraryMgr.h"
#include "SMixParam.h"
#include "SMixTrack.h"
#include "SProjectController.h"
#include "SProjectData.h"
#include "SSeqElementVantrel.h"
#include "SSeqTrack.h"
#include "SSoundController.h"
#include "SSoundFile.h"
#include "SSoundFileFlags.h"
#include "STempestoNotification.h"
#include "STempestoShowStruct.h"
#include "SUserPrefs.h"
#include "SVolumeConv.h"

#include <algorithm>

namespace {

// Playback that reached this share of the length ended by itself.
constexpr double kTempestoNaturalEndShare = 0.98;
// The size of a skip.
constexpr double kTempestoSkipSeconds = 10.0;
// Element changes that tell of a (re)built preview: an element placed, its
// range or its values changed.
constexpr uint32_t kTempestoElementChanges =
    SElementBase::kChangePlaceHolder | SElementBase::kChangeRange | SElementBase::kChangeValues;

} // namespace

// ---- Loading -----------------------------------------------------------------------------

bool STempestoController::SetCueInfo(const SCueInfo& cue, const STime& length)
{
    // A cue that is already loaded is left alone and counts as success, so a different length
    // passed for it has no effect here; SetLength is the way to change that. OnLibrariesChanged
    // blanks m_CueInfo first to get past this test.
    if (cue.GetID() == m_CueInfo.GetID())
        return true;
    m_pSearch->SetSelectedCueID(cue.GetID());
    // A playing preview is handed over in steps: the flag set here lets OnDocumentChanged ask for
    // a start once the new element is reported, and the next periodic tick then plays it.
    if (m_bPlaying) {
        m_bResumeOnChange = true;
        if (m_pNotification != nullptr)
            m_pNotification->PlayStopped();
    }
    // This runs after the test above because it clears m_bPlaying.
    StopPlaying();
    m_CueInfo = cue;
    // Dropping the element releases this reference to the old sound file before the next cue is
    // opened. OnTrackChanged fills the pointer again when the new element is reported.
    m_pPreviewElement.reset();
    return InsertCueTempesto(SStretchSettings(), length, true);
}

bool STempestoController::InsertCueTempesto(const SStretchSettings& stretch, const STime& length, bool allowPreview)
{
    StLocateGuard guard(*this);
    // Fraction 0 gives position 0 whatever the length is, so this also works while no element is
    // loaded.
    LocatePlayPos(0.0f);
    SBroadcast::Get()->Broadcast(kMsgClearSoundEngine, false, m_pProjectController.get(), nullptr, nullptr);
    SCommandController* commands = Commands();
    if (commands == nullptr)
        return false;
    // SetCueInfo allows a store preview to stand in for the cue's audio; the stretch actions pass
    // false.
    const SSoundFileFlags usage(allowPreview ? SSoundFileFlags::kPreviewMayStandIn : 0u);
    // The previous cue goes first, and with it every element that held its
    // sound file: the project's selection summary keeps the selected elements
    // of the tree it last saw until it is asked again, so it is asked here.
    // Opening the next cue closes the mode's unused files, and none may still
    // be held then.
    if (SSoundController* sound = Sound())
        sound->Stop();
    commands->DeleteAllAudioTracks();
    (void)m_pProjectData->GetSelectedElements();
    const bool inserted = commands->CleanInsertCue(&m_CueInfo, stretch, length, true, usage);
    // Looping is a flag on the element, so a newly inserted element does not inherit it from the
    // previous one. The choice kept in m_bLooping is put on it here.
    if (m_bLooping && m_pPreviewElement)
        commands->SetLoopableOnElement(m_pPreviewElement.get(), true);
    return inserted;
}

void STempestoController::OnCueChanged()
{
    if (m_pNotification != nullptr)
        m_pNotification->CueChanged();
}

// Picks up the preview element from the project's own change messages, which is how
// m_pPreviewElement gets its value after an insert. Changes that do not concern the preview are
// passed over, and the answer is true in every case.
bool STempestoController::OnTrackChanged(SProjectController* controller, SSeqTrackBase* track, SBitFlags& flags)
{
    if (controller != m_pProjectController.get() || track == nullptr || !flags.IsAnyFlagSet(kTempestoElementChanges))
        return true;
    auto* edit = dynamic_cast<SSeqTrackEdit*>(track);
    if (edit == nullptr || edit->GetNumElements() == 0)
        return true;
    // Only the first element is looked at, since CleanInsertCue is called for one cue after all
    // audio tracks were deleted.
    SElementPtr element = edit->GetElement(0);
    SSoundFile* file = element ? element->GetSourceFile() : nullptr;
    if (file == nullptr)
        return true;
    // The element of the cue's own track (or the store preview standing in).
    const uint32_t cueTrack = m_CueInfo.IsMLM() ? SSeqTrackBase::kUsageGroup : SSeqTrackBase::kUsageAudio;
    // Either condition is enough: a file marked as cue preview is accepted on any track, another
    // file only on a track of the wanted usage. For an MLM cue, an ordinary file on an audio track
    // is therefore ignored.
    if (!file->IsUsageFlagSet(SSoundFileFlags::kCuePreview) && track->GetUsage() != cueTrack)
        return true;
    m_pPreviewElement = element;
    if (m_pNotification != nullptr)
        m_pNotification->UpdateControls();
    return true;
}

// Answers 0 s while no element is loaded, so a caller that divides by the length has to test it
// first, as Skip and GetPlayPos do.
STime STempestoController::GetLength() const
{
    return m_pPreviewElement ? m_pPreviewElement->GetLength() : STime(0.0);
}

bool STempestoController::IsElementVantrel() const
{
    return m_CueInfo.GetID() >= 1 && m_pPreviewElement && m_pPreviewElement->GetType() == SElementBase::kVantrelElement;
}

// The static_cast rests on the type test in IsElementVantrel. The pointer is borrowed from
// m_pPreviewElement and must not be kept across a reload.
SSeqElementVantrel* STempestoController::GetVantrelElement() const
{
    return IsElementVantrel() ? static_cast<SSeqElementVantrel*>(m_pPreviewElement.get()) : nullptr;
}

bool STempestoController::IsLengthChangeable() const
{
    return IsElementVantrel();
}

// Stricter than the overload without an argument: a length equal to the present one is no change
// and answers false.
bool STempestoController::IsLengthChangeable(const STime& length) const
{
    return IsElementVantrel() && m_pPreviewElement->GetLength() != length;
}

bool STempestoController::IsReportEnabled() const
{
    return IsElementVantrel();
}

bool STempestoController::IsCreated() const
{
    return m_CueInfo.GetID() >= 1 && m_pPreviewElement != nullptr;
}

// A Vantrel element also needs a chosen version, index 0 or higher; an element of another type is
// playable as soon as it is created.
bool STempestoController::IsPlayable() const
{
    if (!IsCreated())
        return false;
    const SSeqElementVantrel* vantrel = GetVantrelElement();
    return vantrel == nullptr ? m_pPreviewElement->GetType() != SElementBase::kVantrelElement
                              : vantrel->GetVersionIndex() >= 0;
}

// Finds the parameter that SetMixInfo and SetCustomMixInfo edit: the first one of the element's
// mix track. A missing element, track or parameter, or one of another class, gives null, and both
// setters then do nothing.
const SMixParam* STempestoController::GetMixParam() const
{
    const SSeqElementVantrel* vantrel = GetVantrelElement();
    if (vantrel == nullptr)
        return nullptr;
    const SMixTrack* mixTrack = vantrel->GetMixTrackSPtr().get();
    if (mixTrack == nullptr || mixTrack->GetNumParams() < 1)
        return nullptr;
    return dynamic_cast<const SMixParam*>(mixTrack->GetParam(0).get());
}

// ---- Changes -----------------------------------------------------------------------------

void STempestoController::SetLength(const STime& length)
{
    // The flags go up before the command because OnDocumentChanged looks at m_bResumeOnChange when
    // the change is delivered, which may happen inside the calls below. In jukebox mode the
    // pending replay makes ContinueJukebox start this cue again instead of asking for the next
    // one.
    if (m_bPlaying) {
        if (m_bJukeboxMode)
            m_bReplayPending = true;
        m_bResumeOnChange = true;
    }
    SCommandController* commands = Commands();
    // Waiting broadcasts are delivered only if the length was really set, and before the playhead
    // goes back to the start.
    if (commands != nullptr && m_pPreviewElement && commands->SetElementLength(m_pPreviewElement, length))
        SBroadcast::Get()->BroadcastAllWaiting();
    LocatePlayPos(0.0f);
}

bool STempestoController::SetVariation(long index)
{
    SSeqElementVantrel* vantrel = GetVantrelElement();
    if (vantrel == nullptr || Commands() == nullptr)
        return false;
    // The state is read before the command so that anything the command does to playback cannot
    // alter the decision. A stopped preview returns to its start, while a playing one is not moved
    // from here.
    const bool wasPlaying = m_bPlaying;
    const bool changed = Commands()->SetVariationOnElement(*vantrel, static_cast<int32_t>(index));
    if (!wasPlaying)
        LocatePlayPos(0.0f);
    return changed;
}

bool STempestoController::SetVariationUsingBlockNumber(long block)
{
    SSeqElementVantrel* vantrel = GetVantrelElement();
    if (vantrel == nullptr || Commands() == nullptr)
        return false;
    // Same rule as in SetVariation: only a preview that was stopped before the edit is rewound.
    const bool wasPlaying = m_bPlaying;
    const bool changed = Commands()->SetVariationOnElementUsingBlockNumber(*vantrel, static_cast<int32_t>(block));
    if (!wasPlaying)
        LocatePlayPos(0.0f);
    return changed;
}

void STempestoController::SetMixInfo(unsigned long mixId)
{
    const SMixParam* param = GetMixParam();
    if (param == nullptr || Commands() == nullptr)
        return;
    const bool wasPlaying = m_bPlaying;
    Commands()->SetMixLayer(*param, static_cast<uint32_t>(mixId));
    if (!wasPlaying)
        LocatePlayPos(0.0f);
}

void STempestoController::SetCustomMixInfo(const SLayerMix& mix)
{
    const SMixParam* param = GetMixParam();
    if (param == nullptr || Commands() == nullptr)
        return;
    const bool wasPlaying = m_bPlaying;
    // A custom mix goes in with layer id 0 and the mix itself, whereas SetMixInfo names a layer by
    // its id alone.
    Commands()->SetMixLayer(*param, 0, mix, true);
    if (!wasPlaying)
        LocatePlayPos(0.0f);
}

void STempestoController::SetLooping(bool on)
{
    // Stored before the early return, so a choice made with no suitable element loaded still
    // reaches the next one through InsertCueTempesto.
    m_bLooping = on;
    if (!IsElementVantrel() || Commands() == nullptr)
        return;
    const bool loopable = m_pPreviewElement->GetFlags().IsAnyFlagSet(SSeqElementVantrel::kFlagLoopable);
    // The command is issued only when the element's flag differs, so repeating the same choice
    // edits nothing.
    if (loopable != on)
        Commands()->SetLoopableOnElement(m_pPreviewElement.get(), on);
}

void STempestoController::SetJukeboxMode(bool on)
{
    m_bJukeboxMode = on;
    SUserPrefs::Get()->SetJukebox(on);
}

void STempestoController::SetPreviewWithTimeline(bool on)
{
    if (on == m_bPreviewWithTimeline)
        return;
    if (m_bPlaying && m_pNotification != nullptr)
        m_pNotification->PlayStopped();
    // Playback ends under the old mode before the flag changes, because LocatePlayPos and
    // OnPeriodicalAction both branch on m_bPreviewWithTimeline.
    StopPlaying();
    m_bPreviewWithTimeline = on;
    SUserPrefs::Get()->SetPreviewWithTimeline(on);
    if (Sound() != nullptr)
        Sound()->SetPlaybackMode(on ? kPlaybackModeMaster : kPlaybackModeNone);
    // The new mode begins with no guard counted, so OnTempestoStartAndLength responds to the
    // timeline again.
    m_lLocateGuard = 0;
}

float STempestoController::GetVolume() const
{
    // The project stores the actual scale and the window works in the display scale; SetVolume
    // converts the other way.
    return SVolumeConv::GetDisplayFromActualScale(m_pProjectData->GetSoundTrackVolume());
}

void STempestoController::SetVolume(float volume)
{
    if (Commands() != nullptr)
        Commands()->SetSoundTrackVolume(SVolumeConv::GetActualFromDisplayScale(volume));
}

// ---- Playback ----------------------------------------------------------------------------

void STempestoController::StartPlaying()
{
    StLocateGuard guard(*this);
    // m_bPlaying records that the preview is meant to play, while the command controller's
    // IsPlaying tells whether it does. OnPeriodicalAction compares the two to notice an end.
    m_bPlaying = true;
    if (Commands() != nullptr)
        Commands()->StartPlaying(false);
}

void STempestoController::StopPlaying()
{
    // With the flag cleared, the next tick does not take this stop for an end of the cue, so the
    // jukebox does not move on. The window is not told here; StopPlayAndNotify does that.
    m_bPlaying = false;
    if (Commands() != nullptr)
        Commands()->StopPlaying();
}

void STempestoController::StopPlayAndNotify()
{
    // The notification has to come first, since StopPlaying clears the flag tested here. A preview
    // that was not playing sends none.
    if (m_bPlaying && m_pNotification != nullptr)
        m_pNotification->PlayStopped();
    StopPlaying();
}

void STempestoController::TogglePlaying()
{
    if (IsPlaying())
        StopPlaying();
    else
        StartPlaying();
}

void STempestoController::LKeyPlayOrSkipForward()
{
    if (IsPlaying())
        Skip(STime(kTempestoSkipSeconds));
    else
        StartPlaying();
}

void STempestoController::SkipForward()
{
    Skip(STime(kTempestoSkipSeconds));
}

void STempestoController::SkipBack()
{
    Skip(STime(-kTempestoSkipSeconds));
}

// Moves by seconds but locates by fraction. With a length of 60 s and the playhead at 15 s, +10
// gives 25 s and a fraction of about 0.417. At 4 s, -10 is held at 0; at 55 s, +10 gives about
// 1.083, which LocatePlayPos limits to 1.
void STempestoController::Skip(const STime& delta)
{
    const double length = GetLength().GetDoubleValue();
    // Written as a negation so that a length that is not a number is refused along with zero,
    // before the division below.
    if (!(length > 0.0))
        return;
    const double at = std::max(0.0, static_cast<double>(GetPlayPos()) * length + delta.GetDoubleValue());
    LocatePlayPos(static_cast<float>(at / length));
}

STime STempestoController::GetPlayTime()
{
    return Sound() != nullptr ? Sound()->GetTime() : STime(0.0);
}

float STempestoController::GetPlayPos() const
{
    // Nothing loaded has no length to measure against: the start.
    const double length = GetLength().GetDoubleValue();
    if (!(length > 0.0) || Sound() == nullptr)
        return 0.0f;
    // The result is not limited to 1: an engine time past the element's length gives a larger
    // fraction.
    return static_cast<float>(Sound()->GetTime().GetDoubleValue() / length);
}

void STempestoController::LocatePlayPos(float fraction)
{
    fraction = std::clamp(fraction, 0.0f, 1.0f);
    StLocateGuard guard(*this);
    // A fraction of 0.5 in a 90 s element gives 45 s. Without an element the position is 0.
    const STime position(GetLength().GetDoubleValue() * static_cast<double>(fraction));
    if (Commands() != nullptr)
        Commands()->PlayheadLocateAbsolute(position, true, true);
    // The main timeline is moved along only in timeline mode with the project active. Its position
    // is shifted by the window's start offset: 45 s in the preview with an offset of 10 s becomes
    // 55 s.
    if (m_bPreviewWithTimeline && m_bActiveProject) {
        STime at = position + (m_pNotification != nullptr ? m_pNotification->GetStartOffset() : STime(0.0));
        // The message carries the address of a local variable, so a receiver has to read the time
        // during delivery and must not keep the pointer.
        SBroadcast::Get()->BroadcastWithCurId(kMsgSequencePlaybackAction,
                                              reinterpret_cast<void*>(static_cast<uintptr_t>(kSequenceLocate)), &at);
    }
}

// Without a sound controller or engine, level and peak are left untouched, so the caller should
// set them beforehand.
void STempestoController::GetMeter(long channel, float* level, float* peak) const
{
    if (Sound() == nullptr)
        return;
    if (SSoundEngineBase* engine = Sound()->GetSoundEngine())
        engine->GetMeter(channel, level, peak);
}

void STempestoController::OnPeriodicalAction()
{
    // In timeline mode the tick does nothing, so neither the delayed resume nor the detection of
    // the end runs.
    if (m_bPreviewWithTimeline)
        return;
    PlayIfResumeAsked();
    SSoundController* sound = Sound();
    SSoundEngineBase* engine = sound != nullptr ? sound->GetSoundEngine() : nullptr;
    if (engine != nullptr)
        engine->OnPeriodicalAction();
    SCommandController* commands = Commands();
    if (commands == nullptr)
        return;
    const STime length = GetLength();
    // The stop goes through the command controller and not through StopPlaying, because m_bPlaying
    // must stay set for the test below to recognise the end.
    if (sound != nullptr && sound->GetTime() >= length)
        commands->StopPlaying();
    if (!m_bPlaying || commands->IsPlaying())
        return;
    // Cleared before the window is told and before ContinueJukebox, which may start playback and
    // set it again.
    m_bPlaying = false;
    if (m_pNotification == nullptr)
        return;
    m_pNotification->PlayStopped();
    // For a 60 s cue the limit is 58.8 s: a stop at 50 s ends here, one at 59 s goes on to the
    // jukebox. With no engine to ask, the stop counts as a natural end.
    if (engine != nullptr && engine->GetTime().GetDoubleValue() < kTempestoNaturalEndShare * length.GetDoubleValue())
        return; // stopped before the end: the jukebox holds
    if (!m_bJukeboxMode)
        return;
    ContinueJukebox();
}

void STempestoController::PlayIfResumeAsked()
{
    if (!m_bResumeAtTick)
        return;
    if (m_pNotification != nullptr)
        m_pNotification->PlayStarted();
    // Both flags are cleared only after the start, so a document change reported while playback
    // starts cannot leave a second start pending.
    StartPlaying();
    m_bResumeOnChange = false;
    m_bResumeAtTick = false;
}

void STempestoController::ContinueJukebox()
{
    if (m_pNotification == nullptr)
        return;
    // A pending replay is used up once; the next natural end asks for another cue again.
    if (m_bReplayPending) {
        m_bReplayPending = false;
        m_pNotification->PlayStarted();
        StartPlaying();
    } else {
        // Raised before the request because the window may load the next cue inside it. SetCueInfo
        // would not raise it, as m_bPlaying is already false by then.
        m_bResumeOnChange = true;
        m_pNotification->NextCueRequested();
    }
}

// ---- Messages ----------------------------------------------------------------------------

bool STempestoController::OnLibrariesChanged(const SBitFlags& flags)
{
    if (m_pNotification == nullptr)
        return true;
    bool reloaded = false;
    if (m_CueInfo.GetID() > 0) {
        SCueInfo fresh;
        // If the library no longer finds the cue, the loaded preview stays as it is.
        if (SLibraryMgr::Get()->GetCueFromID(m_CueInfo.GetID(), fresh)) {
            const SSoundFile* file = m_pPreviewElement ? m_pPreviewElement->GetSourceFile() : nullptr;
            const bool preview = file != nullptr && file->IsUsageFlagSet(SSoundFileFlags::kCuePreview);
            // A preview whose cue came in, or a cue whose audio went away.
            const bool reload = preview ? fresh.IsOnline() : (m_CueInfo.IsOnline() && !fresh.IsOnline());
            if (reload) {
                const STime length = m_pNotification->GetWantedLength();
                // Blanking the cue clears the id that SetCueInfo compares, which would otherwise
                // skip the reload.
                m_CueInfo = SCueInfo();
                SetCueInfo(fresh, length);
                reloaded = true;
            }
        }
    }
    // When both flags are set, only LibrariesChanged is called.
    if (flags.IsAnyFlagSet(SLibraryMgr::kCueListsChanged))
        m_pNotification->LibrariesChanged(reloaded);
    else if (flags.IsAnyFlagSet(SLibraryMgr::kReloadSingleCues))
        m_pNotification->LibraryCuesChanged(reloaded);
    return true;
}

bool STempestoController::OnShowInTempesto(const STempestoShowStruct& request)
{
    if (m_pNotification == nullptr)
        return true;
    // The window is asked to show the cue even when the library lookup fails and nothing is
    // loaded.
    const auto loadCue = [this, &request](const STime& length) {
        SCueInfo cue;
        if (SLibraryMgr::Get()->GetCueFromID(static_cast<long>(request.m_CueID), cue))
            SetCueInfo(cue, length);
        m_pNotification->ShowCue(static_cast<long>(request.m_CueID));
    };
    // Kind 1 loads a cue with the window's wanted length, kind 2 changes only the range, and kind
    // 3 does both using the length from the request.
    switch (request.m_Kind) {
    case 1:
        loadCue(m_pNotification->GetWantedLength());
        break;
    case 2:
        SetLength(request.m_Length);
        m_pNotification->RangeChanged(&request.m_Start, &request.m_Length);
        break;
    case 3:
        // If the requested cue is already loaded, SetCueInfo returns at once, so it is this call
        // that gives it the new length.
        SetLength(request.m_Length);
        m_pNotification->RangeChanged(&request.m_Start, &request.m_Length);
        loadCue(request.m_Length);
        break;
    default:
        break;
    }
    return true;
}

bool STempestoController::OnTempestoStartAndLength(const STime& start, const STime& /*length*/)
{
    // While a guard is counted, range messages are ignored, so the window and the engine's slave
    // offset keep their start.
    if (m_lLocateGuard != 0 || m_pNotification == nullptr)
        return true;
    m_pNotification->StartTimeChanged(&start);
    if (Sound() != nullptr)
        if (SSoundEngineBase* engine = Sound()->GetSoundEngine())
            engine->SetSlaveOffset(start);
    return true;
}

bool STempestoController::OnPlayheadPosChanged(SProjectController* controller, const STime& time)
{
    if (controller == m_pProjectController.get() && m_pNotification != nullptr)
        m_pNotification->PlayheadPosChanged(&time);
    return true;
}

bool STempestoController::OnDocumentChanged(SProjectController* controller, const SBitFlags& flags)
{
    // Starts nothing itself but leaves a request for PlayIfResumeAsked, so playback begins on a
    // later tick and not in the middle of a change delivery.
    if (controller == m_pProjectController.get() && flags.IsAnyFlagSet(kTempestoElementChanges) && m_bResumeOnChange)
        m_bResumeAtTick = true;
    return true;
}
