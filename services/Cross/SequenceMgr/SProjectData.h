// SProjectData: one open project.
//
// The project owns the root of its track tree (a sequence track of usage
// Group) whose direct children are the project's tracks, among them the
// support tracks: the master marker track (usage Markers, holding the
// project's markers with "Video Start" and "Video End"), an optional click
// track (usage 32), the preview track (usage 64) and the hit track (an audio
// track marked as such). It also holds the reference video with its range and
// volume, the soundtrack volume, the last export location, the project file,
// and a summary of the selection and of the project's extent.
//
// Changes: the project's own settings are recorded as change flag 0x400000
// (deferred) and go out as message 6. The root and its direct children pass
// their translated change flags up to the project; those that concern
// elements or the tree mark the summary stale, which the next query
// regenerates (the queries are const and fill mutable caches).
//
// Ownership: the root track by boost::shared_ptr (a copy made with the copy
// constructor shares it; Copy copies the tree). Tracks keep a plain pointer
// back to the project. The project file's exclusive use is released when the
// project dies. The summary caches hold shared pointers to the selected
// elements and points.
//
// Derived documents make view extras for their tracks (CreateViewExtras);
// this class makes none.
//
// Threads: the interface thread only; no lock guards the caches.
#pragma once

#include "SBitFlags.h"
#include "SChanges.h"
#include "SExternalSourceInfo.h"
#include "SFileSpec.h"
#include "SParamBase.h"
#include "SPluginManagerSubBase.h"
#include "SProjectSaveType.h"
#include "SRangeTime.h"
#include "SSeqTrack.h"
#include "SString.h"
#include "STime.h"

#include <boost/shared_ptr.hpp>

#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class REVOBase;
class REVODatabase;
class SMovieEdit;
class SResult;
class SRunModeInfo;
class SSeqTrackBase;
class SViewExtrasBase;

using SConstParamPtr = boost::shared_ptr<const SParamBase>;
using SConstParamVector = std::vector<SConstParamPtr>;

class SProjectData : public SChanges {
public:
    enum ProjectType : int32_t { kTimelineProject = 0, kTempestoProject = 1, kTemporaryProject = 2 };
    using VideoPlayMethod = int32_t;

    // Change flag of the project's own settings.
    static constexpr uint32_t kSettingsChanged = 0x400000;
    // What the tracks pass up that concerns the summary.
    static constexpr uint32_t kTrackLeftTree = 0x21000;
    static constexpr uint32_t kElementChanges = 0x79F;
    static constexpr uint32_t kEnabledOrSoloChanges = 0x84000;

    // Volumes run from silence to twice unity.
    static constexpr float kMinVolume = 0.0f;
    static constexpr float kMaxVolume = 2.0f;

    static constexpr double s_tMaxElementLength = 14400.0;
    static constexpr double s_tMaxProjectLength = 43200.0;
    static constexpr double s_tMaxProjectOffset = 39600.0;
    static constexpr uint32_t s_ulMaxTrackNameLength = 32;

    // The names of the reference video's markers.
    static const SString kVideoStartName;
    static const SString kVideoEndName;

    explicit SProjectData(ProjectType type = kTimelineProject);
    // Member-wise: the copy shares the other's root track; it holds its own
    // caches and no prior range. See Copy for an independent copy.
    SProjectData(const SProjectData& other);
    SProjectData& operator=(const SProjectData& other);
    ~SProjectData() override;

    eBroadcastMessage ChangeMessage() override { return kMsgDocumentChanged; }
    // Stores the id and passes it down the track tree.
    void SetMessageID(SMessageId* id) override;
    void HandleChange() override;
    // New view extras for a track (owned by the track); none here.
    virtual SViewExtrasBase* CreateViewExtras() { return nullptr; }

    static STime GetMaxElementLength() { return STime(s_tMaxElementLength); }
    static STime GetMaxProjectLength() { return STime(s_tMaxProjectLength); }
    static STime GetMaxProjectOffset() { return STime(s_tMaxProjectOffset); }
    // A time in seconds from outside (a host's duration or length) that a
    // project can hold: finite and no longer than the longest project, of
    // either sign (callers decide what a negative time means).
    static bool IsTimeInRange(double seconds)
    {
        return std::isfinite(seconds) && seconds <= s_tMaxProjectLength && seconds >= -s_tMaxProjectLength;
    }
    static uint32_t GetMaxTrackNameLength() { return s_ulMaxTrackNameLength; }

    // The tree.
    boost::shared_ptr<SSeqTrack> GetTrack() const { return m_pRootTrack; }
    // The root's child tracks of the usage and criteria, the whole tree
    // searched depth first.
    void GetTracks(SSeqTrackBaseVector& out, uint32_t usage, int32_t criteria = SSeqTrackBase::kAnyTrack) const;
    // 0 the root; n the n-th track of the tree in pre-order; empty beyond.
    SSeqTrackBasePtr FindTrack(uint32_t position) const;
    // 0xFFFFFFFF when the tree does not hold the track.
    uint32_t FindTrackIndex(const SSeqTrackBase* track) const;
    // The track of the tree with that identity (SSeqTrackBase::GetTrackId);
    // empty when the tree holds none.
    SSeqTrackBasePtr FindTrackById(uint64_t id) const;
    SSeqTrackBasePtr GetMasterMarkerTrack() const;
    SSeqTrackBasePtr GetClickTrack() const;
    SSeqTrackBasePtr GetPreviewTrack() const;
    SSeqTrackBasePtr GetHitTrack() const;
    void ClearPreviewTrack();
    // Fills the click track (the root's first child of usage Click) with a
    // click at each beat time of the project: "ClickBeat.wav" on a beat,
    // "ClickDownbeat.wav" on every other kind of time, both from the
    // application folder. Its old clicks go first. False, and the track left
    // as it was, without a click track or when a click file cannot be opened.
    bool GenerateClickTrackData();
    SElementPtr GetFirstMarker() const;
    SElementPtr GetLastMarker() const;
    // Every vantrel, file and block element of every Group or Audio track of
    // the tree, in track order.
    void GetAllAudioElementsInProject(SElementVector& out) const;
    SElementPtr GetFirstElement() const;
    // Builds the sound clips of every audio track afresh (after an open, or
    // when a document opens).
    void BuildSoundClips();
    // Adds (once each, in tree order) every sound file that the project file
    // refers to from the track and everything below it: the files of its
    // elements (run-only elements aside) and of their mix tracks, and the
    // files that tracks are bound to. The preview track and run-only
    // elements are left out, as the file leaves them out, unless all is set.
    static void CollectSoundFiles(const SSeqTrackBase& track, std::vector<SSoundFile*>& files, bool all = false);
    // Appends each track's elements of the types in the mask that meet the
    // criteria (within the range when given).
    static void GetElements(const SSeqTrackBaseVector& tracks, SElementVector& out, uint32_t typeMask, int32_t criteria,
                            const SRangeTime* range = nullptr);
    // "Track %d (Stereo)" with the next number that no Group or Audio child
    // of the root uses (ignoring case); the counter keeps the number.
    SString NextDefaultTrackName();

    // Whether the project is more than one plain cue at the start.
    bool IsComplex() const;
    bool IsAnyTrackSolo() const;
    bool IsSelectedElementsInMultiTracks() const;

    // Empties the project: no tracks, no external source, no caches.
    void Destroy();
    // A fresh project again (the counter and additional info stay).
    void ResetDataToDefaults();
    // Takes the other's settings and a copy of its track tree.
    void Copy(const SProjectData& other);
    // Hands a host's marker list to the document import controller; true
    // when it was imported into this project.
    bool ImportMarkers(const SFileSpec& file, ePlugInType host);

    // Settings; each answers whether something changed.
    bool SetLeftEdgeOffset(const STime& offset);
    const STime& GetLeftEdgeOffset() const { return m_tLeftEdgeOffset; }
    bool SetAdditionalInfo1(const SString& info);
    const SString& GetAdditionalInfo1() const { return m_AdditionalInfo1; }
    // A spec that is not valid is stored empty.
    bool SetRefVideo(const SFileSpec& video);
    const SFileSpec& GetRefVideo() const { return m_RefVideo; }
    // Kept in the form the project file gives back: a start before time 0
    // becomes 0, a range without length ends at 0, and an open end (-1)
    // gives no range ([-1, -1]).
    bool SetRefVideoRange(const SRangeTime& range);
    const SRangeTime& GetRefVideoRange() const { return m_RefVideoRange; }
    // Refused outside 0.0 ... 2.0, for a value that is not a number, and for
    // the current value.
    bool SetRefVideoVolume(float volume);
    float GetRefVideoVolume() const { return m_fRefVideoVolume; }
    // As SetRefVideoVolume; with broadcast, message 25 after a change.
    bool SetSoundTrackVolume(float volume, bool broadcast);
    float GetSoundTrackVolume() const { return m_fSoundTrackVolume; }
    // Sets what is given; without anything, clears the video. Message 24
    // when the file or the range changed (the video markers are then made
    // again).
    bool SetVideoInfo(const std::optional<SFileSpec>& video, const std::optional<SRangeTime>& range,
                      const std::optional<float>& volume);
    bool ClearVideoInfo() { return SetVideoInfo(std::nullopt, std::nullopt, std::nullopt); }
    // Moves the "Video Start" marker (and the "Video End" marker with it).
    void SlideVideoMarkers(const STime& newStart);

    // Where the last export went; changes record nothing.
    bool SetExportSpec(const SFileSpec& spec);
    void ClearExportSpec();
    // Keeps only the folder.
    void SetExportSpecExcludeFileName();
    const SFileSpec& GetExportSpec() const { return m_ExportSpec; }

    void SetLastDefaultTrackNum(uint32_t number) { m_ulLastDefaultTrackNum = number; }
    uint32_t GetLastDefaultTrackNum() const { return m_ulLastDefaultTrackNum; }
    void SetHoldSummary(bool hold) { m_bHoldSummary = hold; }
    bool GetHoldSummary() const { return m_bHoldSummary; }
    void SetVideoPlayMethod(VideoPlayMethod method) { m_VideoPlayMethod = method; }
    VideoPlayMethod GetVideoPlayMethod() const { return m_VideoPlayMethod; }
    void SetFile(const SFileSpec& file) { m_File = file; }
    const SFileSpec& GetFile() const { return m_File; }
    ProjectType GetProjectType() const { return m_ProjectType; }
    // The usage flags of the project's sound files, by project type.
    uint32_t GetSoundFileFlags() const;

    // Extent and selection, from the summary.
    STime GetSelectionStart() const;
    STime GetSelectionEnd() const;
    STime GetAudioSelectionStart() const;
    STime GetAudioSelectionEnd() const;
    STime GetEarliestElementStart() const;
    STime GetLatestElementEnd() const;
    const SElementVector& GetSelectedElements() const;
    const SElementVector& GetSelectedMarkers() const;
    const SConstParamVector& GetSelectedVolumes() const;
    const SConstParamVector& GetSelectedMixes() const;
    const std::vector<SSeqTrackBase*>& GetSelectionTracks() const;
    uint32_t GetNumSelectedElements() const { return static_cast<uint32_t>(GetSelectedElements().size()); }
    uint32_t GetNumSelectedMarkers() const { return static_cast<uint32_t>(GetSelectedMarkers().size()); }
    uint32_t GetNumSelectedVolumes() const { return static_cast<uint32_t>(GetSelectedVolumes().size()); }
    uint32_t GetNumSelectedMixes() const { return static_cast<uint32_t>(GetSelectedMixes().size()); }
    bool HasSelectedElements() const { return !GetSelectedElements().empty(); }
    bool HasSelectedMarkers() const { return !GetSelectedMarkers().empty(); }
    bool HasSelectedVolumes() const { return !GetSelectedVolumes().empty(); }
    bool HasSelectedMixes() const { return !GetSelectedMixes().empty(); }
    // The earliest element, marker or video start.
    STime GetEarliestStart() const;
    // The latest element end, last marker or video end.
    STime GetProjectLength() const;
    // The latest element end or video end (markers do not count).
    STime GetPlayableProjectLength() const;
    // The left edge offset plus the project length.
    STime GetProjectEnd() const;

    // A new, unused "<track name>_<GUID>.seq" in the folder, named after the
    // first track with elements that the user named; empty when the folder
    // is not one.
    SFileSpec GetFileFromTrackAndGUID(const SFileSpec& folder) const;

    // ---- The project file and the embedded project (SProjectDataFile.cpp)
    //
    // Results (16-bit): 0 success; kFileLockedErr (-45) when the file is in
    // exclusive use elsewhere (the caller reports it with "pdOF" for an open,
    // "pdO2" for the open of an embedded project, "pdSF" for a save, "pdE1"
    // for an embedding; the result record, when given, gets the code 12 and
    // that tag as its message key); any other failure of Save is reported
    // with "SvSq", of SaveEmbeddedProj with "SvEm".
    enum : int16_t {
        kProjectNoRoot = -1,           // no "Project" root (open), or none after creating it (save)
        kProjectCreateFailed = -2,     // the document could not be made
        kProjectWriteValueFailed = -3, // an attribute, a value, the external source or the file list
        kProjectWriteTracksFailed = -4,
        kProjectWriteFailed = -5, // the file or the chunk could not be written
        kProjectNoEmbedded = -6,  // no readable embedded project; also a file that is no XML
        kProjectReadTracksFailed = -7,
        // A version-3 movie without project settings: no project at all.
        kProjectNoVersion3Settings = -208
    };
    // By extension (in lower case): "wav", "wave", "aif", "aiff" read the
    // embedded project, anything else is a project file.
    int16_t Open(const SFileSpec& file, const SBitFlags& openFlags, eProjectSaveType& saveType,
                 const SRunModeInfo* runMode = nullptr, SResult* result = nullptr);
    // Open flags 1 and 4 together, 8 or 16 (and the extensions "xml" and
    // "fcpxml") hand the file to the document import. A project opened is
    // held for exclusive use until the next open or save, or the project's end.
    int16_t OpenRegProj(const SFileSpec& file, const SBitFlags& openFlags, eProjectSaveType& saveType,
                        const SRunModeInfo* runMode = nullptr, SResult* result = nullptr);
    // The project carried in the "TNR4" chunk of a WAV or AIFF file; the
    // project then has no file of its own.
    int16_t OpenEmbeddedProj(const SFileSpec& file, eProjectSaveType& saveType, const SRunModeInfo* runMode = nullptr,
                             SResult* result = nullptr);
    // A document already parsed.
    int16_t OpenXMLProject(REVODatabase& document, eProjectSaveType& saveType, const SRunModeInfo* runMode = nullptr);
    // Writes the project to file through the foundation's safe writer (a
    // temporary beside it, renamed over it): a failed or killed save leaves
    // the old file whole. deleteFirst is accepted and not acted on. On
    // success the file becomes the project's file, held for exclusive use.
    int16_t Save(const SFileSpec& file, bool deleteFirst = false, const SRunModeInfo* runMode = nullptr,
                 SResult* result = nullptr);
    // Appends the project to the audio file as its "TNR4" chunk; the
    // project's own file is not touched.
    int16_t SaveEmbeddedProj(const SFileSpec& audioFile, const SRunModeInfo* runMode = nullptr,
                             SResult* result = nullptr);
    int16_t PrepProjectForSave(REVODatabase& document);
    // A version-3 project kept in a movie (SProjectDataOldFormat.cpp): its
    // sound files, markers, volume curve, settings, reference video and
    // sequence become the track tree. 0; kProjectNoEmbedded (-6) while the
    // movie engine is not started; kFileNotFoundErr when the movie or one of
    // its sound files was not found (result: "SM_CANT_OPEN_PROJECT");
    // kProjectNoVersion3Settings for a movie that holds no project (nothing
    // changed, no message); kInvalidAtomContainerErr for damaged project
    // data and kProjectReadTracksFailed for impossible values (both before
    // anything changed); any other code of the movie engine (result: "OpSq").
    int16_t OpenOldSequenceFileFormat(const SFileSpec& file, const SRunModeInfo* runMode = nullptr,
                                      SResult* result = nullptr);
    // The same from a movie already open; file is the movie's file (its
    // folder is searched for moved files, its name names the track).
    int16_t OpenOldSequenceFromMovie(const SMovieEdit& movie, const SFileSpec& file,
                                     const SRunModeInfo* runMode = nullptr, SResult* result = nullptr);

    // The record of where an imported sequence came from: created empty on
    // first request; none after ClearExternalSourceInfo.
    SExternalSourceInfo* GetExternalSourceInfo();
    bool HasExternalSourceInfo() const { return m_pExternalSource != nullptr; }
    // The record when there is one; never creates it.
    const SExternalSourceInfo* FindExternalSourceInfo() const { return m_pExternalSource.get(); }
    void ClearExternalSourceInfo();

protected:
    friend class StSProjectFileExclusivenessSuspender;
    bool IsFileExclusive() const;
    bool SetFileExclusive() const;
    void ReleaseFileExclusive() const;

public:
private:
    // source is the file the document came from (the project file, or the
    // audio file of an embedded project): files that moved with it are
    // looked for beside it.
    int16_t PostProjectOpen(REVODatabase& document, const SRunModeInfo* runMode, const SFileSpec& source);
    int16_t PrepareProjectForSave(REVODatabase& document);
    bool LoadFileList(REVOBase& xml, SSoundFileTable& files, bool& relocated, int32_t version, const SFileSpec& source,
                      const SRunModeInfo* runMode);
    bool LoadSeqTracks(REVOBase& xml, SSoundFileTable& files, int32_t version);
    int16_t LoadSequenceFromMovie(const SMovieEdit& movie, const SFileSpec& file, const SRunModeInfo* runMode);
    bool SaveFileList(REVOBase& xml, SSoundFileTable& files);
    bool SaveTrackGroup(REVOBase& xml, SSoundFileTable& files);
    void CreateDefaultTrack();
    void CreateDefaultSupportTracks();
    // The first direct child of the root that has the usage bit.
    SSeqTrackBasePtr FindSupportTrack(uint32_t usage) const;
    void ClearVideoMarkers();
    void CreateVideoMarkers();
    // Removes the root's children, leaving the root.
    void RemoveAllTracks();
    // Releases the root, unlinking it when it is ours.
    void ReleaseRoot();

    void ClearSummary() const;
    void EnsureSummary() const;
    void GenerateSummary() const;
    void GenerateTrackSummary() const;
    void MarkSummaryStale() const;

    boost::shared_ptr<SSeqTrack> m_pRootTrack;
    STime m_tLeftEdgeOffset;
    ProjectType m_ProjectType;
    SFileSpec m_RefVideo;
    SFileSpec m_ExportSpec;
    float m_fRefVideoVolume = 1.0f;
    SRangeTime m_RefVideoRange{STime(-1.0), STime(-1.0)};
    VideoPlayMethod m_VideoPlayMethod = 0;

    // The summary, filled by the const queries.
    mutable SElementVector m_SelectedElements;
    mutable SElementVector m_SelectedMarkers;
    mutable SConstParamVector m_SelectedVolumes;
    mutable SConstParamVector m_SelectedMixes;
    bool m_bHoldSummary = false;
    mutable STime m_tSelectionStart{-1.0};
    mutable STime m_tSelectionEnd{-1.0};
    mutable STime m_tAudioSelectionStart{-1.0};
    mutable STime m_tAudioSelectionEnd{-1.0};
    mutable STime m_tEarliestElementStart{-1.0};
    mutable STime m_tLatestElementEnd{-1.0};
    mutable std::vector<SSeqTrackBase*> m_SelectionTracks;
    mutable bool m_bSummaryStale = true;
    mutable bool m_bTrackSummaryStale = true;
    mutable bool m_bSelectedElementsInMultiTracks = false;
    mutable bool m_bAnyTrackSolo = false;

    uint32_t m_ulLastDefaultTrackNum = 0;
    float m_fSoundTrackVolume = 1.0f;
    SFileSpec m_File;
    SString m_AdditionalInfo1;
    std::unique_ptr<SExternalSourceInfo> m_pExternalSource;
};

// Releases the exclusive use of a project's file for its lifetime (when the
// project holds it), and takes it again at its end.
class StSProjectFileExclusivenessSuspender {
public:
    explicit StSProjectFileExclusivenessSuspender(SProjectData* project);
    ~StSProjectFileExclusivenessSuspender();
    StSProjectFileExclusivenessSuspender(const StSProjectFileExclusivenessSuspender&) = delete;
    StSProjectFileExclusivenessSuspender& operator=(const StSProjectFileExclusivenessSuspender&) = delete;

private:
    SProjectData* m_pProject = nullptr;
};
