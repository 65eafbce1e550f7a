// SExportControllerBase: the export of one open document. It owns nothing of
// the project (a plain pointer given to the constructor): it renders any time
// range of any track into an audio file through a temporary sound engine of
// its own, describes each export as an export list that one runner renders,
// names the files from the user's template, embeds the project and writes the
// markers for the chosen video editor into or beside each file.
//
// The questions it asks the user (the export dialog, the folder, what happens
// after an export) are abstract: the interface's SExportController answers
// them. The file chooser and the message reporter are set by the owner; with
// none set, a question that needs a chooser ends the export and failures are
// only logged.
//
// Files: an export never deletes a file it did not create. A name that is
// taken gets a unique one ("%s (%s).%s"), unless the user chose exactly that
// file in a save box and it is a writable audio file; a render that fails
// removes what it wrote. Marker and embedding failures do not fail the
// export: they are kept as warnings with their codes and reported once the
// files are written.
//
// User-interface thread only; every operation returns when every file of the
// export is written.
#pragma once

#include "SBitFlags.h"
#include "SExportSettings.h"
#include "SFileSpec.h"
#include "SRangeTime.h"
#include "SSeqTrack.h"
#include "SString.h"
#include "STime.h"

#include <cstdint>
#include <memory>
#include <vector>

class SElementBase;
class SFileChooserBase;
class SMessageDialogBase;
class SProgressBoxBase;
class SProjectData;
class SResult;
class SRunModeInfo;
class SSequenceExportList;
class SStringPak;

// One marker or embedding failure of an export: the file, the code and the
// context tag it is shown with.
struct SExportWarning {
    SFileSpec file;
    int32_t code = 0;
    SString context;
};

class SExportControllerBase {
public:
    // Context tags of the failures an export shows.
    static constexpr const char16_t* kContextFullSoundtrack = u"exFT";
    static constexpr const char16_t* kContextSelection = u"exCS";
    static constexpr const char16_t* kContextMultiFile = u"exMF";
    static constexpr const char16_t* kContextTimeline = u"exTL";
    static constexpr const char16_t* kContextMarkers = u"exMK";
    static constexpr const char16_t* kContextEmbed = u"exEP";

    // Codes of this class (besides the system's negative ones).
    static constexpr int16_t kRangeEndsBeforeStart = 23;
    static constexpr int16_t kInvalidPluginDestination = 24;

    // All bits set: no limit on the length of a suggested name.
    static constexpr uint32_t kNoLengthLimit = 0xFFFFFFFFu;

    explicit SExportControllerBase(SProjectData* project);
    SExportControllerBase(const SExportControllerBase&) = delete;
    SExportControllerBase& operator=(const SExportControllerBase&) = delete;
    virtual ~SExportControllerBase();

    // Shows the dialog unless the settings skip it, creates the destination's
    // folder, runs the export the settings ask for and sets the exported flag.
    // Afterwards the embed-project flag is the machine-wide setting again;
    // that setting itself is never changed by an export.
    virtual void Export(SExportSettings& settings, bool showMarkers);
    // Every audio element of the timeline into a file of its own, in a folder
    // the user chooses. Failures are reported with "exTL"; the post-export
    // actions run only when every file was written.
    virtual void ExportTimeline(SExportSettings& settings);
    // One audio file of the whole soundtrack (export type 3: of the selected
    // music only) with the markers for the chosen video editor, so that the
    // picture can be cut to the music. Asks through the cut-video dialog and
    // the save box; renders from a copy of the project, which never changes.
    // Nothing to export is reported and ends the export before the save box;
    // a failed render is reported with "exMV". No post-export actions run.
    virtual void ExportCutVideo(SExportSettings& settings);
    static constexpr const char16_t* kContextCutVideo = u"exMV";
    virtual ExportBoxResult ShowExportDialog(SExportSettings& settings, bool showMarkers) = 0;
    virtual ExportBoxResult ShowExportCutVideoDialog(SExportSettings& settings) = 0;
    // Joining through a platform media framework: none here.
    virtual bool ExportMuxedToDirectShow(const SFileSpec& soundtrack, const SFileSpec& video, const SFileSpec& result);
    // ---- The soundtrack with the reference video, and the sound of videos
    // (SExportSoundtrackVideo.cpp).
    static constexpr const char16_t* kContextSoundtrackVideo = u"exSV";
    static constexpr const char16_t* kContextMovieOpen = u"exQ1";
    static constexpr const char16_t* kContextMovieExport = u"exQ2";
    // Renders the whole soundtrack into a private temporary WAV file and
    // joins it with the reference video (the one set on the controller, else
    // the project's) into a new movie of the video's type: named from the
    // suggested soundtrack name in a save box, or "<name>x.<ext>" with the
    // settings' suggested names (made unique then). AVI and WMV take the WAV
    // as it is, other containers AAC. Every step is checked: a read-only
    // movie file is refused ("SM_CANT_SAVE_FILE"), a failed render or join
    // is reported with "exSV", the movie appears only whole (an earlier file
    // of its name stays on failure) and no temporary file is left. True when
    // the movie was made; the post-export actions then get it alone.
    // Afterwards the settings' export type is 2, the file type WAV, the
    // render-is-first-stage flag set and the embed-project flag cleared.
    bool ExportSoundtrackAndVideo(SExportSettings& settings);
    // The sound of the video as a 16-bit stereo WAV at 48000 Hz, with the
    // extraction's progress and its Cancel in the render box; false when the
    // video has no sound that can be read, the file cannot be written or the
    // user cancelled (an earlier file at the destination then stays).
    bool ExtractAudioFromVideo(const SFileSpec& video, const SFileSpec& destination);
    bool ExtractAudioFromVideoUsingQuicktime(const SFileSpec& video, SFileSpec destination);
    // Through the movie engine, when it is available: the video with the
    // soundtrack added beside its own sound (at the project's reference
    // video volume) written to the movie file as a MOV. Failures are shown
    // with "exQ1" (the soundtrack or video cannot be opened) or "exQ2".
    void ExportMuxedToQuicktime(const SFileSpec& video, const SFileSpec& soundtrack, const SFileSpec& movie);
    // Through the movie engine, when it is available: each file converted
    // to the file named by its base name without its last letter (the "x"
    // of the suggested names), in the type the user picks in the
    // application's export box (SMovieEdit::SetNonQTExportBox); the file is
    // renamed without ";" first and removed once its conversion succeeded.
    void ExportToQuickTime(const SExportSettings& settings, const std::vector<SFileSpec>& files);
    // True when the user chose a folder; it is then in the location.
    virtual bool ChooseSaveLocation(SFileSpec& location) = 0;
    // After a successful export, with the files it wrote.
    virtual void ExecutePostExportActions(const SExportSettings& settings, const std::vector<SFileSpec>& files) = 0;

    // Renders the range of the track (null: the whole project) into the file:
    // 0, kRangeEndsBeforeStart, kFileBusyErr (-47) when a file of that name
    // exists and may not be replaced, -50 when the engine does not render,
    // -128 when the user cancelled, or the render's own code (-34 a full
    // disk, -61 a folder that may not be written, ...). Only a writable audio
    // file that the project does not play is ever replaced, and only once the
    // new one is complete: a cancelled or failed render leaves an earlier
    // file as it was and no file where there was none. flags is not read.
    int16_t ExportRange(SBitFlags flags, SRangeTime range, SFileSpec& file, SSeqTrack* track,
                        SExportSettings& settings);
    // The description of what the settings would export.
    SString ExportInfoString(SExportSettings& settings);

    void AddToExportedFilesList(const SFileSpec& file) { m_ExportedFiles.push_back(file); }
    void ClearExportedFilesList() { m_ExportedFiles.clear(); }
    std::vector<SFileSpec>& GetExportedFilesList() { return m_ExportedFiles; }

    bool CanExportVideo() const { return m_bCanExportVideo; }
    void SetCanExportVideo(bool can) { m_bCanExportVideo = can; }
    const SFileSpec& GetRefVideoFile() const { return m_RefVideoFile; }
    void SetRefVideoFile(const SFileSpec& file) { m_RefVideoFile = file; }
    SProjectData* GetProject() const { return m_pProject; }

    // Not owned; set by the owner. Without a chooser the exports that ask for
    // a file end; without a reporter failures are logged only.
    void SetFileChooser(SFileChooserBase* chooser) { m_pFileChooser = chooser; }
    SFileChooserBase* GetFileChooser() const { return m_pFileChooser; }
    void SetMessageReporter(SMessageDialogBase* reporter) { m_pReporter = reporter; }
    SMessageDialogBase* GetMessageReporter() const { return m_pReporter; }

    // The marker and embedding failures of the last export.
    const std::vector<SExportWarning>& GetExportWarnings() const { return m_Warnings; }

    bool ExportFullSoundTrack(SExportSettings& settings);
    bool ExportCurrentSelection(SExportSettings& settings);
    bool ExportIntoMultiFile(SExportSettings& settings);
    // The entries of a track, layer or block export; returns the list's size.
    uint32_t ExportBuildSegmentList(SSequenceExportList& list, int32_t exportType, SExportSettings& settings,
                                    bool suffix);
    // One entry per audio element off the layer tracks; returns the list's size.
    uint32_t ExportBuildTimelineList(SSequenceExportList& list, SExportSettings& settings);
    // Appends the project (moved later by a positive offset) to the audio file
    // as its "TNR4" chunk; 0 or the code of SProjectData::SaveEmbeddedProj.
    int16_t EmbedProjectFile(const SFileSpec& file, const STime& offset, const SRunModeInfo* runMode, SResult* result);
    // The first track into a new AIFF file in the folder of the given spec:
    // 0, -43 when there is no track with an element, or the render's code.
    int16_t QuickExportToFolder(const SFileSpec& folder, SString* nameOut);

    // The suggested soundtrack or selection file (no extension set).
    SFileSpec ExportSuggestedFileName(SExportSettings& settings, uint32_t lengthLimit);

protected:
    // The application's export-file prefix and the cue id when every track of
    // the soundtrack (or the track) plays one library cue and strict naming is
    // on; else empty.
    SString StrictNamingPrefixForFullSoundTrack();
    SString StrictNamingPrefixForTrack(const SSeqTrack* track);

    // The name of an element's file, of a track's file and of a timeline
    // element's file, without extension. The settings are not read.
    SString ExportSuggestedFileName(SElementBase* element, SExportSettings& settings);
    SString ExportSuggestedFileName(const SSeqTrack* track, SExportSettings& settings);
    SString ExportSuggestedClipFilename(SElementBase* element, SExportSettings& settings);
    // The track's name, or "Track %d" with its index in the project minus one.
    SString TrackDisplayName(const SSeqTrackBase* track) const;

    // Marker writers, one per marker target (SExportMarkers.cpp). Each writes
    // the markers of the track's music (null: the whole project) that lie in
    // the rendered range, at positions relative to its start; 0 or a failure
    // code.
    void GetMarkerExportData(const SSeqTrack* track, const SExportSettings& settings, const SRangeTime& range,
                             SBeatTimeSet& out);
    int16_t EmbedXMPMarkers(SFileSpec& file, SSeqTrack* track, const SExportSettings& settings,
                            const SRangeTime& range);
    int16_t ExportMarkersToFCPXXML(SFileSpec& file, SSeqTrack* track, const SExportSettings& settings,
                                   const SRangeTime& range);
    int16_t ExportMarkersToAvid(SFileSpec& file, SSeqTrack* track, const SExportSettings& settings,
                                const SRangeTime& range);
    int16_t EmbedChunkMarkers(SFileSpec& file, SSeqTrack* track, const SExportSettings& settings,
                              const SRangeTime& range);

    // Renders the range of the track into the file through a temporary sound
    // engine built on the track (solo: some track under it is solo). A file
    // of that name may exist: it is replaced only by a complete render, and
    // a render that fails or is cancelled leaves it as it was. The engine
    // never touches the audio device, so a document playing goes on. 0 or
    // the engine's code; the files written are appended to written. A
    // subclass may watch or refuse a render here.
    virtual int16_t RenderRange(const SRangeTime& range, const SFileSpec& file, SSeqTrack* track, bool solo,
                                SExportSettings& settings, std::vector<SFileSpec>& written);

    // Whether file is one of the sound files the program has open for the
    // project (its elements' files and their layers, by the file's identity,
    // not its spelling).
    bool IsProjectSoundFile(const SFileSpec& file) const;

    // The box that shows a render's progress and lets the user cancel it,
    // when the settings bring none; none by default (the render runs unseen).
    virtual std::unique_ptr<SProgressBoxBase> CreateRenderProgressBox();

    // Shows a failure with its context tag (nothing for a cancel, nothing
    // when the settings' run mode suspends blocking UI) and logs it.
    void ReportFailure(int32_t code, const char16_t* context, const SExportSettings& settings);
    // Shows and logs the warnings of the last export.
    void ReportWarnings(const SExportSettings& settings);
    void AddWarning(const SFileSpec& file, int32_t code, const char16_t* context);

    const SStringPak& GetStrings() const { return *m_pStrings; }

private:
    friend class SSequenceExportList;

    // Runs the list as an export of the given type and gives the settings
    // their own type back; the list's code.
    int16_t ExportItemsAs(SSequenceExportList& list, SExportSettings& settings, ExportType type);

    // The destination of the full soundtrack by the settings' operation;
    // invalid when the export ends. userChose: the user picked that file.
    SFileSpec ChooseSoundtrackDestination(SExportSettings& settings, const SString& prefix, bool& userChose);
    // Runs the list, reports its failure and warnings, and runs the
    // post-export actions when every file was written.
    int16_t RunExportList(SSequenceExportList& list, SExportSettings& settings, const char16_t* context);
    SFileSpec ChooseFileInSaveBox(const SFileSpec& suggestion, int32_t fileType, const SString& prefix);

    std::unique_ptr<SStringPak> m_pStrings;
    bool m_bCanExportVideo = false;
    SFileSpec m_RefVideoFile;
    std::vector<SFileSpec> m_ExportedFiles;
    SProjectData* m_pProject = nullptr;
    SFileChooserBase* m_pFileChooser = nullptr;
    SMessageDialogBase* m_pReporter = nullptr;
    std::vector<SExportWarning> m_Warnings;
};
