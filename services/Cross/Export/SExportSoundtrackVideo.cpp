// The soundtrack joined with the reference video, and the sound of videos.
#include "SExportControllerBase.h"

#include "SAppInfo.h"
#include "SErrorCodes.h"
#include "SFileChooserBase.h"
#include "SFileOps.h"
#include "SJuceSoundEngine.h"
#include "SLog.h"
#include "SMessageDialogBase.h"
#include "SMovieEdit.h"
#include "SPrivateTempFolder.h"
#include "SProgressBoxBase.h"
#include "SProjectData.h"
#include "SQuickTime.h"
#include "SSequenceExportList.h"
#include "SSoundtrackVideoMux.h"
#include "SStringPak.h"

#include <filesystem>
#include <memory>
#include <system_error>

namespace {

constexpr uint32_t kMovieFileType = 0x4D6F6F56; // 'MooV'
const char* const kSoundtrackFolderPrefix = "tf-soundtrack";

juce::File JuceFile(const SFileSpec& file)
{
    return juce::File(file.GetPath().GetJuceString());
}

// Whether two specs name one existing file (by its identity, not its spelling).
bool IsSameFile(const SFileSpec& a, const SFileSpec& b)
{
    std::error_code error;
    return std::filesystem::equivalent(std::filesystem::path(a.GetPath().ToUTF8()),
                                       std::filesystem::path(b.GetPath().ToUTF8()), error) &&
           !error;
}

// Sets the export settings' fields for the length of a scope, as the
// temporary soundtrack needs them, and puts back those the export must not
// change (its type and the markers flag) at its end.
class TemporarySoundtrackSettings {
public:
    explicit TemporarySoundtrackSettings(SExportSettings& settings)
        : m_Settings(settings), m_Markers(settings.GetExportMarkers())
    {
        settings.SetExportType(kExportTypeFullSoundtrack);
        settings.SetFileType(kExportFileWAV);
        settings.SetRenderIsFirstStage(true);
        settings.SetExportMarkers(false);
    }
    TemporarySoundtrackSettings(const TemporarySoundtrackSettings&) = delete;
    TemporarySoundtrackSettings& operator=(const TemporarySoundtrackSettings&) = delete;
    ~TemporarySoundtrackSettings()
    {
        m_Settings.SetExportType(kExportTypeSoundtrackAndVideo);
        m_Settings.SetExportMarkers(m_Markers);
    }

private:
    SExportSettings& m_Settings;
    bool m_Markers;
};

} // namespace

bool SExportControllerBase::ExportSoundtrackAndVideo(SExportSettings& settings)
{
    // The temporary soundtrack gets no embedded project.
    settings.SetEmbedProject(false);
    if (!m_pProject)
        return false;
    const SFileSpec video = m_RefVideoFile.IsValid() ? m_RefVideoFile : m_pProject->GetRefVideo();
    const SString extension = video.GetFileNameExtension();
    if (!video.IsValid() || extension.IsEmpty() || !video.Exists()) {
        ReportFailure(kFileNotFoundErr, kContextSoundtrackVideo, settings);
        return false;
    }

    // The movie's name: the suggested soundtrack name with the video's extension.
    SFileSpec movie = ExportSuggestedFileName(settings, kNoLengthLimit);
    movie.SetFileNameExtension(extension);
    if (settings.GetUseSuggestedNames()) {
        movie.SetFileName(movie.GetFileNameNoExtension() + SString(u"x"));
        movie.SetFileNameExtension(extension);
        // A file of that name was not chosen by the user: it stays.
        movie.MakeUnique();
    } else {
        movie.MakeUnique();
        if (!m_pFileChooser)
            return false;
        movie = m_pFileChooser->DesignateMovieFile(nullptr, movie.GetPath(),
                                                   m_pStrings->GetString("EXPORT_MUXED_SAVE_MOVIE"));
        if (!movie.IsValid())
            return false;
        m_pProject->SetExportSpec(movie);
    }
    if (!movie.IsValid() || movie.GetFileName().IsEmpty())
        return false;
    if (movie.Exists() && (movie.IsLocked() || !movie.IsWritable())) {
        if (m_pReporter && settings.MayShowFailures())
            m_pReporter->ShowMessage("SM_CANT_SAVE_FILE", kErrTypeReport);
        return false;
    }
    // The movie is read from while the new one is written: never write over it.
    if (IsSameFile(movie, video)) {
        ReportFailure(kFileBusyErr, kContextSoundtrackVideo, settings);
        return false;
    }
    settings.SetExportFolder(movie.GetPathNoFileName());

    // The soundtrack, rendered into a file of a folder of this export's own.
    // Folders that exports which were killed left behind go first.
    SPrivateTempFolder::RemoveStale(kSoundtrackFolderPrefix);
    const SPrivateTempFolder scratch(kSoundtrackFolderPrefix);
    const std::string soundtrackPath = scratch.MakeFile("soundtrack-", ".wav");
    if (soundtrackPath.empty()) {
        ReportFailure(kWriteErr, kContextSoundtrackVideo, settings);
        return false;
    }
    const SFileSpec soundtrack(SString::FromUTF8(soundtrackPath));
    SSequenceExportList list(this);
    list.SetFolder(soundtrack.GetPathNoFileName());
    list.SetMakeUnique(false);
    // The empty file that holds the name is the render's to replace.
    list.AddItem(SRangeTime(m_pProject->GetLeftEdgeOffset(), m_pProject->GetProjectLength()), nullptr,
                 soundtrack.GetFileName())
        ->mayReplace = true;
    int16_t code = 0;
    {
        const TemporarySoundtrackSettings temporary(settings);
        code = list.ExportItems(settings);
    }
    // The temporary soundtrack is no file of the export.
    ClearExportedFilesList();
    m_Warnings.clear();
    if (code != 0) {
        ReportFailure(code, kContextSoundtrackVideo, settings);
        return false;
    }
    if (!soundtrack.Exists())
        return false;

    std::unique_ptr<SProgressBoxBase> ownBox;
    SProgressBoxBase* progress = settings.GetProgressBox();
    if (!progress) {
        ownBox = CreateRenderProgressBox();
        progress = ownBox.get();
    }
    if (progress) {
        progress->Begin();
        progress->SetTitle(SAppInfo::Get()->GetName());
        progress->SetTaskMessage(SString(u"Prepare Sound for Video..."));
        progress->SetMaximumValue(100);
        progress->SetCurrentValue(20);
    }
    // The movie is written beside its place and replaces an earlier file
    // only once it is whole. The join runs on a worker: the window answers
    // meanwhile, and the box's Cancel stops it.
    int writeErrno = 0;
    bool cancelled = false;
    const bool joined = SSoundtrackVideoMux::JoinAway(JuceFile(soundtrack), JuceFile(video), JuceFile(movie), progress,
                                                      &writeErrno, &cancelled);
    if (progress) {
        progress->SetCurrentValue(100);
        progress->Finish();
    }
    if (cancelled)
        return false;
    if (!joined) {
        // A movie the disk refused names the reason, as the renders do.
        ReportFailure(static_cast<int16_t>(ErrorCodeFromErrno(writeErrno, kActiveMovieCantCombineAudioErr)),
                      kContextSoundtrackVideo, settings);
        return false;
    }
    AddToExportedFilesList(movie);
    ExecutePostExportActions(settings, m_ExportedFiles);
    return true;
}

bool SExportControllerBase::ExtractAudioFromVideo(const SFileSpec& video, const SFileSpec& destination)
{
    // A modal progress window with Cancel while the sound is decoded.
    const std::unique_ptr<SProgressBoxBase> box = CreateRenderProgressBox();
    return SJuceSoundEngine::ExtractAudioFromVideo(video, destination, box.get());
}

bool SExportControllerBase::ExtractAudioFromVideoUsingQuicktime(const SFileSpec& video, SFileSpec destination)
{
    return ExtractAudioFromVideo(video, destination);
}

void SExportControllerBase::ExportMuxedToQuicktime(const SFileSpec& video, const SFileSpec& soundtrack,
                                                   const SFileSpec& movie)
{
    if (!SQuickTime::IsQuickTimeAvailable())
        return;
    SExportSettings reporting;
    SMovieEdit sound;
    const short opened = sound.Open(soundtrack, true);
    if (opened != 0) {
        // Without the soundtrack there is nothing to join.
        ReportFailure(opened, kContextMovieOpen, reporting);
        return;
    }
    SMovieEdit picture;
    const short videoOpened = picture.Open(video, true);
    if (videoOpened != 0) {
        ReportFailure(videoOpened, kContextMovieOpen, reporting);
        return;
    }
    if (const Track own = picture.GetFirstSoundTrack(); own && m_pProject)
        STrack(own).SetVolume(static_cast<long>(m_pProject->GetRefVideoVolume() * 100.0f));
    const short added = picture.AddMovie(sound, STime(0.0));
    if (added != 0) {
        ReportFailure(added, kContextMovieExport, reporting);
        return;
    }
    picture.EnableProgressBox(true, true);
    const StUseQTExportBoxGuard noExportBox(false);
    SFileSpec destination = movie;
    const short exported = picture.Export(destination, false, kMovieFileType, nullptr);
    ReportFailure(exported, kContextMovieExport, reporting);
}

void SExportControllerBase::ExportToQuickTime(const SExportSettings& /*settings*/, const std::vector<SFileSpec>& files)
{
    if (!SQuickTime::IsQuickTimeAvailable())
        return;
    for (const SFileSpec& exported : files) {
        SFileSpec target = exported;
        SString base = exported.GetFileNameNoExtension();
        if (base.Length() > 0)
            base = base.Left(base.Length() - 1);
        target.SetFileName(base);

        SFileSpec source = exported;
        SString cleanName = exported.GetFileName();
        cleanName.ReplaceAll(SString(u";"), SString(u"-"));
        cleanName = SFileSpecBase::String2ValidFileName(cleanName);
        if (cleanName != exported.GetFileName()) {
            SFileSpec renamed = exported;
            renamed.SetFileName(cleanName);
            // Another file of the clean name stays.
            renamed.MakeUnique();
            if (source.Rename(renamed.GetFileName()) == kNoErr)
                source = renamed;
        }
        SMovieEdit converted;
        if (converted.Open(source, true) != 0)
            continue;
        converted.EnableProgressBox(true, false);
        // The application's export box: the one where the user picks the type.
        const StUseQTExportBoxGuard applicationBox(false);
        const short result = converted.Export(target, true, 0, nullptr);
        converted.Dispose();
        if (result == 0)
            SFileOps(source).Delete(nullptr);
        else
            SLog::Get()->Log(SString::Formatted(u"Conversion of %s failed: %d", source.GetPath(), int32_t(result)),
                             kLogError);
    }
}
