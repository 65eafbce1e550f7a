/*
 * Keeps one sound engine in step with one project: transport, video and volume calls go to the
 * engine, and document, track and undo messages become engine updates. The constructor makes the
 * engine and DisposeSoundEngine deletes it, when the document closes or this object goes; after
 * that the forwarding methods do nothing or give fixed answers such as 0 s. Between the two
 * undo/redo messages m_bUndoRedoPending holds back document changes and track updates other than
 * volume points, and RebuildEngine then catches up in one go. The message handlers return true
 * whatever they did.
 */
#include "SSoundController.h"

#include "SJuceSoundEngine.h"
#include "SProjectController.h"
#include "SProjectData.h"
#include "SSeqTrack.h"

#include <cfloat>

uint32_t SSoundController::s_ulNoOfAlloc = 0;
// Shared by all controllers: the loop setting kept from the start of an undo or redo until its
// end.
bool SSoundController::s_bSavedLoopPlayback = false;

namespace {

// Track change bits of message 5.
constexpr uint32_t kTrackRemoved = 0x1000;
constexpr uint32_t kTrackAdded = 0x2000;
constexpr uint32_t kTrackProperties = 0x4000;
// Rebuild bits reach OnTrackElementsChanged as true and refill bits as false; when both are set,
// rebuild wins.
constexpr uint32_t kElementsRebuild = 0x1 | 0x2;
constexpr uint32_t kElementsRefill = 0x4 | 0x8;
constexpr uint32_t kVolumePoints = 0x380;
// Document change bits after which the engine is re-initialised.
constexpr uint32_t kDocumentReinit = 0x6300f;

} // namespace

// The play range starts as 0 to DBL_MAX, so its end is no practical stop until a range is set.
SSoundController::SSoundController(SProjectData* project) : m_pProject(project), m_playRange(STime(0.0), STime(DBL_MAX))
{
    ++s_ulNoOfAlloc;
    // This controller owns the engine through a raw pointer. The project type picks the audition
    // or the playback engine here, once for the engine's life.
    m_pSoundEngine = new SJuceSoundEngine(m_pProject->GetTrack().get(),
                                          m_pProject->GetProjectType() == SProjectData::kTempestoProject
                                              ? SJuceSoundEngine::kAuditionEngine
                                              : SJuceSoundEngine::kPlaybackEngine);
    m_pSoundEngine->SetPlaybackMode(m_playbackMode);
    // The media manager refers to the engine without owning it; deletion stays with
    // DisposeSoundEngine.
    SMediaMgr::Get()->AddSubController(m_pSoundEngine);
    m_pSoundEngine->SetProjectOffset(m_pProject->GetLeftEdgeOffset());
    m_pSoundEngine->SetTime(m_startTime, true);
    m_pSoundEngine->SetProjectLength(m_pProject->GetProjectLength());
    m_pSoundEngine->SetMasterLevel(m_pProject->GetSoundTrackVolume());
}

SSoundController::~SSoundController()
{
    DisposeSoundEngine(true);
}

// Can run twice, first from OnDocumentClosed and then from the destructor; the null check makes
// the second call do nothing. The engine is stopped before it is deleted, and the pointer is
// cleared because the other methods test it.
void SSoundController::DisposeSoundEngine(bool)
{
    if (m_pSoundEngine == nullptr)
        return;
    m_pSoundEngine->Stop();
    delete m_pSoundEngine;
    m_pSoundEngine = nullptr;
}

// Calls the engine class's static Destroy; the engine this controller owns is deleted by
// DisposeSoundEngine instead.
void SSoundController::Destroy()
{
    SJuceSoundEngine::Destroy();
}

// One soloed group or audio track is enough. The answer goes to the engine with a session rebuild
// and with track property changes.
bool SSoundController::IsSoloing() const
{
    SSeqTrackBaseVector tracks;
    m_pProject->GetTracks(tracks, SSeqTrackBase::kUsageGroup | SSeqTrackBase::kUsageAudio, SSeqTrackBase::kAnyTrack);
    for (const auto& track : tracks)
        if (track->IsSolo())
            return true;
    return false;
}

// ---- transport -------------------------------------------------------------

bool SSoundController::IsPlaying()
{
    return m_pSoundEngine != nullptr && m_pSoundEngine->IsPlaying();
}

bool SSoundController::Stop()
{
    return m_pSoundEngine != nullptr && m_pSoundEngine->Stop();
}

STime SSoundController::GetLength()
{
    return m_pSoundEngine != nullptr ? m_pSoundEngine->GetLength() : STime(0.0);
}

STime SSoundController::GetTime()
{
    return m_pSoundEngine != nullptr ? m_pSoundEngine->GetTime() : STime(0.0);
}

bool SSoundController::SetTime(const STime& t, bool force)
{
    if (m_pSoundEngine != nullptr)
        return m_pSoundEngine->SetTime(t, force);
    // Without an engine the time is only remembered, and not even that if playback was running
    // when the last undo or redo began. The answer is false in both cases.
    if (!m_bWasPlaying)
        m_startTime = t;
    return false;
}

bool SSoundController::Play(bool toRangeEnd)
{
    if (m_pSoundEngine == nullptr)
        return false;
    if (toRangeEnd)
        m_pSoundEngine->SetPlayStop(m_playRange.GetEnd());
    else
        m_pSoundEngine->ClearPlayStop();
    // At (within 50 samples at 44.1 kHz) or beyond the playable end, play
    // starts again from the left edge.
    const double playable = m_pProject->GetPlayableProjectLength().GetDoubleValue();
    // 50 / 44100 is about 1.13 ms: with 60 s playable, a time of 59.9995 starts again from the
    // left edge, while 59.99 plays on.
    const double now = m_pSoundEngine->GetTime().GetDoubleValue();
    if (now > playable || playable - now < 50.0 / 44100.0)
        SetTime(m_pProject->GetLeftEdgeOffset(), true);
    return m_pSoundEngine->Play();
}

void SSoundController::SetLoopPlayback(bool loop, bool force)
{
    // An unchanged setting is not sent again unless force is set. The value is stored even without
    // an engine.
    if (loop == m_bLoopPlayback && !force)
        return;
    m_bLoopPlayback = loop;
    if (m_pSoundEngine != nullptr)
        m_pSoundEngine->SetLoopPlayback(loop);
}

void SSoundController::SetPlaybackMode(eMediaPlaybackMode mode)
{
    m_playbackMode = mode;
    if (m_pSoundEngine != nullptr)
        m_pSoundEngine->SetPlaybackMode(mode);
}

void SSoundController::SetProjectOffset(const STime& offset)
{
    if (m_pSoundEngine != nullptr)
        m_pSoundEngine->SetProjectOffset(offset);
}

// ---- reference video ----------------------------------------------------------

bool SSoundController::SetVideoFile(const SFileSpec& file)
{
    m_videoFile = file;
    // Having no engine counts as success; the file is remembered either way.
    return m_pSoundEngine == nullptr || m_pSoundEngine->SetVideo(m_videoFile);
}

STime SSoundController::GetVideoLength()
{
    return m_pSoundEngine != nullptr ? m_pSoundEngine->GetVideoLength() : STime(0.0);
}

void SSoundController::SetVideoVolume(float volume)
{
    if (m_pSoundEngine != nullptr)
        m_pSoundEngine->SetVideoVolume(volume);
}

void SSoundController::SetVideoWindowVisible(bool show)
{
    if (m_pSoundEngine != nullptr)
        m_pSoundEngine->SetVideoWindowVisible(show);
}

void SSoundController::SetVideoVisorVisible(bool visible)
{
    if (m_pSoundEngine != nullptr)
        m_pSoundEngine->SetVideoVisorVisible(visible);
}

void SSoundController::setVideoVisorAlwaysOnTop(bool onTop)
{
    if (m_pSoundEngine != nullptr)
        m_pSoundEngine->setVideoVisorAlwaysOnTop(onTop);
}

void SSoundController::ResetVideoWindow()
{
    if (m_pSoundEngine != nullptr)
        m_pSoundEngine->ResetVideoWindow();
}

juce::Component* SSoundController::GetVlcComp()
{
    return m_pSoundEngine != nullptr ? m_pSoundEngine->getVlcComp() : nullptr;
}

void SSoundController::SetVideoComponent(juce::Component* component)
{
    // Static on the engine class, so it needs no engine of this controller and is not tied to this
    // project.
    SJuceSoundEngine::SetVideoComponent(component);
}

void SSoundController::SetVideoWindow(void* window)
{
    SJuceSoundEngine::SetVideoWindow(window);
}

// ---- messages -----------------------------------------------------------------

bool SSoundController::OnFileClosed(SSoundFile* file)
{
    // Files are not tied to a document here, so the message is passed on without the document
    // check the other handlers make.
    if (m_pSoundEngine != nullptr)
        m_pSoundEngine->OnFileClosed(file);
    return true;
}

bool SSoundController::OnDocumentOpened(SProjectController* controller)
{
    if (IsThisDocument(controller))
        RebuildEngine(false);
    return true;
}

// Stops the engine, hands it the project's current offset, start time, length and level, and only
// then rebuilds the session. keepVideo is passed through: false for a newly opened document, true
// after an undo or redo.
void SSoundController::RebuildEngine(bool keepVideo)
{
    if (m_pSoundEngine == nullptr)
        return;
    m_pSoundEngine->Stop();
    m_pSoundEngine->SetProjectOffset(m_pProject->GetLeftEdgeOffset());
    m_pSoundEngine->SetMessageID(m_pProjectController);
    // The start time may not lie before the left edge: with an edge at 2 s, a start of 0 becomes
    // 2.
    if (m_startTime < m_pProject->GetLeftEdgeOffset())
        m_startTime = m_pProject->GetLeftEdgeOffset();
    m_pSoundEngine->SetTime(m_startTime, true);
    m_pSoundEngine->SetProjectLength(m_pProject->GetProjectLength());
    m_pSoundEngine->SetMasterLevel(m_pProject->GetSoundTrackVolume());
    m_pSoundEngine->RebuildSession(IsSoloing(), keepVideo);
}

bool SSoundController::OnDocumentClosed(SProjectController* controller)
{
    // Only the constructor makes an engine, so this controller stays without one from here on.
    if (IsThisDocument(controller))
        DisposeSoundEngine(true);
    return true;
}

bool SSoundController::OnDocumentChanged(SProjectController* controller, const SBitFlags& changes)
{
    // Changes during an undo or redo can be skipped because the closing RebuildEngine sets the
    // length and the session again.
    if (!IsThisDocument(controller) || m_bUndoRedoPending || m_pSoundEngine == nullptr)
        return true;
    m_pSoundEngine->SetProjectLength(m_pProject->GetProjectLength());
    if (changes.IsAnyFlagSet(kDocumentReinit))
        m_pSoundEngine->ReinitSoundEngine();
    return true;
}

bool SSoundController::OnDocumentSwitchCurrent(SProjectController* controller)
{
    // Playback stops whichever document becomes current, this one included.
    Stop();
    if (m_pSoundEngine == nullptr)
        return true;
    if (IsThisDocument(controller))
        m_pSoundEngine->BroadcastPlayheadLocate();
    else
        m_pSoundEngine->OnDocumentSwitchCurrent();
    return true;
}

bool SSoundController::OnSoundtrackVolumeChanged(SProjectController* controller, const float volume)
{
    if (IsThisDocument(controller) && m_pSoundEngine != nullptr)
        m_pSoundEngine->SetMasterLevel(volume);
    return true;
}

// Playable tracks are handled in the first block, but while an undo or redo is pending they fall
// through to the volume check below. There the engine is told about the parent of the volume
// track, not the volume track itself.
bool SSoundController::OnTrackChanged(SProjectController* controller, SSeqTrackBase* base, SBitFlags& changes)
{
    if (!IsThisDocument(controller) || m_pSoundEngine == nullptr || base == nullptr)
        return true;
    auto* track = dynamic_cast<SSeqTrack*>(base);
    const bool playable = base->IsUsage(SSeqTrackBase::kUsageGroup) || base->IsUsage(SSeqTrackBase::kUsageAudio);
    if (track != nullptr && playable && !m_bUndoRedoPending) {
        // Removal ends the handling, so no further bits are applied to a track the engine has just
        // been told is deleted.
        if (changes.IsAnyFlagSet(kTrackRemoved)) {
            m_pSoundEngine->OnTrackDeleted(track);
            return true;
        }
        // Added outranks properties, but the element bits are still looked at: 0x2001 adds the
        // track and then rebuilds its elements, while 0x6000 only adds it.
        if (changes.IsAnyFlagSet(kTrackAdded))
            m_pSoundEngine->OnTrackAdded(track, true);
        else if (changes.IsAnyFlagSet(kTrackProperties))
            m_pSoundEngine->OnTrackPropChanged(track, IsSoloing());
        if (changes.IsAnyFlagSet(kElementsRebuild))
            m_pSoundEngine->OnTrackElementsChanged(track, true);
        else if (changes.IsAnyFlagSet(kElementsRefill))
            m_pSoundEngine->OnTrackElementsChanged(track, false);
        return true;
    }
    // Volume points reach the engine during an undo or redo as well.
    if ((base->GetUsage() & SSeqTrackBase::kUsageVolumeTrack) != 0 && changes.IsAnyFlagSet(kVolumePoints))
        if (auto* parent = dynamic_cast<SSeqTrack*>(base->GetParentTrack()))
            m_pSoundEngine->OnVolumeChanged(parent);
    return true;
}

// Status 1 opens the undo or redo step and any other value closes it. The opening saves the
// playing state, loop setting and time; the closing rebuilds the engine and puts them back.
bool SSoundController::OnUndoRedoStatus(SProjectController* controller, uint32_t status)
{
    if (!IsThisDocument(controller))
        return true;
    if (status == 1) {
        if (m_pSoundEngine != nullptr) {
            // Must be read before Stop, which would make the answer false.
            m_bWasPlaying = IsPlaying();
            s_bSavedLoopPlayback = m_bLoopPlayback;
            Stop();
            m_startTime = GetTime();
        }
        m_bUndoRedoPending = true;
        return true;
    }
    // Cleared before the rebuild, so track and document changes are handled normally again from
    // here.
    m_bUndoRedoPending = false;
    // The step changed tracks, not the video: the player stays open.
    RebuildEngine(true);
    SetTime(m_startTime, true);
    // The saved time has been used; a later rebuild starts from 0, or from the left edge if that
    // is later.
    m_startTime = STime(0.0);
    m_bLoopPlayback = s_bSavedLoopPlayback;
    if (m_pSoundEngine != nullptr) {
        m_pSoundEngine->SetLoopPlayback(m_bLoopPlayback);
        // The player follows the video panel (and opens the video should it
        // be closed).
        m_pSoundEngine->ResetVideoWindow();
    }
    // Resumes last, once session, time and loop setting are back, and without a stop at the play
    // range's end.
    if (m_bWasPlaying)
        Play(false);
    return true;
}

bool SSoundController::OnReinitSoundEngine(SProjectController* controller)
{
    if (IsThisDocument(controller) && m_pSoundEngine != nullptr)
        m_pSoundEngine->ReinitSoundEngine();
    return true;
}
