// Version-3 projects: SProjectData's reading of a project kept in a movie's
// user data. Nothing is ever written in this format.
//
// The movie's user data: "sVer" the format version (not examined), "filL"
// the sound files (alias records "File", numbered from 1), "marK" the
// markers and "volU" the volume curve (SMarkersTNR3), "sDoc" the settings
// ("xxx1" the video volume and "xxx5" the soundtrack volume, times 100;
// "RefV" the reference video's alias record) and "seqL" the sequence
// (SElementFactory). Everything is read and checked before the project
// changes; files are found again by their stored path, beside the movie,
// then through the locator.
#include "SProjectData.h"

#include "SAtomParams.h"
#include "SElementBase.h"
#include "SElementFactory.h"
#include "SErrorCodes.h"
#include "SLocator.h"
#include "SMarkersTNR3.h"
#include "SMemoryHandle.h"
#include "SMovieEdit.h"
#include "SParamTrack.h"
#include "SQuickTime.h"
#include "SResult.h"
#include "SSeqTrack.h"
#include "SSoundFileFlags.h"
#include "SSoundFileMgr.h"
#include "SStretchSettings.h"

#include <filesystem>
#include <memory>
#include <vector>

namespace {

constexpr uint32_t kVersionType = 0x73566572;        // 'sVer'
constexpr uint32_t kFilesType = 0x66696C4C;          // 'filL'
constexpr uint32_t kMarkersType = 0x6D61724B;        // 'marK'
constexpr uint32_t kVolumeType = 0x766F6C55;         // 'volU'
constexpr uint32_t kSettingsType = 0x73446F63;       // 'sDoc'
constexpr QTAtomType kFileParam = 0x46696C65;        // 'File'
constexpr QTAtomType kVideoVolume = 0x78787831;      // 'xxx1'
constexpr QTAtomType kSoundTrackVolume = 0x78787835; // 'xxx5'
constexpr QTAtomType kRefVideo = 0x52656656;         // 'RefV'
// Volume points are stored in units of 1/256.
constexpr float kVolumeUnit = 1.0f / 256.0f;

// The container of a user-data type: 0 (none when missing) or
// kInvalidAtomContainerErr.
short Retrieve(const SMovieEdit& movie, uint32_t type, std::unique_ptr<SAtomContainer>& container)
{
    const short code = movie.RetrieveContainer(type, container);
    return code == kResourceMissingErr ? short(kNoErr) : code;
}

// An alias record's stored file: 0 found there, kFileNotFoundErr not there
// (file naming it), kInvalidAtomContainerErr for a damaged record.
long ReadAlias(const SAtomParams& params, QTAtomType type, long index, SFileSpec& file)
{
    char** handle = params.GetHandleParam(type, index);
    const long code = SQuickTime::SetAlias(file, handle);
    if (handle)
        SMemoryHandle::Release(handle);
    return code == kParamErr ? long(kInvalidAtomContainerErr) : code;
}

// The stored file's name in the movie's folder, when it is there.
bool FindBeside(const SFileSpec& movie, SFileSpec& file)
{
    if (file.GetFileName().IsEmpty())
        return false;
    SFileSpec beside(movie);
    std::error_code error;
    if (beside.SetFileName(file.GetFileName()) != kNoErr ||
        !std::filesystem::is_regular_file(beside.GetPath().ToUTF8(), error))
        return false;
    file = beside;
    return true;
}

// Every marker's start and length lie within what a project may hold.
bool MarkersValid(SMarkersTNR3& markers)
{
    for (long index = 1; index <= markers.GetCount(); ++index) {
        const SMarkerTypeTNR3 marker = markers.GetMarker(index);
        if (marker.GetLongParam(SMarkerTypeTNR3::kStart) < 0 || marker.GetLongParam(SMarkerTypeTNR3::kLength) < 0)
            return false;
    }
    return true;
}

// What the interface shows for a failure: a missing movie or sound file
// its own message, a movie without a project nothing, anything else the
// code with the context "OpSq".
void ReportFailure(SResult* result, int16_t code)
{
    if (code == kFileNotFoundErr)
        SResult::Set(result, code, "SM_CANT_OPEN_PROJECT");
    else if (code != SProjectData::kProjectNoVersion3Settings)
        SResult::Set(result, code, "OpSq");
}

} // namespace

int16_t SProjectData::OpenOldSequenceFileFormat(const SFileSpec& file, const SRunModeInfo* runMode, SResult* result)
{
    if (!SQuickTime::IsQuickTimeAvailable())
        return kProjectNoEmbedded;
    SMovieEdit movie;
    const int16_t opened = movie.Open(file, false);
    if (opened != kNoErr) {
        ReportFailure(result, opened);
        return opened;
    }
    return OpenOldSequenceFromMovie(movie, file, runMode, result);
}

int16_t SProjectData::OpenOldSequenceFromMovie(const SMovieEdit& movie, const SFileSpec& file,
                                               const SRunModeInfo* runMode, SResult* result)
{
    movie.GetUserDataLong(kVersionType);
    const int16_t code = LoadSequenceFromMovie(movie, file, runMode);
    if (code == kNoErr && m_pRootTrack) {
        SSeqTrackBaseVector tracks;
        GetTracks(tracks, SSeqTrackBase::kUsageGroup | SSeqTrackBase::kUsageAudio);
        if (!tracks.empty()) {
            tracks.front()->SetName(file.GetFileNameNoExtension());
            m_ulLastDefaultTrackNum = 1;
        }
        return kNoErr;
    }
    ReportFailure(result, code);
    return code;
}

int16_t SProjectData::LoadSequenceFromMovie(const SMovieEdit& movie, const SFileSpec& file, const SRunModeInfo* runMode)
{
    if (!SQuickTime::IsQuickTimeAvailable())
        return kQuickTimeNotInstalledErr;

    // Every container is read, and its values checked, before the project
    // changes: damaged data refuses the movie and loses nothing.
    std::unique_ptr<SAtomContainer> filesData, markersData, volumeData, settingsData;
    for (auto [type, container] : {std::pair{kFilesType, &filesData}, std::pair{kMarkersType, &markersData},
                                   std::pair{kVolumeType, &volumeData}, std::pair{kSettingsType, &settingsData}}) {
        if (const short code = Retrieve(movie, type, *container); code != kNoErr)
            return code;
    }
    // Without settings the movie holds no project: nothing is touched.
    if (!settingsData)
        return kProjectNoVersion3Settings;
    SAtomParams settings;
    settings.SetContainer(settingsData.release(), true);
    SMarkersTNR3 markers, volume;
    if (markersData)
        markers.SetContainer(markersData.release(), true);
    if (volumeData)
        volume.SetContainer(volumeData.release(), true);
    if (!MarkersValid(markers) || !MarkersValid(volume))
        return kProjectReadTracksFailed;
    SAtomParams fileList;
    if (filesData)
        fileList.SetContainer(filesData.release(), true);
    const long fileCount = fileList.HasParamType(kFileParam);
    std::vector<SFileSpec> stored(static_cast<size_t>(fileCount));
    std::vector<long> storedFound(stored.size());
    for (long index = 1; index <= fileCount; ++index) {
        storedFound[size_t(index - 1)] = ReadAlias(fileList, kFileParam, index, stored[size_t(index - 1)]);
        if (storedFound[size_t(index - 1)] == kInvalidAtomContainerErr)
            return kInvalidAtomContainerErr;
    }
    SFileSpec video;
    long videoFound = kFileNotFoundErr;
    const bool hasVideo = settings.HasParamType(kRefVideo) > 0;
    if (hasVideo && (videoFound = ReadAlias(settings, kRefVideo, 1, video)) == kInvalidAtomContainerErr)
        return kInvalidAtomContainerErr;

    if (const int16_t code = SElementFactory::CheckSequenceTNR3(movie); code != kNoErr)
        return code;

    // Sound files, by their numbers. A file that is not found fails the
    // import before the tracks change.
    SSoundFileTable files;
    bool anyFailed = false;
    for (long index = 1; index <= fileCount; ++index) {
        SFileSpec path = stored[size_t(index - 1)];
        long located = storedFound[size_t(index - 1)];
        if (located != kNoErr && FindBeside(file, path))
            located = kNoErr;
        if (located != kNoErr) {
            SFileSpec found;
            bool changed = false;
            located = SLocator().ResolveAndLocateSoundFile(path, true, &changed, found);
            path = found;
        }
        SSoundFile* sound = nullptr;
        if (located == kNoErr &&
            SSoundFileMgr::Get()->OpenFile(nullptr, path, &sound, SSoundFileMgr::kLayersOptional, SSoundFileFlags(1),
                                           SStretchSettings(), runMode) != kNoErr)
            sound = nullptr;
        anyFailed = anyFailed || sound == nullptr;
        SSoundFileMgr::MapSoundFile(files, sound, index, 0);
    }
    if (anyFailed)
        return kFileNotFoundErr;
    if (!m_pRootTrack)
        CreateDefaultTrack();
    RemoveAllTracks();

    // Markers: the master marker track.
    if (markers.GetCount() > 0) {
        boost::shared_ptr<SSeqTrackEdit> track(new SSeqTrackEdit(SSeqTrackBase::kUsageMarkers));
        for (long index = 1; index <= markers.GetCount(); ++index) {
            const SMarkerTypeTNR3 marker = markers.GetMarker(index);
            const SElementPtr element = SElementFactory::Create(SElementBase::kMarkerElement);
            if (!element)
                continue;
            element->SetName(marker.GetName());
            element->SetDuration(marker.GetLength());
            track->AddElement(element, marker.GetStart());
        }
        m_pRootTrack->AddChildTrack(track);
        track->Changed(0);
    }

    // The volume curve, for the sequence's track.
    boost::shared_ptr<SParamTrack> volumeTrack;
    if (volume.GetCount() > 0) {
        volumeTrack.reset(new SParamTrack(SSeqTrackBase::kUsageVolumeTrack));
        for (long index = 1; index <= volume.GetCount(); ++index) {
            const SMarkerTypeTNR3 point = volume.GetMarker(index);
            // Kept within the track's limits: a stored value far above them
            // would play at a harmful level.
            float value = float(point.GetStartValue()) * kVolumeUnit;
            volumeTrack->CheckParamValue(value);
            if (const SParamPtr at = volumeTrack->GetParam(point.GetStart(), SParamTrackBase::kParamAt, true))
                volumeTrack->ChangeParamValue(at, value);
            else
                volumeTrack->AddParam(point.GetStart(), value, true);
        }
    }

    // Settings: each volume only when stored, different and within 0 to 2.
    const auto storedVolume = [&](QTAtomType type, float current, float& value) {
        value = float(settings.GetLongParam(type)) / 100.0f;
        return settings.HasParamType(type) > 0 && value != current && value >= 0.0f && value <= 2.0f;
    };
    float value = 0.0f;
    if (storedVolume(kVideoVolume, m_fRefVideoVolume, value))
        SetRefVideoVolume(value);
    if (storedVolume(kSoundTrackVolume, m_fSoundTrackVolume, value))
        SetSoundTrackVolume(value, false);
    else if (settings.HasParamType(kSoundTrackVolume) == 0)
        SetSoundTrackVolume(1.0f, false);

    // The reference video: where it was, beside the movie, or where the
    // locator finds it.
    if (hasVideo) {
        if (videoFound != kNoErr && !FindBeside(file, video)) {
            bool moved = false;
            videoFound = SLocator().LocateFile(video, file, &moved, runMode, nullptr);
        } else {
            videoFound = kNoErr;
        }
        if (videoFound == kNoErr && video.IsValid())
            SetRefVideo(video);
    }

    // The sequence.
    int16_t sequenceError = 0;
    const boost::shared_ptr<SSeqTrackEdit> sequence =
        SElementFactory::CreateSequenceFromMovieTNR3(movie, files, &sequenceError);
    if (sequenceError != 0)
        return sequenceError;
    if (sequence) {
        boost::shared_ptr<SSeqTrack> track(new SSeqTrack(*sequence));
        if (volumeTrack) {
            track->DetachChildTrack(track->GetVolumeTrackSP());
            track->AddChildTrack(volumeTrack);
        }
        m_pRootTrack->AddChildTrack(track);
    }

    if (!GetMasterMarkerTrack())
        m_pRootTrack->CreateChildTrack(SSeqTrackBase::kEditTrack, SSeqTrackBase::kUsageMarkers);
    return kNoErr;
}
