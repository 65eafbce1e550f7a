/*
 * Turns the export settings of a project into audio files. Export and ExportTimeline are the two
 * entry points that ask the user; the export functions behind Export pick a destination, describe
 * the work as an SSequenceExportList and hand it to RunExportList, which reports and starts the
 * follow-up actions. ExportRange is the guard around RenderRange: it decides whether a file may be
 * replaced, cleans up after a failure and adds finished files to m_ExportedFiles. That list and
 * m_Warnings belong to one run, so the entry points clear them before work starts. An invalid
 * SFileSpec is the common sign that an export ends without rendering.
 */
#include "SExportControllerBase.h"
#include "SExportTrackCopy.h"

#include "SAppPrefs.h"
#include "SElementBase.h"
#include "SErrorCodes.h"
#include "SExternalSourceInfo.h"
#include "SFileChooserBase.h"
#include "SFileOps.h"
#include "SFolder.h"
#include "SLog.h"
#include "SMessageDialogBase.h"
#include "SProgressBoxBase.h"
#include "SProjectData.h"
#include "SSeqTrackEdit.h"
#include "SSequenceExportList.h"
#include "SSoundFile.h"
#include "SSoundFileMgr.h"
#include "SStringPak.h"
#include "SText.h"
#include "STimeParser.h"
#include "SUserPrefs.h"

#include <algorithm>
#include <filesystem>
#include <iostream>

namespace {

// Used as the usage filter wherever tracks are collected here, so that group tracks and audio
// tracks are both found and any other usage stays out.
constexpr uint32_t kExportGroupOrAudio = SSeqTrackBase::kUsageGroup | SSeqTrackBase::kUsageAudio;
// The element types that an export of selected blocks accepts; a selected element of another type
// is passed over without an error.
constexpr uint32_t kAudioElements =
    SElementBase::kVantrelElement | SElementBase::kFileElement | SElementBase::kBlockElement;
// The longest base name (with its prefix) of a soundtrack written without a
// file chooser.
constexpr int32_t kSuggestedNameLimit = 29;

// Expects the extension without its dot. The parameter is a copy, so lowering it does not touch
// the caller's string, and "WAV" matches as well as "wav".
bool IsAudioExtension(SString extension)
{
    extension.MakeLower();
    return extension == u"wav" || extension == u"aif" || extension == u"aiff";
}

// The file's base name with "x" appended and the extension of the file type.
SFileSpec WithSuggestedNameSuffix(SFileSpec file, int32_t fileType)
{
    // The old extension is dropped before the "x" is added, so the letter lands on the base name:
    // "Song" with the extension "wav" becomes "Songx.wav". For a file type without an extension
    // the name stays "Songx".
    file.SetFileName(file.GetFileNameNoExtension() + SString(u"x"));
    const SString extension = SExportSettings::ExtensionForFileType(fileType);
    if (!extension.IsEmpty())
        file.SetFileNameExtension(extension);
    return file;
}

bool IsExistingFolder(const SFileSpec& folder)
{
    // The overload with an error code does not throw: a path that is missing or cannot be read
    // simply counts as no folder. Invalid and remote specs are turned away before the file system
    // is asked.
    std::error_code ec;
    return folder.IsValid() && !folder.IsRemote() &&
           std::filesystem::is_directory(std::filesystem::path(folder.GetPath().ToUTF8()), ec);
}

// Creates the folder of a file spec, with its parents, when it is missing.
void CreateFolderOf(const SFileSpec& file)
{
    const SFileSpec folder(file.GetPathNoFileName(), true);
    if (folder.IsValid() && !folder.Exists())
        SFolder(folder).CreatePathToFolder();
}

} // namespace

// The settings' operation wins over their export type: a plug-in request goes to the full
// soundtrack without a dialog, whatever type is set. A cancelled dialog returns before anything is
// changed here, so the lists of the previous run and the exported flag stay as they were.
void SExportControllerBase::Export(SExportSettings& settings, bool showMarkers)
{
    if (settings.GetOperation() == kExportOperationPlugin)
        settings.SetSkipDialog(true);
    if (!settings.GetSkipDialog() && ShowExportDialog(settings, showMarkers) == kExportBoxCancelled)
        return;
    // A plug-in's destination must lie in a folder that is there already.
    if (settings.GetOperation() != kExportOperationPlugin)
        CreateFolderOf(settings.GetDestination());
    ClearExportedFilesList();
    m_Warnings.clear();

    if (settings.GetOperation() == kExportOperationPlugin) {
        ExportFullSoundTrack(settings);
    } else {
        switch (settings.GetExportType()) {
        case kExportTypeFullSoundtrack:
            ExportFullSoundTrack(settings);
            break;
        case kExportTypeSoundtrackAndVideo:
            ExportSoundtrackAndVideo(settings);
            break;
        case kExportTypeCurrentSelection:
            ExportCurrentSelection(settings);
            break;
        case kExportTypeEachTrack:
        case kExportTypeLayers:
        case kExportTypeSelectedBlocks:
            ExportIntoMultiFile(settings);
            break;
        default:
            break;
        }
    }
    // Set whatever the chosen export returned, so the flag says that the run got past the dialog
    // and not that a file was written. The file list is cleared only now because the post-export
    // actions, which read it, have run inside the export functions.
    settings.SetExported(true);
    ClearExportedFilesList();
    settings.SetEmbedProject(SAppPrefs::Get()->GetEmbedProjectDataInExportedFiles());
}

// Builds the list first and asks for the folder afterwards, so the items carry names only and get
// their folder from the list. It does not go through RunExportList because the items must be
// rendered under another export type than the one in the settings; the reporting steps are
// therefore repeated here in the same order.
void SExportControllerBase::ExportTimeline(SExportSettings& settings)
{
    CreateFolderOf(settings.GetDestination());
    ClearExportedFilesList();
    m_Warnings.clear();
    SSequenceExportList list(this);
    list.SetMakeUnique(true);
    ExportBuildTimelineList(list, settings);
    SFileSpec location;
    if (!ChooseSaveLocation(location)) {
        // Leaving here skips the exported flag and the reset of the embed-project flag below.
        std::cout << "User canceled\n";
        return;
    }
    list.SetFolder(location.GetPathNoFileName());
    settings.SetExportFolder(location.GetPathNoFileName());
    // Each element is rendered from its own start, as a selected block is.
    const int16_t code = ExportItemsAs(list, settings, kExportTypeSelectedBlocks);
    ReportFailure(code, kContextTimeline, settings);
    ReportWarnings(settings);
    if (code == 0)
        ExecutePostExportActions(settings, m_ExportedFiles);
    settings.SetExported(true);
    ClearExportedFilesList();
    settings.SetEmbedProject(SAppPrefs::Get()->GetEmbedProjectDataInExportedFiles());
}

// Compares by file identity, so a link or another spelling of the path is still recognised. Both
// the sound file manager and the project's own elements are searched, and for each sound its layer
// files too. A comparison that fails, for instance because a file is gone, counts as not the same
// file.
bool SExportControllerBase::IsProjectSoundFile(const SFileSpec& file) const
{
    const std::filesystem::path target(file.GetPath().ToUTF8());
    const auto same = [&target](const SSoundFile* sound) {
        std::error_code ec;
        return sound != nullptr && !sound->GetFile().GetPath().IsEmpty() &&
               std::filesystem::equivalent(target, std::filesystem::path(sound->GetFile().GetPath().ToUTF8()), ec) &&
               !ec;
    };
    const auto sameOrLayer = [&same](const SSoundFile* sound) {
        if (same(sound))
            return true;
        if (const SSoundFileVector* layers = sound != nullptr ? sound->GetFileVector() : nullptr)
            for (const SSoundFilePtr& layer : *layers)
                if (same(layer.get()))
                    return true;
        return false;
    };
    // Asks for an existing instance first, so that this query does not depend on a manager having
    // been made.
    if (SSoundFileMgr::IsInstance())
        for (const SSoundFilePtr& sound : SSoundFileMgr::Get()->GetSoundFileVector())
            if (sameOrLayer(sound.get()))
                return true;
    if (!m_pProject)
        return false;
    SElementVector elements;
    m_pProject->GetAllAudioElementsInProject(elements);
    return std::any_of(elements.begin(), elements.end(),
                       [&sameOrLayer](const SElementPtr& element) { return sameOrLayer(element->GetSourceFile()); });
}

std::unique_ptr<SProgressBoxBase> SExportControllerBase::CreateRenderProgressBox()
{
    return nullptr;
}

bool SExportControllerBase::ExportMuxedToDirectShow(const SFileSpec&, const SFileSpec&, const SFileSpec&)
{
    return false;
}

// Runs all its checks before the render starts, so a refusal leaves the disk untouched. A range
// whose end equals its start passes the first check; only an end before the start is refused, and
// that code is also stored in the settings. A null track stands for the project's own track, and
// kParamErr is returned when there is none.
int16_t SExportControllerBase::ExportRange(SBitFlags /*flags*/, SRangeTime range, SFileSpec& file, SSeqTrack* track,
                                           SExportSettings& settings)
{
    if (range.GetEnd() < range.GetStart()) {
        settings.StoreResultCode(kRangeEndsBeforeStart);
        return kRangeEndsBeforeStart;
    }
    if (!track && m_pProject)
        track = m_pProject->GetTrack().get();
    if (!track)
        return kParamErr;
    // The render is told about a solo anywhere among the track's children as well, not just on the
    // track itself. The search is skipped when the track is solo already.
    bool solo = track->IsSolo();
    if (!solo) {
        SSeqTrackBaseVector children;
        track->GetChildTracks(children, kExportGroupOrAudio, SSeqTrackBase::kAnyTrack, true);
        solo = std::any_of(children.begin(), children.end(),
                           [](const SSeqTrackBasePtr& child) { return child->IsSolo(); });
    }
    // Only a writable audio file is ever replaced, and never one the
    // project plays: the render reads it while it writes its replacement.
    const bool existed = file.Exists();
    // Whether the file was there is noted before rendering because it decides two things: whether
    // the replacement checks apply now, and whether a leftover may be deleted after a failure.
    // Asking after the render could not tell an earlier file from a partial one.
    if (existed) {
        if (!SSequenceExportList::IsReplaceableAudioFile(file) || IsProjectSoundFile(file))
            return kFileBusyErr;
    }
    // The render writes beside the file and replaces it only once the new
    // one is complete: until then the earlier file stays as it was.
    std::vector<SFileSpec> written;
    const int16_t code = RenderRange(range, file, track, solo, settings, written);
    if (code != 0) {
        // A file that was not there before is what the render left of it.
        if (!existed && file.Exists())
            SFileOps(file).Delete(nullptr);
        return code;
    }
    // RenderRange may succeed without naming its files; the requested file is then taken as the
    // one written, and the check below covers it too.
    if (written.empty())
        written.push_back(file);
    // A render that says it is done has written every file it names: a file
    // that is not there is a failed write, never an export to report.
    if (!std::all_of(written.begin(), written.end(), [](const SFileSpec& done) { return done.Exists(); }))
        return kWriteErr;
    // Reached only when every named file exists, so a failed render adds nothing to the list that
    // the post-export actions receive.
    for (const SFileSpec& done : written)
        AddToExportedFilesList(done);
    return 0;
}

// For the multi-file types the real export list is built, with the same filters as the export
// itself, but nothing is rendered. Count and names therefore follow the current selection, solo
// and enabled states. The names are built without the "x" suffix, so they can differ by that
// letter from the files written with suggested names.
SString SExportControllerBase::ExportInfoString(SExportSettings& settings)
{
    const SString quality = SExportSettings::QualityText(settings.GetQuality());
    switch (settings.GetExportType()) {
    case kExportTypeFullSoundtrack:
        return m_pStrings->GetString("EXPORT_FULL_SOUNDTRACK_MESSAGE", quality);
    case kExportTypeSoundtrackAndVideo:
        return m_pStrings->GetString("EXPORT_SOUNDTRACK_AND_MOVIE_MESSAGE",
                                     m_pStrings->GetString("TEXT_WIN_MEDIA_COMPATIBLE"), quality);
    case kExportTypeCurrentSelection:
        return m_pStrings->GetString("EXPORT_CURRENT_SELECTION", quality);
    case kExportTypeEachTrack:
    case kExportTypeLayers:
    case kExportTypeSelectedBlocks: {
        SSequenceExportList list(this);
        const uint32_t count = ExportBuildSegmentList(list, settings.GetExportType(), settings, false);
        // Also the result without a project, since the list then stays empty.
        if (count == 0)
            return m_pStrings->GetString("EXPORT_INFO_NO_FILES_CREATED");
        SString text;
        if (count == 1)
            text = m_pStrings->GetString("EXPORT_INDIVIDUAL_ONE_BLOCK_MESSAGE", quality);
        else
            text = m_pStrings->GetString(settings.GetExportType() == kExportTypeSelectedBlocks
                                             ? "EXPORT_INDIVIDUAL_BLOCKS_MESSAGE"
                                             : "EXPORT_INDIVIDUAL_BLOCK_MESSAGE",
                                         SString::Formatted(u"%u", count), quality);
        for (const SSequenceExportItem& item : list.GetItems()) {
            // The text shows how long each file will play, not where it sits in the project: a
            // range from 10 to 25 seconds is listed as 15 seconds.
            const STime length = item.range.GetEnd() - item.range.GetStart();
            text += m_pStrings->GetString("EXPORT_DESCRIPTION_STRING_MESSAGE", item.name,
                                          STimeParser::GetString(length, STimeParser::kFramesDefault, false, false));
        }
        return text;
    }
    default:
        return SString();
    }
}

SFileSpec SExportControllerBase::ChooseFileInSaveBox(const SFileSpec& suggestion, int32_t fileType,
                                                     const SString& prefix)
{
    // Only WAV and AIFF have a save box here. Without a chooser, or for another file type, the
    // invalid spec looks to the callers just like a cancelled box.
    if (!m_pFileChooser || (fileType != kExportFileWAV && fileType != kExportFileAIFF))
        return SFileSpec();
    SFileSpec initial = suggestion;
    initial.SetFileNameExtension(SExportSettings::ExtensionForFileType(fileType));
    // The chooser belongs to the owner and is used for other questions too, so its own prefix is
    // put back once the box has closed, also after a cancel.
    const SString oldPrefix = m_pFileChooser->GetFilePrefix();
    m_pFileChooser->SetFilePrefix(prefix);
    const SFileSpec chosen = fileType == kExportFileWAV
                                 ? m_pFileChooser->DesignateWaveFile(nullptr, initial.GetPath(), SString())
                                 : m_pFileChooser->DesignateAIFFFile(nullptr, initial.GetPath(), SString());
    m_pFileChooser->SetFilePrefix(oldPrefix);
    return chosen;
}

// Finds the destination by operation: beside the project or in a folder from the preferences for
// an imported project, the peer's own file for a plug-in, and a suggested name or the save box
// otherwise. userChose is true only for a file picked by the user or given by the peer;
// ExportFullSoundTrack turns it into the permission to replace that very file. An invalid result
// ends the export.
SFileSpec SExportControllerBase::ChooseSoundtrackDestination(SExportSettings& settings, const SString& prefix,
                                                             bool& userChose)
{
    userChose = false;
    // Without a dialog the prefix and the name share 29 characters: a prefix of 5 leaves 24 for
    // the name. The subtraction is signed and held at 0, because a prefix of 35 would otherwise
    // give -6, which turns into a huge limit once it is unsigned.
    const uint32_t limit =
        settings.GetSkipDialog()
            ? static_cast<uint32_t>(std::max<int32_t>(0, kSuggestedNameLimit - static_cast<int32_t>(prefix.Length())))
            : kNoLengthLimit;
    const SFileSpec suggested = ExportSuggestedFileName(settings, limit);
    const SString extension = settings.GetFileExtension();

    switch (settings.GetOperation()) {
    case kExportOperationImported: {
        SFileSpec folder;
        const SFileSpec& projectFile = m_pProject->GetFile();
        SString projectExtension = projectFile.GetFileNameExtension();
        projectExtension.MakeLower();
        // A project with no saved file, or one whose file is itself a "seq" or "xml" file, takes
        // its folder from the export folder preference. Any other project file gets the export
        // written beside it.
        if (!projectFile.Exists() || projectExtension == u"seq" || projectExtension == u"xml") {
            // The source path comes from the imported file: only a folder
            // that is there already is used, and nothing but one folder of
            // ours is ever made inside it. Any other place the user chooses.
            const SFileSpec sourceFolder = m_pProject->GetExternalSourceInfo()->GetSourceFile().GetSpecNoFileName();
            const bool sourceFolderExists = IsExistingFolder(sourceFolder);
            // Returns an invalid spec when there is no chooser, when the box is cancelled and when
            // the chosen folder does not exist. The source folder is offered as the starting place
            // only if it is there.
            const auto askUser = [&]() {
                if (!m_pFileChooser)
                    return SFileSpec();
                SFileSpec chosen =
                    m_pFileChooser->ChooseFolder(nullptr, SString(u"Choose where to save the exported file(s)"),
                                                 sourceFolderExists ? sourceFolder : SFileSpec(), true, true);
                return IsExistingFolder(chosen) ? chosen : SFileSpec();
            };
            // 0 uses a subfolder of the source folder and asks the user if the source folder is
            // missing, 1 asks each time, and 2 takes the folder path kept in the preferences. A
            // value outside these ends the export.
            switch (SUserPrefs::Get()->GetFCPExportFolderType()) {
            case 0:
                if (!sourceFolderExists) {
                    folder = askUser();
                    if (!folder.IsValid())
                        return SFileSpec();
                    break;
                }
                folder = sourceFolder;
                folder.AppendToPath(SString(u"Tenorfield Pro"), true);
                // The check comes first so that a later export reuses the subfolder made by an
                // earlier one.
                if (!IsExistingFolder(folder) && !SFolder(folder).CreatePathToFolder()) // its parent is there
                    return SFileSpec();
                break;
            case 1:
                folder = askUser();
                if (!folder.IsValid())
                    return SFileSpec();
                break;
            case 2:
                folder = SFileSpec(SUserPrefs::Get()->GetFCPExportFolderPath(), true);
                break;
            default:
                return SFileSpec();
            }
        } else {
            folder = projectFile.GetSpecNoFileName();
        }
        if (!folder.IsValid())
            return SFileSpec();
        SString base = suggested.GetFileNameNoExtension();
        // The prefix is added only when the name does not begin with it: with the prefix "AB_",
        // "AB_Song" stays as it is, while "Song AB_" still gets one in front because the match is
        // not at position 0.
        if (!prefix.IsEmpty() && base.Find(prefix) != 0)
            base = SFileChooserBase::AddPrefixToFileName(prefix, base);
        SFileSpec destination;
        destination.SetPathAndFileName(folder.GetPath(), base);
        if (!extension.IsEmpty())
            destination.SetFileNameExtension(extension);
        m_pProject->SetExportSpec(destination);
        return destination;
    }
    case kExportOperationPlugin: {
        // The peer's destination is a suggestion: an audio file in a folder
        // that is there already.
        SFileSpec destination = settings.GetDestination();
        const SFileSpec folder = destination.GetSpecNoFileName();
        if (!destination.IsValid() || destination.IsRemote() || destination.GetFileNameNoExtension().IsEmpty() ||
            !IsExistingFolder(folder) || extension.IsEmpty()) {
            // This export ends before RunExportList, which would otherwise store the code, so the
            // reason has to be put into the settings here for the peer to read.
            settings.StoreResultCode(kInvalidPluginDestination);
            return SFileSpec();
        }
        // An audio extension from the peer is kept, even when it differs from the settings' own;
        // any other is replaced, so "Take.mp3" becomes "Take.wav" when the settings ask for "wav".
        if (!IsAudioExtension(destination.GetFileNameExtension()))
            destination.SetFileNameExtension(extension);
        m_pProject->SetExportSpec(destination);
        userChose = true;
        return destination;
    }
    default:
        // Leaves userChose false, so the file gets no permission to replace one of the same name,
        // and the place remembered in the project is not changed.
        if (settings.GetUseSuggestedNames())
            return WithSuggestedNameSuffix(suggested, settings.GetFileType());
        {
            const SFileSpec chosen = ChooseFileInSaveBox(suggested, settings.GetFileType(), prefix);
            // A cancelled box keeps the place remembered from the last export.
            if (chosen.IsValid())
                m_pProject->SetExportSpec(chosen);
            userChose = chosen.IsValid();
            return chosen;
        }
    }
}

// The common end of the list exports. Warnings are cleared before the items run, as rendering may
// add new ones, and are reported even when the export failed. The post-export actions come last
// and only for code 0; they receive m_ExportedFiles, which is not cleared here, so the caller must
// have emptied it beforehand.
int16_t SExportControllerBase::RunExportList(SSequenceExportList& list, SExportSettings& settings,
                                             const char16_t* context)
{
    m_Warnings.clear();
    const int16_t code = list.ExportItems(settings);
    // Whoever gave a result record learns that the export failed.
    if (code != 0)
        settings.StoreResultCode(code);
    ReportFailure(code, context, settings);
    ReportWarnings(settings);
    if (code == 0)
        ExecutePostExportActions(settings, m_ExportedFiles);
    return code;
}

// Renders one item that runs from the project's left edge to the end of its latest element. The
// null track means the whole project.
bool SExportControllerBase::ExportFullSoundTrack(SExportSettings& settings)
{
    if (!m_pProject)
        return false;
    const SString prefix = StrictNamingPrefixForFullSoundTrack();
    bool userChose = false;
    const SFileSpec destination = ChooseSoundtrackDestination(settings, prefix, userChose);
    if (!destination.IsValid() || destination.GetFileName().IsEmpty())
        return false;
    settings.SetExportFolder(destination.GetPathNoFileName());

    SSequenceExportList list(this);
    list.SetFolder(destination.GetPathNoFileName());
    SSequenceExportItem* item =
        list.AddItem(SRangeTime(m_pProject->GetLeftEdgeOffset(), m_pProject->GetLatestElementEnd()), nullptr,
                     destination.GetFileName());
    item->mayReplace = userChose;
    const int16_t code = RunExportList(list, settings, kContextFullSoundtrack);
    // The file may have got a unique name: tell whoever gave the destination.
    if (settings.GetOperation() == kExportOperationPlugin && list.GetItems().front().done) {
        SFileSpec written;
        written.SetPathAndFileName(list.GetFolder(), list.GetItems().front().name);
        settings.SetDestination(written);
    }
    return code == 0;
}

// Renders a track copy that holds only the selected elements, over the copy's own range, so the
// project's tracks need no change for the export.
bool SExportControllerBase::ExportCurrentSelection(SExportSettings& settings)
{
    if (!m_pProject || !m_pProject->HasSelectedElements())
        return false;
    const SFileSpec suggested = ExportSuggestedFileName(settings, kNoLengthLimit);
    SFileSpec destination;
    bool userChose = false;
    if (settings.GetUseSuggestedNames()) {
        destination = WithSuggestedNameSuffix(suggested, settings.GetFileType());
    } else {
        destination = ChooseFileInSaveBox(suggested, settings.GetFileType(), SString());
        userChose = destination.IsValid();
    }
    if (!destination.IsValid() || destination.GetFileName().IsEmpty())
        return false;
    settings.SetExportFolder(destination.GetPathNoFileName());

    // The list gets a plain pointer to the copy's track, so the copy has to live until
    // RunExportList has returned.
    const SExportTrackCopy copy(*m_pProject->GetTrack(), SExportTrackCopy::kOnlySelected);
    if (!copy.GetTrack() || copy.IsEmpty())
        return false;

    SSequenceExportList list(this);
    list.SetFolder(destination.GetPathNoFileName());
    list.AddItem(copy.GetRange(), copy.GetTrack(), destination.GetFileName())->mayReplace = userChose;
    return RunExportList(list, settings, kContextSelection) == 0;
}

// Used for tracks, layers and selected blocks. The items are built before the folder box opens and
// carry bare file names; the folder is set on the list once it is known. Without a chosen folder
// nothing is rendered.
bool SExportControllerBase::ExportIntoMultiFile(SExportSettings& settings)
{
    SSequenceExportList list(this);
    ExportBuildSegmentList(list, settings.GetExportType(), settings, settings.GetUseSuggestedNames());
    SFileSpec location;
    if (!ChooseSaveLocation(location))
        return false;
    list.SetFolder(location.GetPathNoFileName());
    settings.SetExportFolder(location.GetPathNoFileName());
    return RunExportList(list, settings, kContextMultiFile) == 0;
}

// Appends to the list without clearing it, so the returned size includes entries that were there
// before. With the suffix on and the extension "wav", a track named "Drums" gives "Drumsx.wav".
uint32_t SExportControllerBase::ExportBuildSegmentList(SSequenceExportList& list, int32_t exportType,
                                                       SExportSettings& settings, bool suffix)
{
    if (!m_pProject)
        return static_cast<uint32_t>(list.GetNumItems());
    const SString extension = SExportSettings::ExtensionForFileType(settings.GetFileType());
    const auto fileName = [&](SString name) {
        if (suffix)
            name += SString(u"x");
        if (!extension.IsEmpty())
            name += SString(u".") + extension;
        return name;
    };
    if (exportType == kExportTypeEachTrack || exportType == kExportTypeLayers) {
        SSeqTrackBaseVector tracks;
        m_pProject->GetTracks(tracks, kExportGroupOrAudio);
        const bool anySolo = m_pProject->IsAnyTrackSolo();
        for (const SSeqTrackBasePtr& base : tracks) {
            const auto track = boost::dynamic_pointer_cast<SSeqTrack>(base);
            if (!track || track->GetLength() == STime(0.0))
                continue;
            // The two types split the tracks between them: an export of each track leaves out the
            // layer tracks, and an export of layers leaves out the group tracks.
            if (exportType == kExportTypeEachTrack ? track->IsLayerTrack() : track->IsUsage(SSeqTrackBase::kUsageGroup))
                continue;
            // With any solo in the project only solo tracks pass; with none, anySolo is false and
            // every track passes this half of the test. Disabled tracks are left out in both
            // cases, even when they are solo.
            if (!track->IsEnabled() || track->IsSolo() != anySolo)
                continue;
            SString name = ExportSuggestedFileName(static_cast<const SSeqTrack*>(track.get()), settings);
            const SString prefix = StrictNamingPrefixForTrack(track.get());
            if (!prefix.IsEmpty())
                name = SFileChooserBase::AddPrefixToFileName(prefix, name);
            // Every file starts at the project's left edge and not at the track's first element,
            // so the files line up when they are placed at the same point.
            list.AddItem(SRangeTime(m_pProject->GetLeftEdgeOffset(), track->GetLength()), track.get(), fileName(name));
        }
    } else if (exportType == kExportTypeSelectedBlocks) {
        for (const SElementPtr& element : m_pProject->GetSelectedElements()) {
            // Unlike a track, a block is exported over its own range, so the silence before it is
            // not part of the file. Solo is not looked at here.
            if (!element->IsType(kAudioElements) || !element->GetTrack() || !element->GetTrack()->IsEnabled())
                continue;
            auto* track = dynamic_cast<SSeqTrack*>(element->GetTrack());
            if (!track)
                continue;
            list.AddItem(element->GetRange(), track, fileName(ExportSuggestedFileName(element.get(), settings)));
        }
    }
    return static_cast<uint32_t>(list.GetNumItems());
}

// Elements on layer tracks are left out. Track solo and enabled states are not considered, so
// elements of muted or disabled tracks are listed as well.
uint32_t SExportControllerBase::ExportBuildTimelineList(SSequenceExportList& list, SExportSettings& settings)
{
    if (!m_pProject)
        return static_cast<uint32_t>(list.GetNumItems());
    const SString extension = SExportSettings::ExtensionForFileType(settings.GetFileType());
    SElementVector elements;
    m_pProject->GetAllAudioElementsInProject(elements);
    for (const SElementPtr& element : elements) {
        if (element->ElementIsOnLayerTrack())
            continue;
        SString name = ExportSuggestedClipFilename(element.get(), settings);
        if (!extension.IsEmpty())
            name += SString(u".") + extension;
        list.AddItem(element->GetRange(), dynamic_cast<SSeqTrack*>(element->GetTrack()), name);
    }
    return static_cast<uint32_t>(list.GetNumItems());
}

// A zero or negative offset saves the project as it is. For a positive one the shift is made in a
// local copy, so the open project keeps its positions: with an offset of 2 seconds an element at 5
// seconds is saved at 7.
int16_t SExportControllerBase::EmbedProjectFile(const SFileSpec& file, const STime& offset, const SRunModeInfo* runMode,
                                                SResult* result)
{
    if (!m_pProject)
        return 0;
    if (!(offset > STime(0.0)))
        return m_pProject->SaveEmbeddedProj(file, runMode, result);
    // The project as the host sees it: every element later by the offset,
    // the layer elements of a cue with their group element. Each element is
    // moved by itself: a track's slide would clear the layers under a group
    // element, to be filled again only at the next round of messages, after
    // this save.
    SProjectData moved(m_pProject->GetProjectType());
    moved.Copy(*m_pProject);
    SSeqTrackBaseVector tracks;
    moved.GetTracks(tracks, kExportGroupOrAudio);
    for (const SSeqTrackBasePtr& base : tracks)
        if (auto track = boost::dynamic_pointer_cast<SSeqTrackEdit>(base)) {
            SElementVector elements;
            // The two masks together include the mood markers, so they move with the music instead
            // of staying at their old times.
            track->GetElements(elements, SElementBase::kAllButMoodMarkers | SElementBase::kMoodMarkerElement,
                               SElementBase::kAnyElement);
            for (const SElementPtr& element : elements)
                element->SlideRelative(offset);
        }
    moved.SetLeftEdgeOffset(offset);
    return moved.SaveEmbeddedProj(file, runMode, result);
}

// Asks nothing and reports nothing: it calls ExportRange directly, and the caller learns of a
// failure from the returned code alone. The first child track is rendered over the project's
// length, and a first track without elements gives kFileNotFoundErr.
int16_t SExportControllerBase::QuickExportToFolder(const SFileSpec& folder, SString* nameOut)
{
    if (!m_pProject || !m_pProject->GetTrack())
        return kFileNotFoundErr;
    const SRangeTime range(m_pProject->GetLeftEdgeOffset(), m_pProject->GetProjectLength());
    SSeqTrackBaseVector children;
    m_pProject->GetTrack()->GetChildTracks(children, kExportGroupOrAudio, SSeqTrackBase::kAnyTrack, false);
    const auto track =
        children.empty() ? boost::shared_ptr<SSeqTrack>() : boost::dynamic_pointer_cast<SSeqTrack>(children.front());
    if (!track || track->GetNumElements() == 0)
        return kFileNotFoundErr;

    SExportSettings settings;
    settings.SetExportType(kExportTypeFullSoundtrack);
    settings.SetQuality(kExportQuality48k);
    settings.SetFileType(kExportFileAIFF);
    settings.SetOperation(kExportOperationUser);
    settings.SetSkipDialog(true);
    settings.SetEmbedProject(true);

    SString name = ExportSuggestedFileName(settings, kNoLengthLimit).GetFileNameNoExtension();
    const SString prefix = StrictNamingPrefixForFullSoundTrack();
    if (!prefix.IsEmpty())
        name = SFileChooserBase::AddPrefixToFileName(prefix, name);
    SFileSpec file;
    file.SetPathAndFileName(folder.GetPathNoFileName(), name);
    file.SetFileNameExtension(settings.GetFileExtension());
    // Must come after the extension is set, because uniqueness is a matter of the full file name.
    // ExportRange then finds no file of that name to replace.
    file.MakeUnique();

    const int16_t code = ExportRange(SBitFlags(), range, file, track.get(), settings);
    if (code == 0) {
        // The name is read after MakeUnique, so the caller gets the name actually used; on failure
        // nameOut is left untouched. The result of the embedding does not change the returned
        // code, since the audio file is complete by then.
        if (nameOut)
            *nameOut = file.GetFileName();
        EmbedProjectFile(file, STime(0.0), nullptr, nullptr);
    }
    return code;
}

void SExportControllerBase::ReportFailure(int32_t code, const char16_t* context, const SExportSettings& settings)
{
    if (code == 0)
        return;
    // Logged before the checks below, so a cancel or a failure in a run that shows no messages can
    // still be found in the log.
    SLog::Get()->Log(SString::Formatted(u"Export failed: %d %s", code, SString(context)), kLogError);
    if (code == kUserCanceledErr || !m_pReporter || !settings.MayShowFailures())
        return;
    m_pReporter->ShowError(code, SString(context));
}

void SExportControllerBase::AddWarning(const SFileSpec& file, int32_t code, const char16_t* context)
{
    m_Warnings.push_back(SExportWarning{file, code, SString(context)});
}

// Keeps the warnings after reporting them, so that GetExportWarnings can return them until the
// next export clears the list.
void SExportControllerBase::ReportWarnings(const SExportSettings& settings)
{
    for (const SExportWarning& warning : m_Warnings) {
        SLog::Get()->Log(
            SString::Formatted(u"Export warning: %s: %d %s", warning.file.GetPath(), warning.code, warning.context),
            kLogError);
        if (m_pReporter && settings.MayShowFailures())
            m_pReporter->ShowError(warning.code, warning.context);
    }
}

// The type is put back after a failed run too, so the caller's settings never keep the borrowed
// one once this returns.
int16_t SExportControllerBase::ExportItemsAs(SSequenceExportList& list, SExportSettings& settings, ExportType type)
{
    const ExportType own = settings.GetExportType();
    settings.SetExportType(type);
    const int16_t code = list.ExportItems(settings);
    settings.SetExportType(own);
    return code;
}
