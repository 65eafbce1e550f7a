/*
 * Plays the auditioned cue either through the base mode or through the active document, choosing
 * afresh in each operation from the preview setting. Setters run the base operation first and then
 * repeat the change on the first element of the document's preview track. Starting saves the
 * playhead in m_SavedPlayPosition and sets m_bPlayingInTimeline; stopping, or the periodic tick
 * that notices the end of play, clears the flag and puts the playhead back. A restart asked for by
 * a document change also waits for that tick.
 */
#include "STNRTempestoController.h"

#include "SApplicationController.h"
#include "SBroadcast.h"
#include "SCommandController.h"
#include "SMixParam.h"
#include "SMixTrack.h"
#include "SProjectController.h"
#include "SProjectData.h"
#include "SSeqElementVantrel.h"
#include "SSeqTrack.h"
#include "SSoundController.h"
#include "SSoundFileFlags.h"
#include "STNRProjectController.h"
#include "STempestoNotification.h"
#include "SUserPrefs.h"

#include <algorithm>

namespace {

// Changes of the active document that restart a preview waiting for them.
constexpr uint32_t kTNRTempestoRestartChanges = 0x2 | 0x4 | 0x8;

} // namespace

STNRTempestoController::STNRTempestoController() = default;

SProjectController* STNRTempestoController::ActiveDocument()
{
    SApplicationController* application = SApplicationController::Get();
    return application != nullptr ? application->GetActiveProject() : nullptr;
}

bool STNRTempestoController::PreviewingOnTimeline() const
{
    return GetPreviewWithTimeline() && ActiveDocument() != nullptr;
}

// Walks from the active document to its project, its preview track and that track's first element,
// and gives an empty pointer as soon as one of them is absent. A non-empty result therefore also
// proves that there is an active document, which several callers rely on.
SElementPtr STNRTempestoController::PreviewElement()
{
    SProjectController* document = ActiveDocument();
    SProjectData* project = document != nullptr ? document->GetProjectData() : nullptr;
    if (project == nullptr)
        return SElementPtr();
    const SSeqTrackBasePtr track = project->GetPreviewTrack();
    const auto* edit = dynamic_cast<const SSeqTrackEdit*>(track.get());
    if (edit == nullptr || edit->GetNumElements() == 0)
        return SElementPtr();
    const SElementPtr element = edit->GetElements()[0];
    // The type test is what permits callers to static_cast the element to SSeqElementVantrel
    // without a check of their own.
    return element->GetType() == SElementBase::kVantrelElement ? element : SElementPtr();
}

SSeqTrack* STNRTempestoController::PreviewSourceTrack() const
{
    if (m_CueInfo.GetID() < 1 || !m_pPreviewElement || !m_pProjectData)
        return nullptr;
    SSeqTrackBaseVector tracks;
    m_pProjectData->GetTracks(tracks, SSeqTrackBase::kUsageGroup | SSeqTrackBase::kUsageAudio);
    // The vector of track pointers ends with this method, so the plain pointer returned depends on
    // m_pProjectData still holding the track. Use it at once and do not store it.
    return tracks.empty() ? nullptr : dynamic_cast<SSeqTrack*>(tracks.front().get());
}

// Callers read IsPlaying before their edit and pass the answer in. A playhead that was running is
// left alone; a stopped one is put at the start of the preview element, so that the changed
// version or mix is heard from its beginning.
void STNRTempestoController::LocateToPreviewStart(bool wasPlaying)
{
    SProjectController* document = ActiveDocument();
    const SElementPtr element = PreviewElement();
    if (wasPlaying || document == nullptr || !element || document->GetCommandController() == nullptr)
        return;
    document->GetCommandController()->PlayheadLocateAbsolute(element->GetStart(), true, false);
}

void STNRTempestoController::UpdatePreviewTrack()
{
    SProjectController* document = ActiveDocument();
    SCommandController* commands = document != nullptr ? document->GetCommandController() : nullptr;
    if (commands == nullptr)
        return;
    // A null source stands for three cases, preview switched off, no cue chosen or no cue track
    // loaded, and each of them removes the document's preview track.
    SSeqTrack* source = GetPreviewWithTimeline() && m_CueInfo.GetID() >= 1 ? PreviewSourceTrack() : nullptr;
    if (source != nullptr)
        commands->InsertTrackForPreview(source);
    else
        commands->DeletePreviewTrack();
}

void STNRTempestoController::SetPreviewWithTimeline(bool on)
{
    if (on == GetPreviewWithTimeline())
        return;
    // Playback has to stop while the old setting still holds, because StartPlaying and StopPlaying
    // choose their player by it. The track is updated last, since UpdatePreviewTrack reads the new
    // setting: switching on inserts the cue track and switching off deletes it.
    StopPlayAndNotify();
    STempestoController::SetPreviewWithTimeline(on);
    UpdatePreviewTrack();
}

bool STNRTempestoController::SetCueInfo(const SCueInfo& cue, const STime& length)
{
    // The document is stopped whatever the preview setting is, before the base mode takes the new
    // cue.
    if (SProjectController* document = ActiveDocument())
        if (SCommandController* commands = document->GetCommandController())
            commands->StopPlaying();
    return STempestoController::SetCueInfo(cue, length);
}

bool STNRTempestoController::InsertCueTempesto(const SStretchSettings& stretch, const STime& length,
                                               bool allowPreview)
{
    // With preview off the document is left null, so commands is null too and the method comes
    // down to the base insertion and its result.
    SProjectController* document = GetPreviewWithTimeline() ? ActiveDocument() : nullptr;
    SCommandController* commands = document != nullptr ? document->GetCommandController() : nullptr;
    if (commands != nullptr)
        commands->DeletePreviewTrack();
    const bool inserted = STempestoController::InsertCueTempesto(stretch, length, allowPreview);
    if (commands == nullptr)
        return inserted;
    // When the base mode refuses the cue, the preview track is deleted again, so that the document
    // is not left with a track for a cue that was not inserted.
    if (!inserted) {
        commands->DeletePreviewTrack();
        return false;
    }
    // The command gets the address of a copy, so whatever it does to the cue does not reach
    // m_CueInfo. From here the result is that of the document's insertion, no longer that of the
    // base mode.
    SCueInfo cue = m_CueInfo;
    return commands->InsertCueForPreview(&cue, stretch, length, true,
                                         SSoundFileFlags(allowPreview ? 0x10000u : 0u));
}

void STNRTempestoController::SetLength(const STime& length)
{
    STempestoController::SetLength(length);
    SProjectController* document = ActiveDocument();
    const SElementPtr element = GetPreviewWithTimeline() ? PreviewElement() : SElementPtr();
    // document needs no null test here, because a non-empty element was found through the active
    // document.
    if (element && document->GetCommandController() != nullptr)
        document->GetCommandController()->SetElementLength(element, length);
}

// The base mode decides whether the version exists for the cue: if it refuses, the timeline
// element keeps its present version. The result is the base mode's answer, even when there is no
// preview element to change.
bool STNRTempestoController::SetVariation(long index)
{
    const bool result = STempestoController::SetVariation(index);
    if (!result || !GetPreviewWithTimeline())
        return result;
    SProjectController* document = ActiveDocument();
    const SElementPtr element = PreviewElement();
    if (!element || document->GetCommandController() == nullptr)
        return result;
    SCommandController* commands = document->GetCommandController();
    // Read before the element is changed, so that LocateToPreviewStart judges by the state in
    // which the user made the choice.
    const bool wasPlaying = commands->IsPlaying();
    commands->SetVariationOnElement(static_cast<SSeqElementVantrel&>(*element), static_cast<int32_t>(index));
    LocateToPreviewStart(wasPlaying);
    return result;
}

// Follows the same steps as SetVariation, but hands the block number to the command controller,
// which applies it to the element.
bool STNRTempestoController::SetVariationUsingBlockNumber(long block)
{
    const bool result = STempestoController::SetVariationUsingBlockNumber(block);
    if (!result || !GetPreviewWithTimeline())
        return result;
    SProjectController* document = ActiveDocument();
    const SElementPtr element = PreviewElement();
    if (!element || document->GetCommandController() == nullptr)
        return result;
    SCommandController* commands = document->GetCommandController();
    const bool wasPlaying = commands->IsPlaying();
    commands->SetVariationOnElementUsingBlockNumber(static_cast<SSeqElementVantrel&>(*element),
                                                    static_cast<int32_t>(block));
    LocateToPreviewStart(wasPlaying);
    return result;
}

void STNRTempestoController::SetMixInfo(unsigned long mixId)
{
    STempestoController::SetMixInfo(mixId);
    const SElementPtr element = GetPreviewWithTimeline() ? PreviewElement() : SElementPtr();
    // The conditional keeps a missing element from being dereferenced. The plain pointer relies on
    // the element, held by this method, to keep its mix track.
    const SMixTrack* mixes = element ? static_cast<SSeqElementVantrel&>(*element).GetMixTrackSPtr().get() : nullptr;
    if (mixes == nullptr || mixes->GetNumParams() == 0)
        return;
    SCommandController* commands = ActiveDocument()->GetCommandController();
    // Only the first point of the mix track is changed; later points keep their layers. The cast
    // gives null when that point is not an SMixParam, and the timeline step is then skipped.
    const auto* point = dynamic_cast<const SMixParam*>(mixes->GetParam(0).get());
    if (commands == nullptr || point == nullptr)
        return;
    const bool wasPlaying = commands->IsPlaying();
    commands->SetMixLayer(*point, static_cast<uint32_t>(mixId));
    LocateToPreviewStart(wasPlaying);
}

void STNRTempestoController::SetCustomMixInfo(const SLayerMix& mix)
{
    STempestoController::SetCustomMixInfo(mix);
    const SElementPtr element = GetPreviewWithTimeline() ? PreviewElement() : SElementPtr();
    const SMixTrack* mixes = element ? static_cast<SSeqElementVantrel&>(*element).GetMixTrackSPtr().get() : nullptr;
    if (mixes == nullptr || mixes->GetNumParams() == 0)
        return;
    SCommandController* commands = ActiveDocument()->GetCommandController();
    const auto* point = dynamic_cast<const SMixParam*>(mixes->GetParam(0).get());
    if (commands == nullptr || point == nullptr)
        return;
    const bool wasPlaying = commands->IsPlaying();
    // A custom mix travels as the layer values themselves with 0 as the mix id, where SetMixInfo
    // passes an id alone.
    commands->SetMixLayer(*point, 0, mix, true);
    LocateToPreviewStart(wasPlaying);
}

void STNRTempestoController::StartPlaying()
{
    SProjectController* document = GetPreviewWithTimeline() ? ActiveDocument() : nullptr;
    if (document == nullptr || document->GetCommandController() == nullptr) {
        STempestoController::StartPlaying();
        return;
    }
    StLocateGuard guard(*this);
    SCommandController* commands = document->GetCommandController();
    m_bPlayingInTimeline = true;
    m_bPlaying = true;
    // The position is saved before anything moves, since StopPlaying and OnPeriodicalAction return
    // the playhead to it. Without a sound controller it falls back to 0.
    m_SavedPlayPosition = document->GetSoundController() != nullptr ? document->GetSoundController()->GetTime()
                                                                      : STime(0.0);
    if (const SElementPtr element = PreviewElement()) {
        // The element is brought to the playhead rather than the reverse. With the playhead at 12,
        // the element moves to 12, plays from there, and stopping puts the playhead back at 12.
        // Waiting broadcasts go out between the move and the start of play.
        commands->MoveElement(element, m_SavedPlayPosition);
        SBroadcast::Get()->BroadcastAllWaiting();
    }
    commands->StartPlaying(false);
}

void STNRTempestoController::StopPlaying()
{
    if (!GetPreviewWithTimeline()) {
        STempestoController::StopPlaying();
        return;
    }
    // Cleared before the early return, so the mode counts as stopped even when the document was
    // not playing the preview or has gone.
    m_bPlaying = false;
    SProjectController* document = ActiveDocument();
    if (!m_bPlayingInTimeline || document == nullptr || document->GetCommandController() == nullptr)
        return;
    // Clearing the flag before the document stops makes a repeated call return at the test above;
    // otherwise a second stop would pull the playhead back to the saved position after the user
    // had moved it. It also keeps the periodic tick from taking this stop for the end of the
    // preview.
    m_bPlayingInTimeline = false;
    document->GetCommandController()->StopPlaying();
    document->GetCommandController()->PlayheadLocateAbsolute(m_SavedPlayPosition, true, false);
}

// On the timeline this is the document's own time, not the time since the cue began.
STime STNRTempestoController::GetPlayTime()
{
    SProjectController* document = GetPreviewWithTimeline() ? ActiveDocument() : nullptr;
    if (document != nullptr && document->GetSoundController() != nullptr)
        return document->GetSoundController()->GetTime();
    return STempestoController::GetPlayTime();
}

void STNRTempestoController::LocatePlayPos(float fraction)
{
    SProjectController* document = GetPreviewWithTimeline() ? ActiveDocument() : nullptr;
    if (document == nullptr || document->GetCommandController() == nullptr) {
        STempestoController::LocatePlayPos(fraction);
        return;
    }
    StLocateGuard guard(*this);
    fraction = std::clamp(fraction, 0.0f, 1.0f);
    // The place that the fraction names inside the preview element, which
    // starts where the preview started (or at its start while stopped).
    const SElementPtr element = PreviewElement();
    const STime start = element ? element->GetStart() : m_SavedPlayPosition;
    // For an element starting at 10 with a length of 30, a fraction of 0.5 gives 10 + 15 = 25; a
    // start offset of 2 from the notification target makes it 27. Fractions outside 0 to 1 were
    // clamped above, so 1.5 counts as 1.
    STime target = start + STime(GetLength().GetDoubleValue() * static_cast<double>(fraction));
    if (m_pNotification != nullptr)
        target = target + m_pNotification->GetStartOffset();
    document->GetCommandController()->PlayheadLocateAbsolute(target, true, true);
}

// Only records the wish to restart; OnPeriodicalAction acts on it through PlayIfResumeAsked. The
// restart mask combines to 0xE, so a change flagged 0x4 counts and one flagged 0x10 alone does
// not. Changes in documents other than the active one are ignored.
bool STNRTempestoController::OnDocumentChanged(SProjectController* controller, const SBitFlags& flags)
{
    if (!GetPreviewWithTimeline())
        return STempestoController::OnDocumentChanged(controller, flags);
    // The restart is armed by the mode itself (a cue or a length chosen while
    // the preview plays) or by the jukebox's end of play; the change of the
    // preview element in the active document asks the next tick to play.
    if (controller != nullptr && controller == ActiveDocument() && flags.IsAnyFlagSet(kTNRTempestoRestartChanges) &&
        m_bResumeOnChange)
        m_bResumeAtTick = true;
    return true;
}

bool STNRTempestoController::OnDocumentSwitchCurrent(SProjectController* controller)
{
    if (!GetPreviewWithTimeline())
        return true;
    // Works on the controller it is handed, so it does not depend on whether the application
    // already reports that document as active. A null controller or one of another type gives null
    // and is skipped.
    auto* document = dynamic_cast<STNRProjectController*>(controller);
    SSeqTrack* source = PreviewSourceTrack();
    if (document != nullptr && source != nullptr && document->GetCommandController() != nullptr)
        document->GetCommandController()->InsertTrackForPreview(source);
    return true;
}

void STNRTempestoController::OnPeriodicalAction()
{
    if (!GetPreviewWithTimeline()) {
        STempestoController::OnPeriodicalAction();
        return;
    }
    SProjectController* document = ActiveDocument();
    if (document == nullptr || document->GetCommandController() == nullptr)
        return;
    SCommandController* commands = document->GetCommandController();
    // A waiting restart is handled before the end-of-play test, so the test sees the state after
    // it.
    PlayIfResumeAsked();
    // The end of the preview is recognised by the flag still being set while the document no
    // longer plays. StopPlaying clears the flag itself, so a stop made there does not reach the
    // steps below.
    if (!m_bPlayingInTimeline || commands->IsPlaying())
        return;
    // The preview played to its end: the playhead goes back.
    m_bPlayingInTimeline = false;
    m_bPlaying = false;
    commands->PlayheadLocateAbsolute(m_SavedPlayPosition, true, false);
    if (m_pNotification == nullptr)
        return;
    // The flags and the playhead are settled before the target is told, so it finds the preview
    // stopped if it asks or starts another. Without a target the method has already returned, and
    // the jukebox does not go on either.
    m_pNotification->PlayStopped();
    if (!IsJukeboxMode())
        return;
    ContinueJukebox();
}
