// The engine adapter's exports: offline renders of its session into WAV or
// AIFF files, and the sound of a video into a WAV file.
#include "CAudioRenderInfo.h"
#include "CEngineErrors.h"
#include "CVideoExportOptions.h"
#include "SAppInfo.h"
#include "SErrorCodes.h"
#include "SExportSettings.h"
#include "SFileOps.h"
#include "SJuceSoundEngine.h"
#include "SLog.h"
#include "SProgressBoxBase.h"
#include "SSoundtrackVideoMux.h"
#include "VideoSoundExtractor.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include <unistd.h>

namespace {

constexpr int16_t kDeleteFailed = kFileBusyErr;
constexpr int16_t kBadParameter = kParamErr;
constexpr int16_t kUserCanceled = kUserCanceledErr;
constexpr int kPollMilliseconds = 10;

// How each export kind renders.
struct ExportKind {
    int32_t kind;
    int renderType;
    bool fromProjectOffset; // else from the mixer's start position (the engine's time)
};

constexpr ExportKind kExportKinds[] = {
    {kExportTypeFullSoundtrack, kRenderMix, true},  {kExportTypeCurrentSelection, kRenderMix, false},
    {kExportTypeEachTrack, kRenderTracks, true},    {kExportTypeLayers, kRenderLayers, true},
    {kExportTypeSelectedBlocks, kRenderMix, false},
};

const ExportKind* FindKind(int32_t kind)
{
    for (const ExportKind& each : kExportKinds)
        if (each.kind == kind)
            return &each;
    return nullptr;
}

// The system's code of a render that failed or did not start with the
// engine's code `error`: what the user is told names the reason.
int16_t RenderFailureCode(int error, int16_t otherwise)
{
    switch (error) {
    case CEngineError::kDiskFull:
        return kDiskFullErr;
    case CEngineError::kNoPermission:
        return kWritePermissionErr;
    case CEngineError::kReadOnlyVolume:
        return kVolumeLockedErr;
    default:
        return otherwise;
    }
}

} // namespace

bool SJuceSoundEngine::MayReplace(const SFileSpec& file)
{
    const std::filesystem::path path(file.GetPath().ToUTF8());
    std::error_code ec;
    const auto status = std::filesystem::symlink_status(path, ec);
    if (ec || !std::filesystem::exists(status))
        return true;
    // A folder, a device or a file the user made read-only is never written over.
    return std::filesystem::is_regular_file(std::filesystem::status(path, ec)) && !ec &&
           ::access(path.c_str(), W_OK) == 0;
}

std::vector<SFileSpec> SJuceSoundEngine::GetExportedFiles() const
{
    return m_exportedFiles;
}

int16_t SJuceSoundEngine::ExportFile(const SFileSpec& destination, SExportSettings& settings)
{
    m_exportedFiles.clear();
    m_mixer.setExportOnly();
    // The render replaces the destination only once the new file is complete.
    if (!MayReplace(destination))
        return kDeleteFailed;
    const ExportKind* kind = FindKind(settings.GetExportType());
    if (kind == nullptr)
        return kBadParameter;

    SProgressBoxBase* progress = settings.GetProgressBox();
    if (progress != nullptr) {
        progress->SetCanCancel(true);
        progress->Begin();
        progress->SetTitle(SAppInfo::Get()->GetName());
        progress->SetTaskMessage(SString(u"Progress..."));
        progress->SetMaximumValue(100);
        progress->SetCurrentValue(30);
    }
    auto finish = [&](int16_t result) {
        if (progress != nullptr) {
            progress->SetCurrentValue(settings.GetRenderIsFirstStage() ? 20 : 100);
            progress->Finish();
        }
        return result;
    };

    CAudioRenderInfo info;
    info.setDestination(destination.GetPath().GetJuceString());
    info.setRenderType(kind->renderType);
    info.setRenderFileType(settings.GetFileType() == kExportFileAIFF ? kRenderAiff : kRenderWav);
    // AIFF holds no 32-bit samples: the float choice gives it 24 bits.
    const bool aiff = settings.GetFileType() == kExportFileAIFF;
    const bool floatSamples = settings.GetBitDepth() == kExportBitDepth32Float && !aiff;
    info.setBitDepth(settings.GetBitDepth() == kExportBitDepth32Float ? (aiff ? 24 : 32) : 16, floatSamples);
    info.setSampleRate(int(settings.GetSampleRate()));
    // The range runs for the project length from its start (the export
    // controller sets the engine's time and the project offset to the same
    // start for the kinds that begin at the offset).
    int64_t start = kind->fromProjectOffset ? SessionSamples(m_projectOffset) : m_mixer.getStartPosition();
    start = std::max<int64_t>(start, 0);
    info.setStartPosition(uint64_t(start));
    m_mixer.setEndPosition(start + SessionSamples(m_projectLength));
    const int64_t stop = m_mixer.getEndPosition();
    if (stop <= 0 || !info.setStopPosition(uint64_t(stop)))
        return finish(kBadParameter);

    int error = 0;
    if (!m_mixer.renderAudio(info, error))
        return finish(RenderFailureCode(error, kBadParameter));
    while (m_mixer.isRendering()) {
        if (progress != nullptr) {
            progress->SetCurrentValue(long(m_mixer.renderProgress()));
            if (progress->UserHasCanceled()) {
                m_mixer.cancelRender();
                break;
            }
        }
        juce::Thread::sleep(kPollMilliseconds);
    }
    if (!m_mixer.renderResult(error))
        return finish(error == kUserCanceled ? kUserCanceled : RenderFailureCode(error, kWriteErr));
    for (const juce::String& path : m_mixer.renderedFiles())
        m_exportedFiles.emplace_back(SString(path));
    return finish(0);
}

bool SJuceSoundEngine::ExtractAudioFromVideo(const SFileSpec& video, const SFileSpec& destination,
                                             SProgressBoxBase* progress)
{
    // The extractor saves through the safe writer: an earlier file stays
    // until the new one is whole.
    if (!MayReplace(destination))
        return false;
    // FFmpeg's codecs and containers, checked once: what the video export
    // lacks is logged, and the extraction tells by itself whether it can read
    // this video's sound.
    std::vector<std::string> missing;
    if (!RegisterAllCodecs(&missing)) {
        std::string names;
        for (const std::string& name : missing)
            names += (names.empty() ? "" : ", ") + name;
        SLog::Get()->Log(SString::FromUTF8("The video export lacks " + names + "."), kLogError);
    }
    VideoSoundExtractor extractor;
    return extractor.Run(video.GetPath().ToUTF8(), destination.GetPath().ToUTF8(), 48000, progress) == 0;
}

bool SJuceSoundEngine::ExportMuxedVideoAndAudio(const SFileSpec& video, const SFileSpec& audio,
                                                const SFileSpec& destination, SExportSettings& settings)
{
    // The movie is written beside its place and replaces an earlier file
    // only once it is whole.
    if (!MayReplace(destination))
        return false;
    uint32_t rate = 0;
    uint64_t length = 0;
    uint16_t channels = 0, unused = 0;
    int32_t error = 0;
    if (!canReadAudioFile(audio, rate, length, channels, unused, error))
        return false;
    SProgressBoxBase* progress = settings.GetProgressBox();
    if (progress != nullptr) {
        progress->Begin();
        progress->SetTitle(SAppInfo::Get()->GetName());
        progress->SetTaskMessage(SString(u"Prepare Sound for Video..."));
        progress->SetMaximumValue(100);
        progress->SetCurrentValue(20);
    }
    // On a worker: the window answers meanwhile, and the box's Cancel stops the join.
    const bool made = SSoundtrackVideoMux::JoinAway(juce::File(audio.GetPath().GetJuceString()),
                                                    juce::File(video.GetPath().GetJuceString()),
                                                    juce::File(destination.GetPath().GetJuceString()), progress);
    if (progress != nullptr) {
        progress->SetCurrentValue(100);
        progress->Finish();
    }
    return made;
}
