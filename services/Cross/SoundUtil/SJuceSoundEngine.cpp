#include "SJuceSoundEngine.h"

#include "CAudioGroupTrack.h"
#include "CAudioRegion.h"
#include "CAudioSession.h"
#include "CAudioTrack.h"
#include "CDeviceManager.h"
#include "CEngineErrors.h"
#include "CReaderPool.h"
#include "CSoundEngineUtil.h"
#include "CVideoPlayer.h"
#include "CVolumePoint.h"
#include "SLogFile.h"
#include "SParam.h"
#include "SParamTrack.h"
#include "SSeqTrack.h"
#include "SSoundClipIterator.h"
#include "SSoundFile.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstdio>
#include <memory>

bool SJuceSoundEngine::m_editSmoothingEnabled = true;
bool SJuceSoundEngine::s_bEnable32bitFloatOutput = true;
bool SJuceSoundEngine::s_bPrepareDeviceWithFirstEngine = false;
juce::Component* SJuceSoundEngine::s_pVideoComponent = nullptr;
void* SJuceSoundEngine::s_pVideoWnd = nullptr;

namespace {

constexpr int kSessionRate = 48000;

void Log(const char* text)
{
    SLogFile::Get()->Log(text);
}

// A time as a sample count at rate, widened with its sign.
int64_t Nearest(const STime& t, double rate)
{
    return int64_t(t.GetNearestSample(rate));
}

float ValidGain(float gain)
{
    return CVolumePoint::isValidVolume(gain) ? gain : 1.0f;
}

void AppendPoint(CVolumeCurve& curve, int64_t position, float gain)
{
    curve.add(new CVolumePoint(uint64_t(position < 0 ? 0 : position), ValidGain(gain)));
}

} // namespace

SJuceSoundEngine::SJuceSoundEngine(SSeqTrack* root, eEngineUse use)
    : SSoundEngineBase(kMediaControllerSoundEngine, STime(-1.0)), m_pRootTrack(root)
{
    Log("Sound engine create...");
    Log("Sound engine mixer create");
    m_mixer.deviceManager().SetBlacklistDrivers(&m_blacklist);
    // An export adapter leaves the device to the documents: listing the
    // devices alone would close the one a document plays on.
    if (use == kExportEngine)
        m_mixer.setExportOnly();
    m_bDeviceListPending = use == kAuditionEngine;
    if (use == kPlaybackEngine && s_bPrepareDeviceWithFirstEngine)
        PrepareDevice();
    m_mixer.setDeviceArrivedHandler([this] { PlayWhenDeviceArrived(); });
    m_mixer.init(!m_bDeviceListPending);
    Log("Sound engine session create");
    auto* session = new CAudioSession();
    Log("Sound engine session sample rate create");
    int error = 0;
    session->setSampleRate(kSessionRate, error);
    Log("Sound engine session set create");
    m_sessions.push_back(session);
    Log("Sound engine mixer set");
    m_mixer.setSession(session, error);
    m_editSmoothingEnabled = true;
    m_videoVolume = 1.0f;
    Log("Sound engine create done");
}

SJuceSoundEngine::~SJuceSoundEngine()
{
    m_mixer.setPlayState(3, false, true);
    SMediaGroup::StopEngine(nullptr);
    m_mixer.clearEngine(true);
    m_mixer.deleteVideoSoundtrack();
    m_mixer.videoPlayer().close();
    m_mixer.closeSession(true);
    destroySessions();
}

void SJuceSoundEngine::Destroy()
{
    s_bPrepareDeviceWithFirstEngine = false;
    CDeviceManager::Destroy();
    CSoundEngineUtil::closeApp();
}

void SJuceSoundEngine::PrepareDevice(bool now)
{
    s_bPrepareDeviceWithFirstEngine = !now;
    if (!now)
        return;
    // Lives as long as the process: the worker asks it until the device is ready.
    static SBlacklistDriver blacklist;
    CDeviceManager::PrepareInBackground(&blacklist);
}

void SJuceSoundEngine::EndDevicePreparation()
{
    CDeviceManager::EndPreparation();
}

void SJuceSoundEngine::OpenPendingDevice()
{
    if (!m_bDeviceListPending)
        return;
    m_bDeviceListPending = false;
    // Made ready on a worker, as a document's device is: nothing when it is open or being made ready already.
    PrepareDevice();
    m_mixer.init(true);
    // A device that is being made ready is taken up once it is open (CMixer::deviceArrived sets the mixer up).
    if (!m_mixer.deviceManager().waitingForDevice())
        ReinitSoundEngine();
}

void SJuceSoundEngine::PlayWhenDeviceArrived()
{
    if (!m_bPlayWhenDeviceArrives)
        return;
    m_bPlayWhenDeviceArrives = false;
    PlayEngine(nullptr);
    // The play counted as playing while it waited: one that cannot start now (no device opened, or it will not
    // play the session) is told as stopped at once, GetPlayError saying why, as a play that failed when asked.
    if (!IsPlaying()) {
        char line[96];
        std::snprintf(line, sizeof line, "Sound engine play failed once the device was ready: error %d",
                      GetPlayError());
        Log(line);
        BroadcastPlayStateChanged();
    }
}

void SJuceSoundEngine::ShowConfigureDialog()
{
    CDeviceManager::ShowConfigureDialog();
    SMediaMgr* manager = SMediaMgr::Get();
    for (size_t i = 0; i < manager->NumberControllers(); ++i)
        if (auto* engine = dynamic_cast<SJuceSoundEngine*>(manager->GetSubController(i))) {
            if (engine->m_bDeviceListPending)
                continue; // takes the choice up when it first plays
            int error = 0;
            engine->m_mixer.showDeviceSetup(error);
        }
}

void SJuceSoundEngine::destroySessions()
{
    while (!m_sessions.empty()) {
        delete m_sessions.back();
        m_sessions.pop_back();
    }
}

int64_t SJuceSoundEngine::SessionSamples(const STime& t) const
{
    const int rate = m_mixer.sessionSampleRate() > 0 ? m_mixer.sessionSampleRate() : kSessionRate;
    return Nearest(t, rate);
}

void SJuceSoundEngine::clearEngineOnce(bool stopControllers)
{
    if (m_bEngineCleared)
        return;
    m_bEngineCleared = true;
    if (stopControllers)
        StopEngine(nullptr);
    m_mixer.clearEngine(true);
}

// ---- document and track changes -------------------------------------------

void SJuceSoundEngine::OnDocumentOpened(bool soloing)
{
    RebuildSession(soloing, false);
}

void SJuceSoundEngine::RebuildSession(bool soloing, bool keepVideo)
{
    m_bSoloMode = soloing;
    StopEngine(nullptr);
    m_mixer.clearEngine(true);
    m_mixer.deleteVideoSoundtrack();
    if (!keepVideo)
        m_mixer.videoPlayer().close();
    m_mixer.closeSession(true);
    destroySessions();

    uint32_t rate = kSessionRate;
    GetFormat(&rate, nullptr, nullptr);
    auto* session = new CAudioSession();
    int error = 0;
    session->setSampleRate(int(rate), error);
    m_sessions.push_back(session);
    m_mixer.setSession(session, error);

    if (m_pRootTrack != nullptr) {
        if (m_pRootTrack->IsUsage(SSeqTrackBase::kUsageAudio)) {
            OnTrackAdded(m_pRootTrack, false);
        } else {
            SSeqTrackBaseVector tracks;
            m_pRootTrack->GetChildTracks(tracks, SSeqTrackBase::kUsageGroup | SSeqTrackBase::kUsageAudio,
                                         SSeqTrackBase::kAnyTrack, true);
            for (const auto& child : tracks)
                if (auto* track = dynamic_cast<SSeqTrack*>(child.get()))
                    OnTrackAdded(track, false);
        }
    }
    m_mixer.reinit(true);
}

void SJuceSoundEngine::OnDocumentSwitchCurrent()
{
    StopEngine(nullptr);
    m_mixer.clearEngine(true);
    m_mixer.deleteVideoSoundtrack();
    m_mixer.videoPlayer().close();
}

void SJuceSoundEngine::OnTrackAdded(SSeqTrack* track, bool rebuild)
{
    if (track == nullptr)
        return;
    if (rebuild)
        clearEngineOnce(true);
    CAudioSession* first = session();
    auto* parent = dynamic_cast<SSeqTrack*>(track->GetParentTrack());
    if (track->IsLayerTrack() && parent != nullptr) {
        // Once: a group that came whole brought its layers with it.
        if (trackFromTnrTrack(track) != nullptr)
            return;
        CAudioGroupTrack* group = getOrCreateGroupTrack(parent);
        if (group == nullptr || !track->IsUsage(SSeqTrackBase::kUsageAudio))
            return;
        copyTrack(parent, group, first);
        if (first != nullptr) {
            const juce::ScopedLock lock(first->sessionMutex());
            if (CAudioTrack* sub = group->createTrack(track)) {
                copyTrack(track, sub, first);
                group->setNumChannels();
            }
        }
        return;
    }
    if (track->IsUsage(SSeqTrackBase::kUsageAudio) && first != nullptr) {
        const juce::ScopedLock lock(first->sessionMutex());
        if (CAudioTrack* engineTrack = first->createTrack(track))
            copyTrack(track, engineTrack, first);
        return;
    }
    // A group that comes whole (a cue's track duplicated) plays through its
    // layers, as when the session is built.
    if (track->IsUsage(SSeqTrackBase::kUsageGroup) && trackFromTnrTrack(track) == nullptr) {
        SSeqTrackBaseVector layers;
        track->GetChildTracks(layers, SSeqTrackBase::kUsageAudio, SSeqTrackBase::kAnyTrack, false);
        for (const auto& layer : layers)
            if (auto* each = dynamic_cast<SSeqTrack*>(layer.get()); each != nullptr && each->IsLayerTrack())
                OnTrackAdded(each, false);
    }
}

void SJuceSoundEngine::OnTrackDeleted(SSeqTrack* track)
{
    clearEngineOnce(true);
    for (CAudioSession* each : m_sessions) {
        const juce::ScopedLock lock(each->sessionMutex());
        if (each->deleteTrack(track))
            break;
    }
}

void SJuceSoundEngine::OnTrackElementsChanged(SSeqTrack* track, bool rebuild)
{
    CAudioSession* first = session();
    if (first == nullptr)
        return;
    CAudioTrack* engineTrack = trackFromTnrTrack(track);
    if (engineTrack == nullptr)
        return;
    if (rebuild)
        clearEngineOnce(false);
    {
        const juce::ScopedLock lock(first->sessionMutex());
        copyTrack(track, engineTrack, first);
        // A layer's width is its group's when it is the widest.
        for (CAudioTrack* each : first->tracks())
            if (auto* group = dynamic_cast<CAudioGroupTrack*>(each))
                if (group->tracks().contains(engineTrack))
                    group->setNumChannels();
    }
    // The mixer's rings and threads have the width the tracks had when they
    // were made: a track that became wider or narrower (an element of another
    // channel count enabled, say) plays only once the mixer was stopped, set
    // up again and started where it was. Threads that are down are set up by
    // the next play.
    if (!m_bEngineCleared && m_mixer.isReadyToPlay() && m_mixer.channelLayoutChanged())
        m_mixer.reinit(true);
}

void SJuceSoundEngine::OnTrackPropChanged(SSeqTrack* track, bool soloing)
{
    m_bSoloMode = soloing;
    if (CAudioTrack* engineTrack = trackFromTnrTrack(track)) {
        engineTrack->solo(track->IsSolo());
        engineTrack->mute(!track->IsEnabled());
    }
}

void SJuceSoundEngine::OnVolumeChanged(SSeqTrack* track)
{
    CAudioSession* first = session();
    if (first == nullptr)
        return;
    if (CAudioTrack* engineTrack = trackFromTnrTrack(track)) {
        const juce::ScopedLock lock(first->sessionMutex());
        copyTrackVolume(track, engineTrack, first);
    }
}

void SJuceSoundEngine::ReinitSoundEngine()
{
    m_bEngineCleared = false;
    m_mixer.reinit(true);
}

// ---- finding engine tracks ---------------------------------------------------

CAudioTrack* SJuceSoundEngine::trackFromTnrTrack(SSeqTrack* track) const
{
    for (CAudioSession* each : m_sessions)
        for (CAudioTrack* engineTrack : each->tracks())
            if (engineTrack->tnrTrack() == track)
                return engineTrack;
    for (CAudioSession* each : m_sessions) {
        CAudioTrack* match = nullptr;
        for (CAudioTrack* engineTrack : each->tracks())
            if (auto* group = dynamic_cast<CAudioGroupTrack*>(engineTrack))
                for (CAudioTrack* sub : group->tracks())
                    if (sub->tnrTrack() == track) {
                        match = sub;
                        break;
                    }
        if (match != nullptr)
            return match;
    }
    return nullptr;
}

CAudioGroupTrack* SJuceSoundEngine::getOrCreateGroupTrack(SSeqTrack* parent)
{
    for (CAudioSession* each : m_sessions)
        for (CAudioTrack* engineTrack : each->tracks())
            if (engineTrack->tnrTrack() == parent)
                if (auto* group = dynamic_cast<CAudioGroupTrack*>(engineTrack))
                    return group;
    CAudioSession* first = session();
    if (first == nullptr)
        return nullptr;
    const juce::ScopedLock lock(first->sessionMutex());
    return first->createGroupTrack(parent);
}

// ---- clips to regions -----------------------------------------------------------

bool SJuceSoundEngine::copyTrack(SSeqTrack* track, CAudioTrack* audioTrack, CAudioSession* session)
{
    if (track == nullptr || audioTrack == nullptr || session == nullptr)
        return false;
    audioTrack->setName(track->GetName().GetJuceString());
    audioTrack->solo(track->IsSolo());
    audioTrack->mute(!track->IsEnabled());
    audioTrack->destroyRegions();
    audioTrack->destroyFadeCurve();

    const int rate = session->sampleRate();
    SSoundClipIterator clips;
    clips.SetAssemblySRate(uint32_t(rate));
    clips.Initialize(track, 2);
    clips.OnUpdateClips();
    clips.SeekPosition(STime(0.0));

    SSoundClip clip;
    const SSoundClip* work = nullptr;
    int64_t previousEnd = 0;
    int64_t previousSourceEnd = 0;
    // A fitted cue brings thousands of clips of a handful of files: each file's path is made once.
    const SSoundFile* pathOf = nullptr;
    juce::String path;
    const bool logging = SLogFile::Get()->IsEnabled();
    while (clips.GetNextClip(&clip, &work, nullptr) == SSoundClipIterator::kClipDelivered && work != nullptr) {
        SSoundFile* file = work->GetSourceFile();
        if (file == nullptr)
            continue;
        if (file != pathOf) {
            path = file->GetFile().GetPath().GetJuceString();
            pathOf = file;
        }
        auto* region = new CAudioRegion(session);
        audioTrack->regions().add(region);
        // The region's owner data is the track's own clip, which the
        // iterator's snapshot keeps alive only while it runs: the engine
        // never reads it, it only identifies the region.
        region->setTnrRegion(nullptr);
        region->setBlockSize(session->blockSize());
        int error = 0;
        region->setSampleRate(rate, error);

        if (path != region->filepath() && !region->setFilepath(path, error, false)) {
            // A region that the mixer cannot read never stays in the session.
            audioTrack->regions().removeObject(region, true);
            audioTrack->setNumChannels();
            return false;
        }

        const double fileRate = double(file->GetSampleRate() > 0 ? file->GetSampleRate() : uint32_t(rate));
        const int64_t start = Nearest(work->GetStart(), rate);
        region->setTrackStart(uint64_t(start < 0 ? 0 : start), error);
        const int64_t fileStart = Nearest(work->GetSourceRange().GetStart(), fileRate);
        region->setFileStart(uint64_t(fileStart < 0 ? 0 : fileStart), error);
        int64_t length = Nearest(work->GetStart() + work->GetSourceRange().GetLength(), rate) - start;
        if (length < 0)
            length = 0;
        if (int(fileRate) != rate)
            length = int64_t(std::floor(double(length) * fileRate / double(rate) + 0.05));
        region->setLen(uint64_t(length), error);

        // Fades: the clip's own fades when it cross-fades, the envelope's
        // points when it is active, unity otherwise. Region fades and curve
        // points are session positions, so fade lengths count at the
        // session's rate.
        const SEnvelope& envelope = work->GetEnvelope();
        CVolumeCurve& fades = audioTrack->fadeCurve();
        const int64_t end = start + length;
        if (envelope.IsCrossfade()) {
            region->setFadeInLen(uint64_t(Nearest(envelope.GetFadeInLength(), rate)), error);
            region->setFadeOutLen(uint64_t(Nearest(envelope.GetFadeOutLength(), rate)), error);
        } else if (envelope.IsActive()) {
            const bool noFadeIn = envelope.GetFadeInLength() <= STime(0.0);
            const bool noFadeOut = envelope.GetFadeOutLength() <= STime(0.0);
            if (noFadeIn && noFadeOut) {
                AppendPoint(fades, start, envelope.GetSustainStartGain());
                AppendPoint(fades, end, envelope.GetSustainEndGain());
            } else {
                if (!noFadeIn) {
                    AppendPoint(fades, start, envelope.GetStartGain());
                    AppendPoint(fades, start + Nearest(envelope.GetFadeInLength(), rate),
                                envelope.GetSustainStartGain());
                }
                if (!noFadeOut) {
                    AppendPoint(fades, end - Nearest(envelope.GetFadeOutLength(), rate), envelope.GetSustainEndGain());
                    AppendPoint(fades, end, envelope.GetEndGain());
                }
            }
        } else {
            AppendPoint(fades, start, 1.0f);
            AppendPoint(fades, end, 1.0f);
        }

        // Continuity: edges that nearly meet point at a rounding fault.
        const int64_t trackStart = int64_t(region->trackStart());
        const int64_t sourceStart = int64_t(region->fileStart());
        char line[512];
        if (logging && trackStart != previousEnd && std::llabs(trackStart - previousEnd) < 5) {
            std::snprintf(line, sizeof line, "File %s: clip end %ld, next start %ld",
                          file->GetFile().GetFileName().ToUTF8().c_str(), long(previousEnd), long(trackStart));
            Log(line);
        }
        if (logging && sourceStart != previousSourceEnd && std::llabs(sourceStart - previousSourceEnd) < 5) {
            std::snprintf(line, sizeof line, "File %s: source end %ld, next start %ld",
                          file->GetFile().GetFileName().ToUTF8().c_str(), long(previousSourceEnd), long(sourceStart));
            Log(line);
        }
        previousEnd = trackStart + int64_t(region->len());
        previousSourceEnd = sourceStart + int64_t(region->storedLength());
    }

    // The widest region's channels, once all are in.
    audioTrack->setNumChannels();
    const bool result = copyTrackVolume(track, audioTrack, session);
    if (m_editSmoothingEnabled)
        applyEditSmoothing(audioTrack);
    audioTrack->setDefaultXFades();
    return result;
}

bool SJuceSoundEngine::copyTrackVolume(SSeqTrack* track, CAudioTrack* audioTrack, CAudioSession* session)
{
    if (track == nullptr || audioTrack == nullptr)
        return false;
    audioTrack->destroyVolumeCurve();
    SParamTrack* volume = track->GetVolumeTrack();
    if (volume == nullptr)
        return true;
    if (m_bSoloMode && !track->IsSolo())
        return true;
    if (!track->IsEnabled() && !track->IsSolo())
        return true;
    const int rate = session != nullptr ? session->sampleRate() : kSessionRate;
    for (uint32_t i = 0; i < volume->GetNumParams(); ++i) {
        auto param = boost::dynamic_pointer_cast<SParam>(volume->GetParam(i));
        if (param == nullptr)
            continue;
        AppendPoint(audioTrack->volumeCurve(), Nearest(param->GetStart(), rate), param->GetValue());
    }
    return true;
}

void SJuceSoundEngine::applyEditSmoothing(CAudioTrack* audioTrack)
{
    const CAudioSession* first = session();
    const uint64_t fade = first != nullptr ? uint64_t(first->sampleRate() / 1000) : 480;
    auto& regions = audioTrack->regions();
    int error = 0;
    for (int i = 0; i < regions.size(); ++i) {
        CAudioRegion* region = regions[i];
        const int64_t end = int64_t(region->trackStart() + region->len());
        // The source end in file samples, where the next region's file start
        // counts too.
        const int64_t sourceEnd = int64_t(region->fileStart() + region->storedLength());
        if (i + 1 == regions.size()) {
            if (region->fadeOutLen() == 0)
                region->setFadeOutLen(fade, error);
            break;
        }
        CAudioRegion* next = regions[i + 1];
        const bool seamless =
            std::llabs(int64_t(next->trackStart()) - end) < 3 && std::llabs(int64_t(next->fileStart()) - sourceEnd) < 3;
        if (!seamless) {
            if (region->fadeOutLen() == 0)
                region->setFadeOutLen(fade, error);
            if (next->fadeInLen() == 0)
                next->setFadeInLen(fade, error);
        }
        if (i == 0 && region->fadeInLen() == 0)
            region->setFadeInLen(fade, error);
    }
}

// ---- transport ------------------------------------------------------------------

bool SJuceSoundEngine::Play()
{
    if (IsPlaying())
        return true;
    return SSoundEngineBase::Play() && IsPlaying();
}

void SJuceSoundEngine::PlayEngine(SMediaController* except)
{
    m_playError = 0;
    // A structural change (or another document becoming current) stopped the
    // mixer's threads until a re-initialisation; the session is complete, so
    // play sets the mixer up now.
    if (m_bDeviceListPending)
        OpenPendingDevice();
    else if (!m_mixer.deviceManager().waitingForDevice() && (m_bEngineCleared || !m_mixer.isReadyToPlay()))
        ReinitSoundEngine();
    // The device is being made ready: the play starts once it is open.
    if (m_mixer.deviceManager().waitingForDevice()) {
        m_bPlayWhenDeviceArrives = true;
        return;
    }
    m_mixer.setStartPosition(SessionSamples(m_currentTime), true);
    int error = 0;
    if (!m_mixer.setPlayState(1, false, true, &error)) {
        // Nothing else starts without the sound. Without a device the mixer
        // has no session set up, which it tells as a rate it cannot play.
        if (CDeviceManager::audioDeviceManager().getCurrentAudioDevice() == nullptr)
            error = CEngineError::kNoOutputDevice;
        m_playError = error != 0 ? error : CEngineError::kBadSampleRate;
        return;
    }
    SSoundEngineBase::PlayEngine(except);
}

void SJuceSoundEngine::SetTimeEngine(const STime& t, SMediaController* except, bool force)
{
    m_currentTime = t;
    m_mixer.setStartPositionNoCue(SessionSamples(t));
    SSoundEngineBase::SetTimeEngine(t, except, force);
}

void SJuceSoundEngine::StopEngine(SMediaController* except)
{
    // Only a play the mixer runs moves the playhead; one that waited for the device did not start.
    const bool wasPlaying = m_mixer.getPlayState() == 1;
    m_bPlayWhenDeviceArrives = false;
    m_mixer.setPlayState(3, false, true);
    // The playhead stays where the sound stopped, which the video's picture
    // shows too, not where it was last read while playing.
    if (wasPlaying)
        m_currentTime = MixerTime();
    SMediaGroup::StopEngine(except);
}

bool SJuceSoundEngine::IsPlaying()
{
    // A play that waits for the device counts: a stop forgets it.
    return m_bPlayWhenDeviceArrives || m_mixer.getPlayState() == 1;
}

STime SJuceSoundEngine::MixerTime() const
{
    const int rate = m_sessions.empty() ? kSessionRate : m_sessions.front()->sampleRate();
    const auto position = uint32_t(uint64_t(m_mixer.getPosition()) & 0xFFFFFFFFu);
    return STime(double(position) / double(rate));
}

STime SJuceSoundEngine::GetTime()
{
    // A play that waits for the device leaves the time where it was set.
    if (m_mixer.getPlayState() == 1)
        m_currentTime = MixerTime();
    return m_currentTime;
}

void SJuceSoundEngine::SetProjectLength(const STime& length)
{
    if (length == m_projectLength)
        return;
    m_projectLength = length;
    m_mixer.setEndPosition(SessionSamples(length));
}

void SJuceSoundEngine::SetLoopPlayback(bool loop)
{
    SSoundEngineBase::SetLoopPlayback(loop);
    m_mixer.setLoopPlayback(loop);
}

void SJuceSoundEngine::SetMasterLevel(float level)
{
    m_mixer.setMasterVolume(level);
}

void SJuceSoundEngine::GetMeter(long channel, float* level, float* peak)
{
    float meters[2] = {0.0f, 0.0f};
    m_mixer.getMeters(channel, meters);
    if (level != nullptr)
        *level = meters[0];
    if (peak != nullptr)
        *peak = meters[1];
}

// ---- file test -------------------------------------------------------------------

bool SJuceSoundEngine::canReadAudioFile(const SFileSpec& file, uint32_t& sampleRate, uint64_t& length,
                                        uint16_t& channels, uint16_t&, int32_t& error)
{
    CSoundEngineUtil::startApp();
    error = 0;
    const SString path = file.GetPath();
    if (path.IsEmpty()) {
        error = 2;
        return false;
    }
    const juce::File target(path.GetJuceString());
    std::unique_ptr<juce::FileInputStream> input(target.createInputStream());
    if (input == nullptr || input->failedToOpen()) {
        error = 1;
        return false;
    }
    input.reset();
    // The engine's own readers: a library file ("KDSS" in place of "RIFF")
    // is read through a view that shows "RIFF", and no file is written to.
    CReaderPool pool;
    const juce::AudioFormatReader* reader = pool.readerForFile(target.getFullPathName());
    if (reader == nullptr) {
        error = 1;
        return false;
    }
    sampleRate = uint32_t(reader->sampleRate);
    length = uint64_t(reader->lengthInSamples);
    channels = uint16_t(reader->numChannels);
    return true;
}
