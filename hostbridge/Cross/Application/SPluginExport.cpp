/*
 * Renders a soundtrack for a video host and reports the format of the file that results. The
 * host's stored preferences are turned into a quality, a file type and a folder, which may involve
 * asking the user. Run then picks the source project, settles folder and name, exports, and reads
 * the file back before it touches the caller's exportFile and info. An empty folder means the
 * host's own folder, while kInvalidPath means the user chose none, and the two must stay distinct.
 */
#include "SPluginExport.h"

#include "SApplicationController.h"
#include "SCommandController.h"
#include "SExportController.h"
#include "SFileChooser.h"
#include "SFolder.h"
#include "SLog.h"
#include "SPluginManager.h"
#include "SProjectController.h"
#include "SProjectData.h"
#include "SResult.h"
#include "SStringPak.h"
#include "STempestoDlg.h"
#include "SText.h"
#include "SUserPrefs.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <limits>
#include <memory>

namespace {

// The longest suggested file name of a plug-in export.
constexpr uint32_t kPluginExportNameLimit = 260;

void PluginExportLog(const char16_t* what, const SFileSpec& file)
{
    SLog::Get()->Log(SString(what) + file.GetPath(), kLogError);
}

} // namespace

SString SPluginExport::FolderPrompt(const char* package)
{
    // Without a text object or a string pak the key itself becomes the prompt, so the dialog still
    // opens with some text.
    std::unique_ptr<SStringPak> strings;
    if (SText* text = SText::Get())
        strings = text->GetStringPak(package);
    return strings ? strings->GetString("TEXT_SELECT_FOLDER_FOR_EXPORT") : SString(u"TEXT_SELECT_FOLDER_FOR_EXPORT");
}

SString SPluginExport::ChooseFolder(const SString& prompt)
{
    SFileChooser chooser;
    const SFileSpec chosen =
        chooser.ChooseFolder(juce::TopLevelWindow::getActiveTopLevelWindow(), prompt, SFileSpec(), true, false);
    // An invalid choice and an empty path both become kInvalidPath. Returning an empty string
    // instead would make Run export into the host's folder after a cancel.
    const SString path = chosen.IsValid() ? chosen.GetPath() : SString();
    return path.IsEmpty() ? SString(kInvalidPath) : path;
}

void SPluginExport::ReadHostPrefs(const SPluginHostPrefs& keys, int32_t unsetType, bool newMusic,
                                  const char* promptPackage, ExportQuality& quality, ExportFileType& fileType,
                                  SString& folder)
{
    // The keys are pointers to member functions, so one routine serves several hosts, each with
    // its own set of preferences.
    SUserPrefs* prefs = SUserPrefs::Get();
    int32_t type = (prefs->*keys.getFileType)();
    if (type == -1) {
        type = unsetType;
        (prefs->*keys.setFileType)(type);
    }
    fileType = ExportFileType(type);
    quality = ExportQuality((prefs->*keys.getSampleRate)());
    // With option 1 and no new music nobody is asked, because Run takes the folder from the host's
    // file in that case. The caller's folder then stays as it was passed in.
    const int32_t option = (prefs->*keys.getFolderOption)();
    if (option == 2)
        folder = (prefs->*keys.getExportFolder)();
    else if (option == 1 && newMusic)
        folder = ChooseFolder(FolderPrompt(promptPackage));
}

bool SPluginExport::ReadAudioInfo(const SFileSpec& file, SPluginAudioInfo& info)
{
    if (!file.IsValid() || !file.Exists())
        return false;
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const std::unique_ptr<juce::AudioFormatReader> reader(
        formats.createReaderFor(juce::File(file.GetPath().GetJuceString())));
    // Frames are reported in 32 bits, so a file of more than 2147483647 frames, about 12.4 hours
    // at 48000 a second, counts as unreadable rather than being cut to a wrong length.
    if (!reader || reader->numChannels == 0 || reader->sampleRate <= 0 ||
        reader->lengthInSamples > std::numeric_limits<int32_t>::max())
        return false;
    SString extension = file.GetFileNameExtension();
    extension.MakeLower();
    // The type follows the file's extension, not the reader that opened it; whatever is not aif or
    // aiff is reported as WAV.
    info.fileType = extension == SString(u"aif") || extension == SString(u"aiff") ? kExportFileAIFF : kExportFileWAV;
    // Adding 0.5 rounds to the nearest whole rate: 44099.7 gives 44100, where plain truncation
    // would give 44099.
    info.samplingRate = int32_t(reader->sampleRate + 0.5);
    info.bitDepth = int32_t(reader->bitsPerSample);
    info.channels = int32_t(reader->numChannels);
    info.frames = int32_t(reader->lengthInSamples);
    return true;
}

bool SPluginExport::Run(const SPluginExportJob& job, SFileSpec& exportFile, SPluginAudioInfo& info)
{
    // Every early return below leaves exportFile and info as the caller passed them; they are
    // assigned only after the written file has been read successfully.
    SApplicationController* application = SApplicationController::Get();
    if (!SPluginManager::IsInstance() || application == nullptr)
        return false;

    // The source: the music-search window's project, or the active document.
    STempestoDlg* tempesto = nullptr;
    SProjectController* controller = nullptr;
    if (job.fromTempesto) {
        tempesto = application->GetTempesto();
        if (tempesto == nullptr)
            return false;
        controller = tempesto->GetProjectController();
    } else {
        controller = application->GetActiveProject();
    }
    SProjectData* project = controller != nullptr ? controller->GetProjectData() : nullptr;
    SExportController* exporter = controller != nullptr ? controller->GetExportController() : nullptr;
    if (project == nullptr || exporter == nullptr)
        return false;
    // Playback is stopped before the export starts working on the same project.
    if (SCommandController* commands = controller->GetCommandController())
        commands->StopPlaying();

    // A cancelled folder choice ends the export here, before kInvalidPath could be taken for a
    // folder name and created on disk.
    if (job.newMusic && job.folder == SString(kInvalidPath))
        return false;
    // A host that named a file decides the type and the folder itself.
    ExportFileType fileType = job.fileType;
    SString folder = job.folder;
    const SString hostName = exportFile.GetFileName();
    if (!job.newMusic) {
        const SString extension = exportFile.GetFileNameExtension();
        fileType = extension == SString(u"wav") || extension == SString(u"WAV") ? kExportFileWAV : kExportFileAIFF;
        folder = exportFile.GetPathNoFileName();
    }
    // New music without a folder of its own, for example when the folder option is neither 1 nor
    // 2, goes to the folder of exportFile.
    if (folder.IsEmpty())
        folder = exportFile.GetPathNoFileName();
    const SFileSpec target(folder, true);
    if (!target.IsValid())
        return false;
    if (!target.Exists())
        SFolder(target).CreatePathToFolder();
    // The folder is looked up again because the result of creating it is not used; this check is
    // what detects a failure.
    if (!target.Exists())
        return false;

    // SetExportSpec below leaves a destination in the project on the music-search path, so one
    // from an earlier run is dropped before the new name is worked out.
    project->ClearExportSpec();
    SExportSettings settings;
    SString name = exporter->ExportSuggestedFileName(settings, kPluginExportNameLimit).GetFileName();
    name += fileType == kExportFileAIFF ? SString(u".aiff") : SString(u".wav");
    // Beside the host's file its own name is kept (with the audio extension
    // when it has another), but never onto a file that exists: the host's
    // own file stays as it is.
    if (!job.newMusic && !hostName.IsEmpty()) {
        // For a host file clip.mov the type chosen above is AIFF and the name becomes clip.aiff.
        // For clip.wav the name is kept, and MakeUnique below finds a free variant if that file
        // exists.
        SString extension = exportFile.GetFileNameExtension();
        extension.MakeLower();
        if (extension == SString(u"wav") || extension == SString(u"aif") || extension == SString(u"aiff"))
            name = hostName;
        else
            name = exportFile.GetFileNameNoExtension() +
                   (fileType == kExportFileAIFF ? SString(u".aiff") : SString(u".wav"));
    }
    SFileSpec destination;
    destination.SetPathAndFileName(target.GetPath(), name);
    destination.MakeUnique();
    // Checked once more after MakeUnique, so an export never starts onto a name that is still
    // taken.
    if (!destination.IsValid() || destination.Exists())
        return false;

    // The settings keep a pointer to this local, so it has to outlive the export call. It starts
    // at 0, the value tested below as no failure.
    SResult result;
    result.SetCode(0);
    settings.SetBitDepth(job.bitDepth);
    settings.SetQuality(job.quality);
    settings.SetFileType(fileType);
    settings.SetOperation(kExportOperationPlugin);
    settings.SetExportType(kExportTypeFullSoundtrack);
    settings.SetEmbedProject(true);
    settings.SetOffset(STime(0.0));
    settings.SetExportFolder(target.GetPath());
    settings.SetDestination(destination);
    settings.SetResult(&result);

    // The music-search window writes to the destination given here, whereas the document export
    // may settle on another one, which is why that branch reads it back from the settings.
    SFileSpec written = destination;
    if (job.fromTempesto) {
        project->SetExportSpec(destination);
        tempesto->Export(&settings);
        if (result.GetCode() != 0)
            return false;
    } else {
        exporter->Export(settings, false);
        // The export sets its finished flag even when it failed: the result decides.
        if (result.GetCode() != 0 || !settings.GetExported())
            return false;
        written = settings.GetDestination();
    }
    // Read into a local first, so a file that fails the check leaves the caller's info alone.
    SPluginAudioInfo read;
    if (!ReadAudioInfo(written, read)) {
        PluginExportLog(u"Plug-in export left no audio file: ", written);
        return false;
    }
    exportFile = written;
    info = read;
    return true;
}
