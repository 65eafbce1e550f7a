// The controller's documents and the ways its music leaves the mode: opened
// project files and host projects, insertion into the main timeline, export,
// the cue-sheet report, the marker list of an imported project, the host
// messages and the drag payload.
#include "STempestoController.h"

#include "SBroadcast.h"
#include "SCommandController.h"
#include "SElementMarker.h"
#include "SExportController.h"
#include "SExportSettings.h"
#include "SExternalSourceInfo.h"
#include "SLibraryMgr.h"
#include "SMessageDialogBase.h"
#include "SProjectController.h"
#include "SProjectData.h"
#include "SReportController.h"
#include "SResult.h"
#include "SRunModeInfo.h"
#include "SSeqElementVantrel.h"
#include "SSeqTrackEdit.h"
#include "SSoundFile.h"
#include "SSoundFileMgr.h"
#include "STempestoNotification.h"

namespace {

// Open code of a project that the user chose not to open: nothing to report.
constexpr int16_t kTempestoOpenDeclined = -9;

// A null run mode counts as permission, so a caller that passes none gets the message box; only a
// run mode that suspends blocking UI silences it.
bool TempestoMayShowMessages(const SRunModeInfo* runMode)
{
    return runMode == nullptr || !runMode->GetSuspendBlockingUI();
}

} // namespace

// ---- Opening ----------------------------------------------------------------------------------

void STempestoController::ReportCantOpenProject(const SRunModeInfo* runMode, bool show) const
{
    // Nothing that waits is delivered while the box is up.
    SBroadcastSuspender suspended;
    SBroadcast::Get()->BroadcastAllWaiting();
    // With show false the waiting messages above have still gone out; only the box is left out.
    // OpenDocument relies on this for a project the user declined.
    if (show && TempestoMayShowMessages(runMode))
        MessageReporter()->ShowMessage("ERR_CANT_OPEN_PROJECT", kErrTypeReport);
}

// Both open methods call this on their common exit, after a refusal as well as after a success.
// Receivers therefore must not take the message or ProjectOpened as proof that something was
// loaded; the return value and the SResult tell that.
void STempestoController::AnnounceProjectOpened()
{
    SBroadcast::Get()->Broadcast(kMsgDocumentOpened, false, m_pProjectController.get(), nullptr, nullptr);
    if (m_pNotification != nullptr) {
        m_pNotification->ProjectOpened();
        m_pNotification->CueChanged();
    }
}

// The file is read into a temporary project and copied over only when it suits the mode. The
// mode's own project, cue and element are emptied first, so a failed open leaves an empty mode,
// whereas a refusal in OpenProject keeps what was there.
bool STempestoController::OpenDocument(const SFileSpec& file, const SBitFlags& flags, const SRunModeInfo* runMode,
                                       SResult* result)
{
    // Playback stops while the element and the project data it plays from still exist; the lines
    // below drop both.
    StopPlaying();
    m_pPreviewElement.reset();
    m_CueInfo = SCueInfo();
    // StopPlaying is virtual, so the flag is cleared here whatever an override did with it.
    m_bPlaying = false;
    m_pProjectData->ResetDataToDefaults();
    // Messages still waiting are delivered while the project is empty, before anything of the new
    // file is in place.
    SBroadcast::Get()->BroadcastAllWaiting();

    bool opened = false;
    auto temporary = std::make_unique<SProjectData>(SProjectData::kTemporaryProject);
    eProjectSaveType saveType{};
    const int16_t code = temporary->Open(file, flags, saveType, runMode, result);
    // Zero is success. The declined code -9 also ends in false, but without a box, because the
    // user has already made that choice.
    if (code != 0) {
        ReportCantOpenProject(runMode, code != kTempestoOpenDeclined);
    } else if (temporary->IsComplex()) {
        // Refused quietly before anything is copied: the mode plays one plain cue.
        SResult::Set(result, kResultComplexProject);
    } else {
        // The first element decides. With no element the empty project is copied and counts as
        // opened; with a sound file its cue becomes the mode's cue; without one the project is
        // refused with code 16. The element pointer ends with this block, so it no longer holds
        // anything when the temporary project is dropped below.
        const SElementPtr first = temporary->GetFirstElement();
        SSoundFile* sound = first ? first->GetSourceFile() : nullptr;
        if (!first) {
            m_pProjectData->Copy(*temporary);
            opened = true;
        } else if (sound != nullptr) {
            // The replay mark and the cue are set before the copy, so a handler that runs during
            // the copy or the announcement already finds them.
            m_bReplayPending = true;
            SLibraryMgr::Get()->GetCueFromID(sound->GetCueID(), m_CueInfo);
            m_pProjectData->Copy(*temporary);
            // The file becomes the mode's own; the temporary project's usage
            // goes when its files are closed below.
            SSoundFileFlags usage(static_cast<const SSoundFileFlags&>(*sound));
            // The new set starts from the file's present flags, so only these two differ from what
            // it had before.
            usage.SetUsageFlag(SSoundFileFlags::kExclusiveUsage, true);
            usage.SetUsageFlag(SSoundFileFlags::kTemporaryProject, false);
            SSoundFileMgr::Get()->SetSoundFileUsage(*sound, usage);
            opened = true;
        } else {
            ReportCantOpenProject(runMode, true);
            SResult::Set(result, kResultNotOpened);
        }
    }
    AnnounceProjectOpened();
    // The temporary project lets go of its files before they are closed: a
    // file that only it used is freed by the close.
    temporary.reset();
    SSoundFileMgr::Get()->CloseTempProjFiles();
    return opened;
}

// The caller's project is only read from and copied; it stays the caller's. Both grounds for
// refusal give code 16 here, while OpenDocument reports a complex project as 15. An empty project
// is accepted.
bool STempestoController::OpenProject(SProjectData& project, const SRunModeInfo* runMode, SResult* result)
{
    // Refused before anything is copied, so that a refusal leaves the mode
    // as it was.
    bool accepted = !project.IsComplex();
    if (accepted) {
        const SElementPtr first = project.GetFirstElement();
        SSoundFile* sound = first ? first->GetSourceFile() : nullptr;
        if (first && sound == nullptr) {
            accepted = false;
        } else {
            if (sound != nullptr) {
                m_bReplayPending = true;
                SLibraryMgr::Get()->GetCueFromID(sound->GetCueID(), m_CueInfo);
            }
            // The previewed element belongs to the old contents, so it is let go before the copy
            // replaces them.
            m_pPreviewElement.reset();
            m_pProjectData->Copy(project);
        }
    }
    if (accepted) {
        SElementVector elements;
        m_pProjectData->GetAllAudioElementsInProject(elements);
        // This set holds the exclusive flag alone; it is not built from the file's present flags
        // as in OpenDocument.
        const SSoundFileFlags exclusive(SSoundFileFlags::kExclusiveUsage);
        for (const SElementPtr& element : elements) {
            SSoundFile* sound = element->GetSourceFile();
            // Only the first element was checked for a sound file above, so a later one may still
            // have none.
            if (sound == nullptr)
                continue;
            // An audio track that already has an exclusive sound file of its own is passed over,
            // and the usage of its element's file stays as it is. Where the cast gives null or the
            // track has another usage, the file is marked.
            const SSeqTrack* track = dynamic_cast<const SSeqTrack*>(element->GetTrack());
            if (track != nullptr && track->IsUsage(SSeqTrackBase::kUsageAudio) &&
                track->GetTrackExclusiveSoundFile() != nullptr)
                continue;
            SSoundFileMgr::Get()->SetSoundFileUsage(*sound, exclusive);
        }
    } else {
        ReportCantOpenProject(runMode, true);
        SResult::Set(result, kResultNotOpened);
    }
    AnnounceProjectOpened();
    return accepted;
}

void STempestoController::CloseDocument()
{
    m_bPlaying = false;
    m_pProjectData->ResetDataToDefaults();
}

bool STempestoController::OpenSoundFilePrivate()
{
    // Cue ids start at 1; anything lower means that no cue is loaded, and there is nothing to
    // open.
    if (m_CueInfo.GetID() < 1)
        return false;
    // OpenCue gets a copy, so m_CueInfo stays the same whatever the call does with its argument.
    SCueInfo cue = m_CueInfo;
    // The stretch settings come from the file being previewed, so the cue is opened at the tempo
    // now in use; without a file the default settings apply.
    const SSoundFile* current = m_pPreviewElement ? m_pPreviewElement->GetSourceFile() : nullptr;
    const SStretchSettings stretch = current != nullptr ? SStretchSettings(*current) : SStretchSettings();
    return SSoundFileMgr::Get()->OpenCue(cue, nullptr, SSoundFileMgr::kLayersRequired,
                                         SSoundFileFlags(SSoundFileFlags::kDocumentUsage), stretch) == 0;
}

bool STempestoController::OpenSoundFile()
{
    return OpenSoundFilePrivate();
}

// ---- Leaving the mode -------------------------------------------------------------------------

SSeqTrack* STempestoController::GetMainVantrelElemTrack() const
{
    if (!IsElementVantrel())
        return nullptr;
    const uint32_t usage = m_CueInfo.IsMLM() ? SSeqTrackBase::kUsageGroup : SSeqTrackBase::kUsageAudio;
    SSeqTrackBaseVector tracks;
    m_pProjectData->GetTracks(tracks, usage);
    // The usage must equal the wanted value, not merely contain it. The first match ends the
    // search, even if the cast then gives null.
    for (const SSeqTrackBasePtr& track : tracks)
        if (track->GetUsage() == usage)
            return dynamic_cast<SSeqTrack*>(track.get());
    return nullptr;
}

void STempestoController::InsertIntoTimeline(const STime& time)
{
    StopPlayAndNotify();
    // When the loaded element is not a vantrel one, the cue's own sound file is opened first.
    // Delivering the waiting messages then lets the handlers pick up a changed element before
    // GetMainVantrelElemTrack tests for it again; if there is still none, nothing is sent.
    if (!IsElementVantrel()) {
        if (!OpenSoundFilePrivate())
            return;
        SBroadcast::Get()->BroadcastAllWaiting();
    }
    if (SSeqTrack* track = GetMainVantrelElemTrack()) {
        // Receivers get the address of this local copy, which is valid only until the method
        // returns.
        STime at = time;
        SBroadcast::Get()->BroadcastGlobal(kMsgInsertTrack, false, track, &at);
    }
}

// Created on first use and then kept, so values set for one export carry over to the next unless
// they are overwritten.
SExportSettings* STempestoController::GetExportSettings()
{
    if (!m_pExportSettings)
        m_pExportSettings = std::make_unique<SExportSettings>();
    return m_pExportSettings.get();
}

// Only the hour offset, offset and operation are set here; the rest stays as the last export left
// it, including what the other overload copied in. With a length of 10 s the offset is 10 s during
// the export and 0 afterwards, also when there is no export controller.
void STempestoController::Export(ExportOperation operation, const STime& length)
{
    StopPlayAndNotify();
    SExportSettings* settings = GetExportSettings();
    settings->SetNoHourOffset(false);
    m_pProjectData->SetExportSpecExcludeFileName();
    settings->SetOffset(length);
    settings->SetOperation(operation);
    if (SExportController* exporter = m_pProjectController->GetExportController())
        exporter->Export(*settings, true);
    settings->SetOffset(STime(0.0));
}

void STempestoController::Export(SExportSettings* given, const STime& length)
{
    if (given == nullptr)
        return;
    StopPlayAndNotify();
    SExportSettings* settings = GetExportSettings();
    *settings = *given;
    // The offset that came with the given settings is replaced in the copy only; the caller's
    // object keeps its own.
    settings->SetOffset(length);
    if (SExportController* exporter = m_pProjectController->GetExportController())
        exporter->Export(*settings, true);
    settings->SetOffset(STime(0.0));
}

void STempestoController::ResetExportSettings()
{
    // Settings that were never created need no reset, and none are created for it.
    if (m_pExportSettings)
        m_pExportSettings->SetOperation(kExportOperationUser);
}

bool STempestoController::IsExportEnabled() const
{
    const SSeqElementVantrel* vantrel = GetVantrelElement();
    // Version indexes count from 0, so -1 means that no version is chosen and there is nothing to
    // export.
    return vantrel != nullptr && vantrel->GetVersionIndex() > -1;
}

bool STempestoController::IsInsertOpenEnabled() const
{
    // This test has to come first, because the next line dereferences the preview element.
    if (!IsCreated())
        return false;
    const SSoundFile* file = m_pPreviewElement->GetSourceFile();
    return file != nullptr && !file->IsUsageFlagSet(SSoundFileFlags::kCuePreview);
}

short STempestoController::QuickExportToFolder(const SFileSpec& folder, SString* /*name*/)
{
    SExportController* exporter = m_pProjectController->GetExportController();
    // Without an export controller the answer is -50; otherwise it is the controller's own code.
    return exporter != nullptr ? exporter->QuickExportToFolder(folder, nullptr) : static_cast<short>(-50);
}

void STempestoController::Report(const SString& title)
{
    SReportController report;
    report.ShowReport(m_pProjectData.get(), title);
}

// A project without external source information gives an empty string, as it does in
// GetExternalSequenceName.
SString STempestoController::GetExternalProjectName() const
{
    const SExternalSourceInfo* source = m_pProjectData->FindExternalSourceInfo();
    return source != nullptr ? source->GetProjectName() : SString();
}

SString STempestoController::GetExternalSequenceName() const
{
    const SExternalSourceInfo* source = m_pProjectData->FindExternalSourceInfo();
    return source != nullptr ? source->GetSequenceName() : SString();
}

// Clears both halves of an import: the source information behind the two external names, and the
// master marker track that GetMarkerInfo lists. A missing track makes the cast null and is
// skipped.
void STempestoController::ClearFinalCutImport()
{
    m_pProjectData->ClearExternalSourceInfo();
    if (auto* markers = dynamic_cast<SSeqTrackEdit*>(m_pProjectData->GetMasterMarkerTrack().get()))
        markers->ClearElements();
}

// Counts every element on the track, so it can be higher than the number of entries from
// GetMarkerInfo, which leaves out other element types and the ends of named spans.
unsigned long STempestoController::GetMarkerCount() const
{
    const auto* markers = dynamic_cast<const SSeqTrackEdit*>(m_pProjectData->GetMasterMarkerTrack().get());
    return markers != nullptr ? markers->GetNumElements() : 0;
}

void STempestoController::GetMarkerInfo(std::vector<SMarkerInfo>& out) const
{
    out.clear();
    const auto* track = dynamic_cast<const SSeqTrackEdit*>(m_pProjectData->GetMasterMarkerTrack().get());
    if (track == nullptr)
        return;
    // Plain pointers are enough, since the track goes on holding the elements during this call.
    std::vector<const SElementMarker*> markers;
    for (const SElementPtr& element : track->GetElements())
        if (element->GetType() == SElementBase::kMarkerElement)
            markers.push_back(static_cast<const SElementMarker*>(element.get()));

    static const SString kEnd(u" end");
    for (size_t i = 0; i < markers.size(); ++i) {
        const SElementMarker& marker = *markers[i];
        const SString name = marker.GetName(false);
        STime duration(0.0);
        switch (marker.GetMarkerType()) {
        case SElementMarker::kMarkerMusicIn: {
            // Its "Music Out": the one named after it with " end", else the
            // first of its sub-type that follows.
            const SElementMarker* byName = nullptr;
            const SElementMarker* firstOut = nullptr;
            const SString wanted = name + kEnd;
            // The search runs forward only, so it depends on the track's order: a Music Out placed
            // before its Music In is never paired with it.
            for (size_t j = i + 1; j < markers.size(); ++j) {
                const SElementMarker& other = *markers[j];
                if (other.GetMarkerType() != SElementMarker::kMarkerMusicOut ||
                    other.GetMarkerSubType() != marker.GetMarkerSubType())
                    continue;
                // The first candidate is only remembered and the loop goes on, because a named
                // match further along wins. For a Music In "A" at 10 s, with a Music Out "B" at 20
                // s and "A end" at 30 s, the duration is 20 s; without "A end" it would be 10 s.
                if (firstOut == nullptr)
                    firstOut = &other;
                if (other.GetName(false).CompareIgnoreCase(wanted) == 0) {
                    byName = &other;
                    break;
                }
            }
            if (const SElementMarker* out = byName != nullptr ? byName : firstOut)
                duration = out->GetStart() - marker.GetStart();
            break;
        }
        // The continue below acts on the outer loop, so such a marker gets no entry. A Music Out
        // without the suffix is listed, even when a Music In has used it for its duration.
        case SElementMarker::kMarkerMusicOut:
            // The end of a named span is shown with its start.
            if (name.Length() > 3 && name.Right(4) == kEnd)
                continue;
            break;
        default:
            break;
        }
        SMarkerInfo info;
        info.SetName(name);
        info.SetStart(marker.GetStart());
        info.SetType(marker.GetMarkerType());
        info.SetSubType(marker.GetMarkerSubType());
        // Unpaired Music In markers, other types and pairs at the same time keep the duration a
        // new SMarkerInfo starts with.
        if (duration > STime(0.0))
            info.SetDuration(duration);
        out.push_back(info);
    }
}

// ---- Host messages -----------------------------------------------------------------------------

void STempestoController::SendProjectDataToPinnacle()
{
    // Both pointers are null, so this is a bare signal that carries no project or track; the other
    // host messages below work the same way.
    SBroadcast::Get()->BroadcastGlobal(kMsgSendProjectToAvidStudio, false, nullptr, nullptr);
}

void STempestoController::SendCancelRequestToPinnacle()
{
    SBroadcast::Get()->BroadcastGlobal(kMsgCancelToAvidStudio, false, nullptr, nullptr);
}

void STempestoController::SendToAdobe()
{
    SBroadcast::Get()->BroadcastGlobal(kMsgSendToAdobe, nullptr, nullptr);
}

void STempestoController::SendCancelToPremiere()
{
    SBroadcast::Get()->BroadcastGlobal(kMsgSendCancelToAdobe, nullptr, nullptr);
}

void STempestoController::SendToVegas()
{
    SBroadcast::Get()->BroadcastGlobal(kMsgSendToVegas, nullptr, nullptr);
}

void STempestoController::SendCancelToVegas()
{
    SBroadcast::Get()->BroadcastGlobal(kMsgSendCancelToVegas, nullptr, nullptr);
}

void STempestoController::NotifyPluginAvailability()
{
    // No availability is passed on; the window is just told to update its controls.
    ElementChanged();
}

void STempestoController::ElementChanged()
{
    if (m_pNotification != nullptr)
        m_pNotification->UpdateControls();
}

// ---- Drag payload ------------------------------------------------------------------------------

SDragDropContainer::Ptr STempestoController::GetDragDropContainer(juce::Component* window) const
{
    SSeqTrack* track = GetMainVantrelElemTrack();
    if (track == nullptr)
        return nullptr;
    // The project's own shared pointer to the track, so that the payload
    // keeps it when the project is rebuilt during the drag.
    SSeqTrackBasePtr held;
    SSeqTrackBaseVector tracks;
    m_pProjectData->GetTracks(tracks, track->GetUsage());
    // The match is by address, so the payload shares ownership of exactly the track found above
    // and not of another one with the same usage.
    for (const SSeqTrackBasePtr& each : tracks)
        if (each.get() == track)
            held = each;
    if (!held)
        return nullptr;
    SDragDropContainer::Ptr payload(new SDragDropContainer());
    payload->SetKind(SDragDropContainer::kKindTrack);
    payload->SetTrack(held);
    payload->SetInsertFlag(true);
    payload->SetSourceWindow(window);
    // The cast is unchecked, so it relies on each track that GetMainVantrelElemTrack returns being
    // an SSeqTrackEdit.
    const auto* edit = static_cast<const SSeqTrackEdit*>(track);
    const SElementPtr first = edit->GetNumElements() > 0 ? edit->GetElement(0) : SElementPtr();
    const SSoundFile* sound = first ? first->GetSourceFile() : nullptr;
    // An empty track or an element without a file still gives a payload, with cue id 0.
    payload->SetCueID(sound != nullptr ? sound->GetCueID() : 0);
    return payload;
}
