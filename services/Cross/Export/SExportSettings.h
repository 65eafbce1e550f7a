// SExportSettings: the options of one export: what is exported, in which
// sound format and file type, whether markers and the project are written
// into the result, and where it goes. Whoever asks for an export owns the
// record (the application keeps one for the whole run, the music-search
// window and the plug-in bridges their own); the export changes it in place
// (the export folder, the exported flag).
//
// The enumerations are 32-bit values that stored settings and plug-in
// requests may fill with anything: every reader treats an unknown value as
// the tables below say (quality: 48000 Hz; file type: no extension).
//
// A plain value; user-interface thread.
#pragma once

#include "SFileSpec.h"
#include "SString.h"
#include "STime.h"

#include <cstdint>

class SProgressBoxBase;
class SResult;
class SRunModeInfo;

// Who asked for the export and how. 2 and 3 are not used.
enum ExportOperation : int32_t {
    kExportOperationUser = 0,     // the application or the music-search window: the dialog is shown
    kExportOperationImported = 1, // a video-editor project that was imported: the folder follows the host settings
    kExportOperationPlugin = 4    // a host plug-in: no dialog, the full soundtrack to the given destination
};

// What is exported.
enum ExportType : int32_t {
    kExportTypeNone = 0,
    kExportTypeFullSoundtrack = 1,
    kExportTypeSoundtrackAndVideo = 2,
    kExportTypeCurrentSelection = 3,
    kExportTypeEachTrack = 4,
    kExportTypeLayers = 5,
    kExportTypeSelectedBlocks = 6
};

// The sample rate of the rendered audio; any other value renders at 48000 Hz.
enum ExportQuality : int32_t {
    kExportQuality22k = 0,
    kExportQuality32k = 1,
    kExportQuality44k = 2,
    kExportQuality48k = 3,
    kExportQuality96k = 4
};

enum ExportBitDepth : int32_t { kExportBitDepth16 = 0, kExportBitDepth32Float = 1 };

// Which markers are written: each level adds finer kinds to the coarser ones.
enum ExportMarkerResolution : int32_t {
    kExportMarkersBeat = 0,
    kExportMarkersStrongBeat = 1,
    kExportMarkersBlock = 2,
    kExportMarkersSection = 3,
    kExportMarkersFile = 4
};

// For which video editor markers are written.
enum ExportMarkerTarget : int32_t {
    kExportMarkerTargetPremiere = 0, // XMP in the audio file
    kExportMarkerTargetFCPX = 1,     // an FCPX XML document beside it
    kExportMarkerTargetAvid = 2,     // a marker text file beside it
    kExportMarkerTargetVegas = 3     // "cue " and "LIST" chunks in the audio file
};

enum ExportFileType : int32_t { kExportFileWAV = 0, kExportFileAIFF = 1 };

// The answer of the export dialogs.
enum ExportBoxResult : int32_t { kExportBoxCancelled = 0, kExportBoxExport = 1 };

class SExportSettings {
public:
    // The embed-project flag starts as the machine-wide setting; the rest as
    // the defaults below.
    SExportSettings();
    SExportSettings(const SExportSettings&) = default;
    SExportSettings& operator=(const SExportSettings&) = default;
    virtual ~SExportSettings();

    // Sample rate in Hz of a quality value (48000 for values outside the table).
    static uint32_t SampleRateForQuality(int32_t quality);
    // "22k" ... "96k", empty for values outside the table.
    static SString QualityText(int32_t quality);
    // "wav", "aiff", or empty for other file types.
    static SString ExtensionForFileType(int32_t fileType);

    uint32_t GetSampleRate() const { return SampleRateForQuality(m_Quality); }
    SString GetFileExtension() const { return ExtensionForFileType(m_FileType); }

    ExportOperation GetOperation() const { return m_Operation; }
    void SetOperation(ExportOperation operation) { m_Operation = operation; }
    ExportType GetExportType() const { return m_ExportType; }
    void SetExportType(ExportType type) { m_ExportType = type; }
    ExportQuality GetQuality() const { return m_Quality; }
    void SetQuality(ExportQuality quality) { m_Quality = quality; }
    ExportBitDepth GetBitDepth() const { return m_BitDepth; }
    void SetBitDepth(ExportBitDepth depth) { m_BitDepth = depth; }
    ExportMarkerResolution GetMarkerResolution() const { return m_MarkerResolution; }
    void SetMarkerResolution(ExportMarkerResolution resolution) { m_MarkerResolution = resolution; }
    ExportMarkerTarget GetMarkerTarget() const { return m_MarkerTarget; }
    void SetMarkerTarget(ExportMarkerTarget target) { m_MarkerTarget = target; }
    ExportFileType GetFileType() const { return m_FileType; }
    void SetFileType(ExportFileType type) { m_FileType = type; }

    // The render is followed by more work (muxing): the engine's progress box
    // stops at 20 of 100.
    bool GetRenderIsFirstStage() const { return m_bRenderIsFirstStage; }
    void SetRenderIsFirstStage(bool first) { m_bRenderIsFirstStage = first; }
    // No file chooser for the soundtrack and the selection; "x" after every
    // suggested base name.
    bool GetUseSuggestedNames() const { return m_bUseSuggestedNames; }
    void SetUseSuggestedNames(bool use) { m_bUseSuggestedNames = use; }
    bool GetEmbedProject() const { return m_bEmbedProject; }
    void SetEmbedProject(bool embed) { m_bEmbedProject = embed; }
    bool GetExportMarkers() const { return m_bExportMarkers; }
    void SetExportMarkers(bool markers) { m_bExportMarkers = markers; }
    bool GetSkipDialog() const { return m_bSkipDialog; }
    void SetSkipDialog(bool skip) { m_bSkipDialog = skip; }
    // When false, the Avid marker list adds one hour to every time.
    bool GetNoHourOffset() const { return m_bNoHourOffset; }
    void SetNoHourOffset(bool noOffset) { m_bNoHourOffset = noOffset; }
    // When positive, the embedded project has every element moved later by it.
    const STime& GetOffset() const { return m_Offset; }
    void SetOffset(const STime& offset) { m_Offset = offset; }
    // The file to write, or a file in the folder to write into.
    const SFileSpec& GetDestination() const { return m_Destination; }
    void SetDestination(const SFileSpec& destination) { m_Destination = destination; }

    // Not owned. When the run mode suspends blocking UI, failures are not shown.
    const SRunModeInfo* GetRunMode() const { return m_pRunMode; }
    void SetRunMode(const SRunModeInfo* runMode) { m_pRunMode = runMode; }
    // Not owned. Receives the codes of failures.
    SResult* GetResult() const { return m_pResult; }
    void SetResult(SResult* result) { m_pResult = result; }
    // Not owned. Progress of the soundtrack-with-video export.
    SProgressBoxBase* GetProgressBox() const { return m_pProgressBox; }
    void SetProgressBox(SProgressBoxBase* box) { m_pProgressBox = box; }

    // Set by every export to the folder it wrote into.
    const SString& GetExportFolder() const { return m_ExportFolder; }
    void SetExportFolder(const SString& folder) { m_ExportFolder = folder; }
    // Set once Export, ExportTimeline or ExportCutVideo has run an export.
    bool GetExported() const { return m_bExported; }
    void SetExported(bool exported) { m_bExported = exported; }

    // Stores a code in the result record when there is one.
    void StoreResultCode(int32_t code) const;
    // Whether failures may be shown (no run mode that suspends blocking UI).
    bool MayShowFailures() const;

private:
    ExportOperation m_Operation = kExportOperationUser;
    ExportType m_ExportType = kExportTypeFullSoundtrack;
    ExportQuality m_Quality = kExportQuality48k;
    ExportBitDepth m_BitDepth = kExportBitDepth16;
    ExportMarkerResolution m_MarkerResolution = kExportMarkersSection;
    ExportMarkerTarget m_MarkerTarget = kExportMarkerTargetPremiere;
    ExportFileType m_FileType = kExportFileWAV;
    bool m_bRenderIsFirstStage = false;
    bool m_bUseSuggestedNames = false;
    bool m_bEmbedProject = false;
    bool m_bExportMarkers = false;
    bool m_bSkipDialog = false;
    bool m_bNoHourOffset = true;
    STime m_Offset;
    SFileSpec m_Destination;
    const SRunModeInfo* m_pRunMode = nullptr;
    SResult* m_pResult = nullptr;
    SProgressBoxBase* m_pProgressBox = nullptr;
    SString m_ExportFolder;
    bool m_bExported = false;
};
