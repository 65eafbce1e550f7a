// The project file and the embedded project: SProjectData's opening and
// saving of its XML document.
#include "SProjectData.h"

#include "REVODatabase.h"
#include "SAppInfo.h"
#include "SDocumentImportController.h"
#include "SElementBase.h"
#include "SEmbedProjectData.h"
#include "SErrorCodes.h"
#include "SExternalSourceInfo.h"
#include "SLocator.h"
#include "SResult.h"
#include "SRunModeInfo.h"
#include "SSoundFileFlags.h"
#include "SSoundFileMgr.h"
#include "SXMLTextEscapes.h"

#include <cmath>

namespace {

constexpr int32_t kFileVersion = 101;
// SResult code of a file held in exclusive use elsewhere.
constexpr int32_t kResultExclusiveUse = 12;

bool HasExtension(const SFileSpec& file, std::initializer_list<const char16_t*> extensions)
{
    SString extension = file.GetFileNameExtension();
    extension.MakeLower();
    for (const char16_t* candidate : extensions) {
        if (extension == candidate)
            return true;
    }
    return false;
}

// A number of the default node's child value, when it is one: missing,
// empty and non-numeric values ("nan", "2x") give false and leave value.
bool ReadSetting(const REVOBase& xml, const char16_t* name, double& value)
{
    const SString text = xml.GetValueString(SString(name));
    if (text.IsEmpty() || !text.IsDecimalNumber())
        return false;
    const double read = text.GetDoubleValue();
    if (!std::isfinite(read))
        return false;
    value = read;
    return true;
}

void ReportExclusive(SResult* result, const char* tag)
{
    SResult::Set(result, kResultExclusiveUse, tag);
}

} // namespace

// Exclusive use --------------------------------------------------------------

bool SProjectData::IsFileExclusive() const
{
    return m_File.IsExclusiveUse();
}

bool SProjectData::SetFileExclusive() const
{
    return m_File.IsValid() && m_File.Exists() && m_File.SetExclusiveUse();
}

void SProjectData::ReleaseFileExclusive() const
{
    m_File.ReleaseExclusiveUse();
}

// External source ------------------------------------------------------------

SExternalSourceInfo* SProjectData::GetExternalSourceInfo()
{
    if (!m_pExternalSource)
        m_pExternalSource = std::make_unique<SExternalSourceInfo>();
    return m_pExternalSource.get();
}

void SProjectData::ClearExternalSourceInfo()
{
    m_pExternalSource.reset();
}

// Opening --------------------------------------------------------------------

int16_t SProjectData::Open(const SFileSpec& file, const SBitFlags& openFlags, eProjectSaveType& saveType,
                           const SRunModeInfo* runMode, SResult* result)
{
    if (HasExtension(file, {u"wav", u"wave", u"aif", u"aiff"}))
        return OpenEmbeddedProj(file, saveType, runMode, result);
    return OpenRegProj(file, openFlags, saveType, runMode, result);
}

int16_t SProjectData::OpenRegProj(const SFileSpec& file, const SBitFlags& openFlags, eProjectSaveType& saveType,
                                  const SRunModeInfo* runMode, SResult* result)
{
    ClearSummary();
    ReleaseFileExclusive();
    saveType = kSaveTypeNone;
    if (openFlags.IsFlagSet(1 | 4) || openFlags.IsFlagSet(8) || openFlags.IsFlagSet(16))
        return SDocumentImportController::Get()->Import(file, openFlags, *this, saveType);
    if (file.IsExclusiveUse()) {
        SetFileExclusive();
        ReportExclusive(result, "pdOF");
        return kFileLockedErr;
    }
    if (!file.Exists()) {
        SetFileExclusive();
        return kFileNotFoundErr;
    }
    REVODatabase document;
    document.SetShowLoadErrors(false);
    const bool isXML = document.Open(&file);
    if (HasExtension(file, {u"xml", u"fcpxml"})) {
        SetFile(SFileSpec());
        const int16_t imported = SDocumentImportController::Get()->Import(file, openFlags, *this, saveType);
        if (imported == 0)
            Changed(kSettingsChanged, true);
        return imported;
    }
    if (!isXML) {
        // Version-3 projects were kept in movies; such a project has no
        // project file of this format.
        SetFile(SFileSpec());
        int16_t opened = 0;
        {
            SChangesSuspender suspend;
            opened = OpenOldSequenceFileFormat(file, runMode, result);
        }
        if (opened == 0) {
            Changed(kSettingsChanged, true);
            saveType = kSaveTypeMovie;
        }
        return opened;
    }
    // The file becomes the project's own only when it opened: after a
    // failure the project holds what was half read, and a save must not put
    // that in place of the user's file.
    const int16_t opened = PostProjectOpen(document, runMode, file);
    if (opened == 0) {
        SetFile(file);
        SetFileExclusive();
    } else {
        SetFile(SFileSpec());
    }
    saveType = kSaveTypeProject;
    return opened;
}

int16_t SProjectData::OpenEmbeddedProj(const SFileSpec& file, eProjectSaveType& saveType, const SRunModeInfo* runMode,
                                       SResult* result)
{
    ClearSummary();
    ReleaseFileExclusive();
    saveType = kSaveTypeNone;
    if (file.IsExclusiveUse()) {
        SetFileExclusive();
        ReportExclusive(result, "pdO2");
        return kFileLockedErr;
    }
    REVODatabase document;
    if (!SEmbedProjectData::ReadProject(document, file))
        return kProjectNoEmbedded;
    SetFile(SFileSpec());
    saveType = kSaveTypeEmbedded;
    // Files that moved with the audio file are looked for beside it.
    return PostProjectOpen(document, runMode, file);
}

int16_t SProjectData::OpenXMLProject(REVODatabase& document, eProjectSaveType& saveType, const SRunModeInfo* runMode)
{
    const SFileSpec source = m_File;
    const int16_t opened = PostProjectOpen(document, runMode, source);
    if (opened == 0)
        saveType = kSaveTypeProject;
    return opened;
}

int16_t SProjectData::PostProjectOpen(REVODatabase& document, const SRunModeInfo* runMode, const SFileSpec& source)
{
    xercesc::DOMElement* root = document.GetDocumentRootNode();
    if (root == nullptr || SString(root->getTagName()) != u"Project") {
        SetFile(SFileSpec());
        return kProjectNoRoot;
    }
    // Texts that XML cannot carry were written escaped.
    SXMLTextEscapes::Unescape(*root);
    bool tracksRead = false;
    bool relocated = false;
    {
        SChangesSuspender suspend;
        REVOBase xml(&document, root);
        // "apptag" and "platform" are not examined; any version is read.
        const int32_t version = xml.GetAttributeLong(SString(u"version"));
        m_ulLastDefaultTrackNum = static_cast<uint32_t>(xml.GetAttributeUnsignedLong(SString(u"LastDefaultTrackNum")));

        const SString videoPath = xml.GetValueString(SString(u"VideoFile"));
        SFileSpec video(videoPath, false);
        if (!videoPath.IsEmpty() && video.IsValid()) {
            // A video moved together with the project is found beside it.
            SLocator locator;
            bool moved = false;
            if (locator.LocateFile(video, source, &moved, runMode, nullptr) == kNoErr) {
                SetRefVideo(video);
                relocated = relocated || moved;
            }
            double volume = 0.0;
            if (ReadSetting(xml, u"VideoVolume", volume))
                SetRefVideoVolume(static_cast<float>(volume));
            double offset = 0.0, length = 0.0;
            if (ReadSetting(xml, u"VideoOffset", offset) && SElementBase::IsValidFileTime(offset)) {
                if (!ReadSetting(xml, u"VideoLength", length) || !SElementBase::IsValidFileTime(length))
                    length = 0.0;
                SetRefVideoRange(SRangeTime(STime(offset), STime(length > 0.0 ? offset + length : 0.0)));
            }
        }
        double volume = 0.0;
        if (ReadSetting(xml, u"SoundTrackVolume", volume))
            SetSoundTrackVolume(static_cast<float>(volume), false);
        const SString exportPath = xml.GetValueString(SString(u"ExportPath"));
        if (!exportPath.IsEmpty()) {
            const SFileSpec exportSpec(exportPath, false);
            if (exportSpec.IsValid() && exportSpec != m_ExportSpec)
                SetExportSpec(exportSpec);
        }
        double leftEdge = 0.0;
        if (ReadSetting(xml, u"LeftEdgeTime", leftEdge) && SElementBase::IsValidFileTime(leftEdge))
            SetLeftEdgeOffset(STime(leftEdge));
        if (xml.Exists(SString(u"AdditionalInfo1")))
            SetAdditionalInfo1(xml.GetValueString(SString(u"AdditionalInfo1")));

        if (xercesc::DOMNode* source = xml.FindOneOf(SString(u"ExternalSource")))
            GetExternalSourceInfo()->Serialize(true, &xml, source, version);

        SSoundFileTable files;
        LoadFileList(xml, files, relocated, version, source, runMode);
        tracksRead = LoadSeqTracks(xml, files, version);
    }
    if (!tracksRead)
        return kProjectReadTracksFailed;
    // The tracks were read with changes suspended, so no change event built
    // their sound clips: without them the project would play and export
    // nothing until its next edit.
    BuildSoundClips();
    if (relocated)
        Changed(kSettingsChanged, true);
    return 0;
}

bool SProjectData::LoadFileList(REVOBase& xml, SSoundFileTable& files, bool& relocated, int32_t version,
                                const SFileSpec& source, const SRunModeInfo* runMode)
{
    bool changed = false;
    const bool read = SSoundFileMgr::Get()->LoadFilesFromXML(&xml, xml.GetDefaultNode(), source, files, &changed,
                                                             static_cast<unsigned long>(version),
                                                             SSoundFileFlags(GetSoundFileFlags()), runMode, nullptr);
    relocated = relocated || changed;
    return read;
}

bool SProjectData::LoadSeqTracks(REVOBase& xml, SSoundFileTable& files, int32_t version)
{
    if (!m_pRootTrack)
        CreateDefaultTrack();
    RemoveAllTracks();
    xercesc::DOMNode* node = xml.FindOneOf(SString(u"SeqTrack"));
    if (node == nullptr || !m_pRootTrack->Serialize(true, &xml, node, &files, version, false))
        return false;
    if (!GetMasterMarkerTrack())
        m_pRootTrack->CreateChildTrack(SSeqTrackBase::kEditTrack, SSeqTrackBase::kUsageMarkers);
    SSeqTrackBaseVector audio;
    m_pRootTrack->GetChildTracks(audio, SSeqTrackBase::kUsageGroup | SSeqTrackBase::kUsageAudio,
                                 SSeqTrackBase::kAnyTrack, false);
    if (audio.empty()) {
        const SSeqTrackBasePtr track =
            m_pRootTrack->CreateChildTrack(SSeqTrackBase::kSequenceTrack, SSeqTrackBase::kUsageAudio);
        if (track)
            track->SetSelected(true);
    }
    return !m_pRootTrack->GetChildTracks().empty();
}

// Saving ---------------------------------------------------------------------

int16_t SProjectData::Save(const SFileSpec& file, bool /*deleteFirst*/, const SRunModeInfo* /*runMode*/,
                           SResult* /*result*/)
{
    ReleaseFileExclusive();
    if (file.IsExclusiveUse()) {
        SetFileExclusive();
        return kFileLockedErr;
    }
    // The old file is never deleted first: the document is written beside
    // it and renamed over it, so a failed or killed save leaves it whole.
    REVODatabase document;
    int16_t saved = PrepareProjectForSave(document);
    // A write the disk refused names its reason (a full disk, no permission, a read-only volume).
    if (saved == 0 && !document.Save(&file, false, true))
        saved = static_cast<int16_t>(ErrorCodeFromErrno(document.GetLastWriteErrno(), kProjectWriteFailed));
    document.Close();
    if (saved == 0)
        SetFile(file);
    SetFileExclusive();
    return saved;
}

int16_t SProjectData::SaveEmbeddedProj(const SFileSpec& audioFile, const SRunModeInfo* /*runMode*/, SResult* result)
{
    if (audioFile.IsExclusiveUse()) {
        ReportExclusive(result, "pdE1");
        return kFileLockedErr;
    }
    REVODatabase document;
    int16_t saved = PrepareProjectForSave(document);
    int failure = 0;
    if (saved == 0 && !SEmbedProjectData::WriteProject(document, audioFile, &failure))
        saved = static_cast<int16_t>(ErrorCodeFromErrno(failure, kProjectWriteFailed));
    return saved;
}

int16_t SProjectData::PrepProjectForSave(REVODatabase& document)
{
    return PrepareProjectForSave(document);
}

int16_t SProjectData::PrepareProjectForSave(REVODatabase& document)
{
    if (!document.CreateDocument(SString(u"Project")))
        return kProjectCreateFailed;
    xercesc::DOMElement* root = document.GetDocumentRootNode();
    if (root == nullptr)
        return kProjectNoRoot;
    REVOBase xml(&document, root);
    int16_t result = 0;
    if (!xml.SetAttributeString(SString(u"apptag"), SAppInfo::Get()->GetTag()) ||
        !xml.SetAttributeString(SString(u"platform"), SAppInfo::Get()->GetPlatformTag()) ||
        !xml.SetAttributeLong(SString(u"version"), kFileVersion) ||
        !xml.SetAttributeUnsignedLong(SString(u"LastDefaultTrackNum"), m_ulLastDefaultTrackNum))
        result = kProjectWriteValueFailed;
    if (result == 0) {
        bool ok = true;
        if (m_RefVideo.IsValid()) {
            ok = xml.SetValueString(m_RefVideo.GetPath(), SString(u"VideoFile")) &&
                 xml.SetValueDouble(m_fRefVideoVolume, SString(u"VideoVolume")) &&
                 xml.SetValueDouble(m_RefVideoRange.GetStart().GetDoubleValue(), SString(u"VideoOffset")) &&
                 xml.SetValueDouble(m_RefVideoRange.GetLength().GetDoubleValue(), SString(u"VideoLength"));
        }
        if (ok && m_ExportSpec.IsValid())
            ok = xml.SetValueString(m_ExportSpec.GetPath(), SString(u"ExportPath"));
        ok = ok && xml.SetValueDouble(m_fSoundTrackVolume, SString(u"SoundTrackVolume")) &&
             xml.SetValueDouble(m_tLeftEdgeOffset.GetDoubleValue(), SString(u"LeftEdgeTime")) &&
             xml.SetValueString(m_AdditionalInfo1, SString(u"AdditionalInfo1"));
        if (ok && m_pExternalSource)
            ok = m_pExternalSource->Serialize(false, &xml, root, kFileVersion);
        if (!ok)
            result = kProjectWriteValueFailed;
    }
    // The file list, then the tracks that refer to it by number. A file
    // list that cannot be written fails the save: the project would come
    // back with every element a place holder.
    SSoundFileTable files;
    if (!SaveFileList(xml, files) && result == 0)
        result = kProjectWriteValueFailed;
    if (!SaveTrackGroup(xml, files))
        result = kProjectWriteTracksFailed;
    // A file name or a text holding characters that XML cannot carry would
    // make the document unwritable: such documents are written escaped.
    SXMLTextEscapes::EscapeIfNeeded(*root);
    return result;
}

bool SProjectData::SaveFileList(REVOBase& xml, SSoundFileTable& files)
{
    // Every file that the tracks and elements below refer to is listed,
    // whatever its usage: an element whose file were missing from the list
    // would come back as a place holder.
    std::vector<SSoundFile*> played;
    if (m_pRootTrack)
        CollectSoundFiles(*m_pRootTrack, played);
    return SSoundFileMgr::Get()->SaveFilesToXML(&xml, xml.GetDefaultNode(), files, false,
                                                static_cast<unsigned long>(kFileVersion),
                                                SSoundFileFlags(GetSoundFileFlags()), played);
}

bool SProjectData::SaveTrackGroup(REVOBase& xml, SSoundFileTable& files)
{
    return m_pRootTrack && m_pRootTrack->Serialize(false, &xml, xml.GetDefaultNode(), &files, kFileVersion, false);
}

// StSProjectFileExclusivenessSuspender -----------------------------------------

StSProjectFileExclusivenessSuspender::StSProjectFileExclusivenessSuspender(SProjectData* project)
{
    if (project != nullptr && project->IsFileExclusive()) {
        project->ReleaseFileExclusive();
        m_pProject = project;
    }
}

StSProjectFileExclusivenessSuspender::~StSProjectFileExclusivenessSuspender()
{
    if (m_pProject != nullptr)
        m_pProject->SetFileExclusive();
}
