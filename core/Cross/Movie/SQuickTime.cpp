#include "SQuickTime.h"

#include "SAliasRecord.h"
#include "SAppInfo.h"
#include "SFileSpec.h"
#include "SMemoryHandle.h"
#include "SMessageDialog.h"
#include "SMovieEdit.h"
#include "SMovieErrors.h"
#include "SProgressBoxBase.h"
#include "SQTExportComponent.h"
#include "SText.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
#include <libswresample/swresample.h>
}

#include <cstring>
#include <filesystem>
#include <memory>

bool SQuickTime::s_bInitialized = false;
long SQuickTime::s_nVersion = 0;
long SQuickTime::s_nMovieCreateCount = 0;
SProgressBoxBase* SQuickTime::s_pProgressBox = nullptr;
bool SQuickTime::s_bProgressProcInstalled = false;
SString SQuickTime::s_sProgressString;
bool SQuickTime::s_bUseQTExportBox = true;
SQTExportComponent SQuickTime::s_SoundExport;

namespace {

std::unique_ptr<SAtomContainer>& MP4PreviewSettings()
{
    static std::unique_ptr<SAtomContainer> settings;
    return settings;
}

constexpr uint32_t Code(const char (&c)[5])
{
    return (uint32_t(uint8_t(c[0])) << 24) | (uint32_t(uint8_t(c[1])) << 16) | (uint32_t(uint8_t(c[2])) << 8) |
           uint32_t(uint8_t(c[3]));
}

// The muxer and the encoder that stand for an export component's subtype.
struct Exporter {
    uint32_t subtype;
    const char* muxer;
    AVCodecID encoder;
};

constexpr Exporter kExporters[] = {
    {Code("WAVE"), "wav", AV_CODEC_ID_PCM_S16LE}, {Code("AIFF"), "aiff", AV_CODEC_ID_PCM_S16BE},
    {Code("MooV"), "mov", AV_CODEC_ID_PCM_S16BE}, {Code("mpg4"), "mp4", AV_CODEC_ID_AAC},
    {Code("OggS"), "ogg", AV_CODEC_ID_VORBIS},    {Code("snd "), "s16le", AV_CODEC_ID_PCM_S16LE},
    {Code("VfW "), "avi", AV_CODEC_ID_PCM_S16LE},
};

void ShowStartError(bool show, long code, const char16_t* context)
{
    if (show)
        if (SMessageDialog* dialog = SMessageDialog::Get())
            dialog->ShowError(code, SString(context));
}

// The platform layer is there when its libraries answer.
bool StartPlatformLayer()
{
    return avformat_version() != 0 && avcodec_version() != 0 && swresample_version() != 0;
}

} // namespace

bool SQuickTime::Initialize_QuickTime(bool showErrors, long minimumVersion, bool /*thirdFlag*/)
{
    if (s_bInitialized)
        return true;
    if (!StartPlatformLayer()) {
        ShowStartError(showErrors, 201, u"NoQT");
        return false;
    }
    s_bInitialized = true;
    av_log_set_level(AV_LOG_ERROR); // the codecs' chatter stays out of the program's output
    QuickTimeVersion();
    if (s_nVersion < minimumVersion) {
        ShowStartError(showErrors, 202, u"OLQT");
        s_bInitialized = false;
    }
    bool result = s_bInitialized;
    if (!NecessaryComponentsAreAvailable()) {
        ShowStartError(showErrors, 203, u"QTNE");
        result = false;
    }
    s_bInitialized = result;
    return result;
}

void SQuickTime::Terminate_QuickTime()
{
    CloseSoundExporter();
    s_pProgressBox = nullptr;
    s_bProgressProcInstalled = false;
    s_bInitialized = false;
}

long SQuickTime::QuickTimeVersion()
{
    if (s_nVersion == 0 && s_bInitialized) {
        const unsigned version = avformat_version();
        s_nVersion = long(((version >> 16) & 0xFF) << 24 | ((version >> 8) & 0xFF) << 16 | (version & 0xFF) << 8);
    }
    return s_nVersion;
}

bool SQuickTime::NecessaryComponentsAreAvailable()
{
    return IsComponentAvailable(kExportComponentType, Code("WAVE"), kSoundManufacturer, 0) != nullptr &&
           IsComponentAvailable(kExportComponentType, Code("snd "), kSoundManufacturer, 8) != nullptr;
}

long SQuickTime::GetExporterFlags(uint32_t subtype)
{
    for (const Exporter& exporter : kExporters)
        if (exporter.subtype == subtype)
            return subtype == Code("snd ") ? 8 : 16 | 32;
    return 0;
}

const void* SQuickTime::IsComponentAvailable(uint32_t type, uint32_t subtype, uint32_t manufacturer, long flags)
{
    if (type != kExportComponentType || manufacturer != kSoundManufacturer ||
        (GetExporterFlags(subtype) & flags) != flags)
        return nullptr;
    for (const Exporter& exporter : kExporters)
        if (exporter.subtype == subtype) {
            const AVOutputFormat* muxer = av_guess_format(exporter.muxer, nullptr, nullptr);
            return muxer && avcodec_find_encoder(exporter.encoder) ? muxer : nullptr;
        }
    return nullptr;
}

void SQuickTime::RegisterProgressBox(SProgressBoxBase* box)
{
    if (box == s_pProgressBox)
        return;
    s_pProgressBox = box;
    s_bProgressProcInstalled = box != nullptr;
}

void SQuickTime::UseProgressBox(Movie movie, bool canCancel)
{
    if (movie && s_pProgressBox)
        s_pProgressBox->SetCanCancel(canCancel);
}

short SQuickTime::CustomProgressProc(Movie /*movie*/, short message, short operation, int32_t percentDone, long refCon)
{
    SProgressBoxBase* box = s_pProgressBox;
    if (!box)
        return SMovieErrors::kNoErr;
    box->SetRefCon(refCon);
    box->SetOperation(operation);
    if (s_sProgressString.IsEmpty())
        if (const auto strings = SText::Get()->GetStringPak("Cross\\Movie\\QTstuff"))
            s_sProgressString = strings->GetString("DEFAULT_PROGRESS_MESSAGE");
    switch (message) {
    case kProgressOpen:
        box->Begin();
        if (const SAppInfo* info = SAppInfo::Get())
            box->SetTitle(info->GetName());
        box->SetTaskMessage(s_sProgressString);
        box->SetMaximumValue(100);
        break;
    case kProgressUpdate:
        box->SetCurrentValue(long((int64_t(percentDone) * 100) >> 16));
        if (box->UserHasCanceled())
            return SMovieErrors::kUserCanceledErr;
        break;
    case kProgressClose:
        box->Finish();
        break;
    default:
        break;
    }
    return SMovieErrors::kNoErr;
}

char** SQuickTime::CopyCStringHandle(const SString& text)
{
    const size_t length = text.Length();
    char** handle = SMemoryHandle::New(length + 1);
    if (handle)
        std::memcpy(*handle, text.GetCString(), length);
    return handle;
}

bool SQuickTime::IsQuickTimeSupportedFile(const SFileSpec& file)
{
    std::shared_ptr<SMovieMedia> movie;
    return SMovieMedia::Open(file, movie) == SMovieErrors::kNoErr;
}

long SQuickTime::SetAlias(SFileSpec& spec, char** alias)
{
    SAliasRecord record;
    if (alias == nullptr || *alias == nullptr ||
        !record.Parse(reinterpret_cast<const uint8_t*>(*alias), SMemoryHandle::Size(alias)))
        return SMovieErrors::kParamErr;
    const SFileSpec stored(record.GetStoredPath());
    if (!record.GetStoredPath().IsEmpty() && stored.IsValid()) {
        spec = stored;
        // Only a regular file: a device or a pipe at that path is no file
        // of a project.
        std::error_code error;
        return std::filesystem::is_regular_file(spec.GetPath().ToUTF8(), error) ? SMovieErrors::kNoErr
                                                                                : SMovieErrors::kFileNotFoundErr;
    }
    // Without a usable path the spec at least names the missing file.
    spec = SFileSpec(record.GetFileName());
    return SMovieErrors::kFileNotFoundErr;
}

const SAtomContainer* SQuickTime::GetMP4PreviewSettings()
{
    return MP4PreviewSettings().get();
}

short SQuickTime::BA_Compress_MP4_Previews(SMovieEdit& movie, SFileSpec& dest)
{
    movie.EnableProgressBox(true, false);
    SQTExportComponent exporter;
    if (!exporter.Open(Code("mpg4")))
        return SMovieErrors::kCantFindHandlerErr;
    std::unique_ptr<SAtomContainer>& held = MP4PreviewSettings();
    if (held)
        exporter.SetSettings(*held);
    const short result = movie.Export(dest, true, Code("mpg4"), &exporter);
    if (result == SMovieErrors::kNoErr && !held)
        held = exporter.GetSettings();
    exporter.Close();
    return result;
}

short SQuickTime::BA_Compress_OGG_Singles(SMovieEdit& movie, SFileSpec& dest)
{
    constexpr uint32_t kVorbis = Code("Vrbs");
    constexpr uint32_t kQuality = Code("QUAL");
    movie.EnableProgressBox(true, false);
    SQTExportComponent exporter;
    if (!exporter.Open(Code("OggS")))
        return SMovieErrors::kCantFindHandlerErr;
    std::unique_ptr<SAtomContainer> settings = exporter.GetSettings();
    const QTAtom vorbis = settings ? settings->FindChildByIndex(0, kVorbis, 1) : 0;
    if (!vorbis)
        return SMovieErrors::kInvalidAtomErr;
    if (const QTAtom quality = settings->FindChildByIndex(vorbis, kQuality, 1))
        settings->RemoveAtom(quality);
    const uint8_t fifty[4] = {0, 0, 0, 50};
    short result = settings->InsertChild(vorbis, kQuality, 1, 0, fifty, 4, nullptr);
    if (result == SMovieErrors::kNoErr)
        result = exporter.SetSettings(*settings);
    if (result == SMovieErrors::kNoErr)
        result = movie.Export(dest, false, Code("OggS"), &exporter);
    return result;
}

SQTExporterInstance* SQuickTime::GetSoundExporter(const SSoundDesc& desc)
{
    if (!s_SoundExport.Open(Code("snd ")) || s_SoundExport.SetSoundDescription(desc) != SMovieErrors::kNoErr)
        return nullptr;
    return s_SoundExport.GetInstance();
}

void SQuickTime::CloseSoundExporter()
{
    s_SoundExport.Close();
}
