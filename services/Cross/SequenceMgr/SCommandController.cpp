#include "SCommandController.h"

#include "SBroadcast.h"
#include "SCueInfo.h"
#include "SProjectController.h"
#include "SProjectData.h"
#include "SSoundController.h"
#include "SSoundFile.h"
#include "SSoundFileMgr.h"
#include "SStretchSettings.h"
#include "SUserPrefs.h"

#include <algorithm>

namespace {

constexpr uint32_t kCommandGroupOrAudio = SSeqTrackBase::kUsageGroup | SSeqTrackBase::kUsageAudio;
constexpr uint32_t kEndingFlag = 32;

SSeqTrack* CommandAsSequence(SSeqTrackBase* track)
{
    return dynamic_cast<SSeqTrack*>(track);
}

bool SamePath(const SSoundFile* a, const SSoundFile* b)
{
    return a != nullptr && b != nullptr && a->GetFile() == b->GetFile();
}

// The first element of a track, or null.
SElementPtr FirstElement(const SSeqTrackEdit& track)
{
    return track.GetElement(0);
}

SSoundFile* FirstElementFile(const SSeqTrackEdit& track)
{
    const SElementPtr first = FirstElement(track);
    return first ? first->GetSourceFile() : nullptr;
}

} // namespace

SCommandController::SCommandController(SProjectData* project) : m_pProject(project) {}

SCommandController::~SCommandController() = default;

// ---- Access to the project and the player ---------------------------------------

SSoundController* SCommandController::GetSoundController() const
{
    return m_pProjectController != nullptr ? m_pProjectController->GetSoundController() : nullptr;
}

SSeqTrack* SCommandController::GetTheMasterTrack() const
{
    return m_pProject != nullptr ? m_pProject->GetTrack().get() : nullptr;
}

STime SCommandController::GetPlayheadTime() const
{
    SSoundController* sound = GetSoundController();
    return sound != nullptr ? sound->GetTime() : STime(0.0);
}

bool SCommandController::PlayheadLocateAbsolute(const STime& t, bool allowWhilePlaying, bool bringIntoView)
{
    SSoundController* sound = GetSoundController();
    if (sound == nullptr || m_pProject == nullptr)
        return false;
    const bool playing = sound->IsPlaying();
    if (playing && !allowWhilePlaying)
        return false;
    if (playing)
        sound->Stop();
    const STime at = t < m_pProject->GetLeftEdgeOffset() ? m_pProject->GetLeftEdgeOffset() : t;
    sound->SetTime(at, true);
    if (playing)
        sound->Play(false);
    if (bringIntoView)
        BringPtIntoView(at);
    return true;
}

// ---- Recommended lengths ---------------------------------------------------------

STime SCommandController::GetRecommendedElementLength()
{
    return GetRecommendedElementLength(GetPlayheadTime());
}

STime SCommandController::GetRecommendedElementLength(const STime& t)
{
    return GetRecommendedElementLength(t, STime(SUserPrefs::Get()->GetZVDefaultLength()));
}

STime SCommandController::GetRecommendedElementLength(const STime& /*t*/, const STime& length)
{
    return length;
}

SRangeTime SCommandController::NewElementRange(const SSoundFile& file, const STime& time, const STime& length)
{
    const STime start = time < STime(0.0) ? GetPlayheadTime() : time;
    if (length > STime(0.0))
        return SRangeTime(start, start + length);
    const STime base =
        file.GetBlocking() != nullptr ? STime(SUserPrefs::Get()->GetZVDefaultLength()) : file.GetFileLength();
    return SRangeTime(start, start + GetRecommendedElementLength(start, base));
}

// ---- Selection -----------------------------------------------------------------------

bool SCommandController::SelectTracks(const SSeqTrackBaseVector& tracks, bool trackState, bool changeTracks,
                                      bool elementState, bool includeElements)
{
    if (tracks.empty())
        return false;
    SElementVector elements;
    for (const SSeqTrackBasePtr& track : tracks) {
        if (changeTracks)
            track->SetSelected(trackState);
        if (includeElements)
            track->GetElements(elements, SElementBase::kAllButMoodMarkers, SElementBase::kAnyElement);
    }
    for (const SElementPtr& element : elements)
        element->SetSelected(elementState);
    return true;
}

void SCommandController::SelectAll(bool selected)
{
    if (m_pProject == nullptr)
        return;
    SSeqTrackBaseVector tracks;
    m_pProject->GetTracks(tracks, kCommandGroupOrAudio | SSeqTrackBase::kUsageMix);
    SelectTracks(tracks, selected, true, selected, true);
}

bool SCommandController::SelectElementsInVector(const SElementVector& elements, bool selected)
{
    for (const SElementPtr& element : elements)
        element->SetSelected(selected);
    return !elements.empty();
}

// ---- Finding and testing a track ---------------------------------------------------------

SSeqTrack* SCommandController::FindGroupTrackForFile(const SSoundFile* file, const SRangeTime& range) const
{
    if (m_pProject == nullptr)
        return nullptr;
    for (const int32_t criteria : {SSeqTrackBase::kSelectedTrack, SSeqTrackBase::kAnyTrack}) {
        SSeqTrackBaseVector tracks;
        m_pProject->GetTracks(tracks, SSeqTrackBase::kUsageGroup, criteria);
        for (const SSeqTrackBasePtr& candidate : tracks) {
            SSeqTrack* track = CommandAsSequence(candidate.get());
            if (track == nullptr || track->IsLocked() || track->GetTrackExclusiveSoundFile() != file)
                continue;
            SElementVector present;
            track->GetElements(present, SElementBase::kAudioElements, SElementBase::kAnyElement, range);
            if (present.empty())
                return track;
        }
    }
    return nullptr;
}

SSeqTrack* SCommandController::CheckTrackForInsert(SSeqTrack* track, bool multiLayer, SSoundFile* file,
                                                   bool allowPlaceholder, const STime& time, SRangeTime& range,
                                                   uint32_t& flags, bool& replaced)
{
    replaced = false;
    // A locked track takes nothing, not even over a placeholder.
    if (track == nullptr || track->IsLocked())
        return nullptr;
    if (track->IsLayerTrack() && file != nullptr && file->IsLayerFile())
        return track;
    const SElementPtr element = track->GetElementAtTime(time);
    if (!element || element->GetTrack() == nullptr)
        return track;
    // Dropped at an element's start: the new element goes before it.
    if (element->GetStart() == time)
        return track;
    if (!allowPlaceholder || !element->IsPlaceHolder())
        return nullptr;
    range = element->GetRange();
    flags = element->GetFlags().GetFlags();
    replaced = true;
    track->DetachElement(element);
    if (!multiLayer || track->IsUsage(SSeqTrackBase::kUsageGroup))
        return track;
    return FindGroupTrackForFile(file, range);
}

SSeqTrack* SCommandController::CheckTrackForInsert(SSeqTrack* track, SSoundFile& file, bool allowPlaceholder,
                                                   const STime& time, SRangeTime& range, uint32_t& flags,
                                                   bool& replaced)
{
    return CheckTrackForInsert(track, file.IsMultiLayerParentFile(), &file, allowPlaceholder, time, range, flags,
                               replaced);
}

SSeqTrack* SCommandController::CheckTrackForInsert(SSeqTrack* track, SSeqTrack* source, bool allowPlaceholder,
                                                   const STime& time, SRangeTime& range, uint32_t& flags,
                                                   bool& replaced)
{
    if (source == nullptr) {
        replaced = false;
        return nullptr;
    }
    return CheckTrackForInsert(track, source->IsUsage(SSeqTrackBase::kUsageGroup), source->GetTrackExclusiveSoundFile(),
                               allowPlaceholder, time, range, flags, replaced);
}

SSeqTrack* SCommandController::LocateTrackForInsert(bool multiLayer, SSoundFile* file, const STime& time,
                                                    SRangeTime& range, uint32_t& flags, bool& replaced)
{
    replaced = false;
    if (m_pProject == nullptr)
        return nullptr;
    // A copy: detaching a placeholder changes the project's selection.
    const SElementVector selected = m_pProject->GetSelectedElements();
    for (const SElementPtr& element : selected) {
        if (!element->IsPlaceHolder())
            continue;
        range = element->GetRange();
        flags = element->GetFlags().GetFlags();
        replaced = true;
        SSeqTrack* track = CommandAsSequence(element->GetTrack());
        if (track == nullptr || track->IsLocked())
            continue;
        track->DetachElement(element);
        if (!multiLayer)
            return track;
        break;
    }
    if (multiLayer)
        return FindGroupTrackForFile(file, range);
    SSeqTrackBaseVector tracks;
    m_pProject->GetTracks(tracks, SSeqTrackBase::kUsageAudio, SSeqTrackBase::kSelectedTrack);
    for (const SSeqTrackBasePtr& candidate : tracks) {
        SSeqTrack* track = CommandAsSequence(candidate.get());
        if (track != nullptr && !track->IsLocked() && !track->IsLayerTrack() && !track->GetElementAtTime(time))
            return track;
    }
    return nullptr;
}

SSeqTrack* SCommandController::LocateTrackForInsert(SSoundFile& file, const STime& time, SRangeTime& range,
                                                    uint32_t& flags, bool& replaced)
{
    return LocateTrackForInsert(file.IsMultiLayerParentFile(), &file, time, range, flags, replaced);
}

SSeqTrack* SCommandController::LocateTrackForInsert(SSeqTrack* source, const STime& time, SRangeTime& range,
                                                    uint32_t& flags, bool& replaced)
{
    if (source == nullptr) {
        replaced = false;
        return nullptr;
    }
    return LocateTrackForInsert(source->IsUsage(SSeqTrackBase::kUsageGroup), source->GetTrackExclusiveSoundFile(), time,
                                range, flags, replaced);
}

// ---- Creating tracks ---------------------------------------------------------------------

SSeqTrack* SCommandController::CreateTrack(SSeqTrack* parent, uint32_t usage, uint32_t index)
{
    if (parent == nullptr)
        return nullptr;
    return CommandAsSequence(parent->CreateChildTrack(SSeqTrackBase::kSequenceTrack, usage, index).get());
}

SSeqTrack* SCommandController::CreateAudioTrack(uint32_t index)
{
    return CreateTrack(GetTheMasterTrack(), SSeqTrackBase::kUsageAudio, index);
}

uint32_t SCommandController::HintIndex(const SSeqTrack* hintTrack)
{
    if (hintTrack == nullptr)
        return SSeqTrack::kAppend;
    const auto* parent = dynamic_cast<const SSeqTrack*>(hintTrack->GetParentTrack());
    const int32_t index = parent != nullptr ? parent->GetChildLocalIndex(hintTrack) : -1;
    return index < 0 ? SSeqTrack::kAppend : static_cast<uint32_t>(index);
}

SSeqTrack* SCommandController::CreateMultiLayerTrackForSoundFile(SSoundFile* file, SSeqTrack* track,
                                                                 SSeqTrack* hintTrack)
{
    if (track != nullptr && file != nullptr && track->GetTrackExclusiveSoundFile() == file)
        return track;
    SSeqTrack* master = GetTheMasterTrack();
    if (master == nullptr || file == nullptr)
        return nullptr;
    boost::shared_ptr<SSeqTrack> group(new SSeqTrack(SSeqTrackBase::kUsageGroup, file));
    if (!master->AddChildTrack(group, HintIndex(hintTrack)))
        return nullptr;
    group->CreateLayerTracks();
    return group.get();
}

SString SCommandController::GetNextHitTrackName() const
{
    const SString stem(u"Hit Track");
    SSeqTrackBaseVector tracks;
    if (m_pProject != nullptr)
        m_pProject->GetTracks(tracks, kCommandGroupOrAudio | SSeqTrackBase::kUsageMix);
    const auto taken = [&](const SString& name) {
        return std::any_of(tracks.begin(), tracks.end(), [&](const SSeqTrackBasePtr& track) {
            return track->GetName().CompareIgnoreCase(name) == 0;
        });
    };
    if (!taken(stem))
        return stem;
    for (int32_t n = 1; n < 1000; ++n) {
        const SString name = SString::Formatted(u"%s %d", stem, n);
        if (!taken(name))
            return name;
    }
    return SString::Formatted(u"%s %d", stem, 1000);
}

bool SCommandController::InsertTrack(const SSeqTrackBasePtr& track, uint32_t index)
{
    return InsertTrack(GetTheMasterTrack(), track, index);
}

bool SCommandController::InsertTrack(SSeqTrack* parent, const SSeqTrackBasePtr& track, uint32_t index)
{
    return parent != nullptr && parent->AddChildTrack(track, index);
}

void SCommandController::DeleteAllAudioTracks()
{
    SSeqTrack* master = GetTheMasterTrack();
    if (master == nullptr)
        return;
    const SSeqTrackBaseVector children = master->GetChildTracks();
    for (const SSeqTrackBasePtr& child : children) {
        if (child->IsUsage(kCommandGroupOrAudio))
            master->DetachChildTrack(child);
    }
}

void SCommandController::DeletePreviewTrack()
{
    if (m_pProject != nullptr)
        m_pProject->ClearPreviewTrack();
}

uint32_t SCommandController::GetStepLessKind(const SSeqTrackBase& track) const
{
    return track.IsUsage(SSeqTrackBase::kUsagePreview) ? kStepLessPreview : 0;
}

bool SCommandController::DeleteTrack(const boost::shared_ptr<SSeqTrackBase>& track)
{
    SSeqTrack* parent = track ? CommandAsSequence(track->GetParentTrack()) : nullptr;
    return parent != nullptr && parent->DetachChildTrack(track);
}

// ---- Inserting sound files and cues ---------------------------------------------------------

void SCommandController::MarkCutEnding(SElementBase& element)
{
    const SSoundFile* file = element.GetSourceFile();
    if (element.GetType() == SElementBase::kFileElement && file != nullptr &&
        element.GetLength() != file->GetFileLength())
        element.SetFlag(kEndingFlag, true);
}

bool SCommandController::InsertSoundFile(SSoundFile& file, bool playheadToStart, SSeqTrack** ioTrack, const STime& time,
                                         const STime& length, bool forceNewTrack, SSeqTrack* hintTrack)
{
    SSeqTrack* unused = nullptr;
    SSeqTrack*& track = ioTrack != nullptr ? *ioTrack : unused;
    SRangeTime range = NewElementRange(file, time, length);
    const STime start = range.GetStart();
    uint32_t flags = 0;
    bool replaced = false;
    const bool multiLayer = file.IsMultiLayerParentFile();

    if (track != nullptr)
        track = CheckTrackForInsert(track, multiLayer, &file, true, start, range, flags, replaced);
    else if (hintTrack != nullptr)
        track = CheckTrackForInsert(hintTrack, multiLayer, &file, true, start, range, flags, replaced);

    if (track != nullptr) {
        if (file.IsLayerFile()) {
            // A layer only goes onto the layer track of its own file.
            if (!track->IsLayerTrack() || !SamePath(track->GetTrackExclusiveSoundFile(), &file))
                return false;
        } else if (multiLayer) {
            if (track->IsUsage(SSeqTrackBase::kUsageGroup) ? track->GetTrackExclusiveSoundFile() != &file
                                                           : track->IsUsage(SSeqTrackBase::kUsageAudio))
                track = nullptr;
        } else if (track->IsLayerTrack() || track->IsUsage(SSeqTrackBase::kUsageGroup)) {
            track = nullptr;
        }
    } else if (file.IsLayerFile()) {
        return false;
    }

    if (track == nullptr && !forceNewTrack)
        track = LocateTrackForInsert(multiLayer, &file, start, range, flags, replaced);

    if (multiLayer) {
        track = CreateMultiLayerTrackForSoundFile(&file, track, hintTrack);
    } else if (track == nullptr && file.IsHitFile()) {
        track = CreateAudioTrack(1);
        if (track != nullptr) {
            track->SetName(GetNextHitTrackName());
            track->SetHitTrack(true);
        }
    } else if (track == nullptr) {
        track = CreateAudioTrack(HintIndex(hintTrack));
        if (track != nullptr)
            track->SetNameToDefault();
    }
    if (track == nullptr)
        return false;

    track->InsertSoundFile(&file, range);
    const SElementPtr element = track->GetElementAtTime(range.GetStart());
    if (!element)
        return false;
    if (replaced)
        element->SetFlags(flags);
    MarkCutEnding(*element);

    SelectAll(false);
    track->SetSelected(true);
    if (track->IsUsingDefaultName())
        track->SetName(file.GetDisplayName());
    element->SetSelected(true);
    PlayheadLocateAbsolute(playheadToStart ? element->GetStart() : element->GetEnd(), false, false);
    return true;
}

bool SCommandController::InsertSoundFiles(std::vector<SSoundFile*>& files, bool playheadToStart, SSeqTrack* track,
                                          const STime& time, const STime& length, bool forceNewTrack,
                                          SSeqTrack* hintTrack)
{
    bool any = false;
    for (SSoundFile* file : files) {
        SSeqTrack* target = track;
        if (file != nullptr && InsertSoundFile(*file, playheadToStart, &target, time, length, forceNewTrack, hintTrack))
            any = true;
    }
    return any;
}

bool SCommandController::InsertCue(SCueInfo& cue, const SStretchSettings& stretch, bool playheadToStart,
                                   SSeqTrack* track, const STime& time, const STime& length, bool forceNewTrack,
                                   SSeqTrack* hintTrack, SSoundFileFlags flags)
{
    if (m_pProject == nullptr)
        return false;
    flags.SetFlag(m_pProject->GetSoundFileFlags() & SSoundFileFlags::kStoredMask, true);
    SSoundFile* file = nullptr;
    if (SSoundFileMgr::Get()->OpenCue(cue, &file, SSoundFileMgr::kLayersOptional, flags, stretch) != 0 ||
        file == nullptr)
        return false;
    return InsertSoundFile(*file, playheadToStart, &track, time, length, forceNewTrack, hintTrack);
}

bool SCommandController::CleanInsertCue(SCueInfo* cue, const SStretchSettings& stretch, const STime& length,
                                        bool playheadToStart, const SSoundFileFlags& flags)
{
    // Refused before anything is removed: bad arguments leave the project whole.
    if (cue == nullptr || cue->GetID() < 1 || !(length > STime(0.0)))
        return false;
    if (SSoundController* sound = GetSoundController())
        sound->Stop();
    DeleteAllAudioTracks();
    const bool inserted =
        InsertCue(*cue, stretch, playheadToStart, nullptr, STime(0.0), length, true, nullptr, SSoundFileFlags(flags));
    SBroadcast::Get()->BroadcastAllWaiting();
    return inserted;
}

bool SCommandController::InsertCueForPreview(SCueInfo* cue, const SStretchSettings& stretch, const STime& length, bool,
                                             const SSoundFileFlags& flags)
{
    if (m_pProject == nullptr || cue == nullptr || cue->GetID() < 1 || !(length > STime(0.0)))
        return false;
    m_pProject->ClearPreviewTrack();
    SSoundFile* file = nullptr;
    if (SSoundFileMgr::Get()->OpenCue(*cue, &file, SSoundFileMgr::kLayersOptional, flags, stretch) != 0 ||
        file == nullptr)
        return false;
    const STime start = GetPlayheadTime();
    const SRangeTime range(start, start + length);
    SSeqTrack* track = file->IsMultiLayerParentFile() ? CreateMultiLayerTrackForSoundFile(file, nullptr, nullptr)
                                                      : CreateAudioTrack(SSeqTrack::kAppend);
    if (track == nullptr)
        return false;
    track->SetUsage(track->GetUsage() | SSeqTrackBase::kUsagePreview);
    track->InsertSoundFile(file, range);
    const SElementPtr element = track->GetElementAtTime(range.GetStart());
    if (!element)
        return false;
    MarkCutEnding(*element);
    PlayheadLocateAbsolute(element->GetStart(), false, false);
    return true;
}

// ---- Inserting tracks --------------------------------------------------------------------

bool SCommandController::InsertTrack(SSeqTrack* source, SSeqTrack* target, bool move, const STime& time,
                                     bool fitFirstFileElement, bool forceNewTrack, SSeqTrack* hintTrack,
                                     bool insertFlag)
{
    // An empty source is refused before any track is searched or made.
    if (source == nullptr || source->IsEmpty())
        return false;
    const STime sourceLength = source->GetLength();
    const STime time0 = time < STime(0.0) ? GetPlayheadTime() : time;
    SRangeTime range(time0, time0 + sourceLength);
    uint32_t flags = 0;
    bool replaced = false;
    const bool groupSource = source->IsUsage(SSeqTrackBase::kUsageGroup);
    SSoundFile* sourceFile = source->GetTrackExclusiveSoundFile();

    SSeqTrack* track = nullptr;
    if (target != nullptr)
        track = CheckTrackForInsert(target, source, false, time0, range, flags, replaced);
    else if (hintTrack != nullptr)
        track = CheckTrackForInsert(hintTrack, source, false, time0, range, flags, replaced);

    if (track != nullptr) {
        if (source->IsLayerTrack()) {
            if (!track->IsLayerTrack() ||
                !SamePath(track->GetTrackExclusiveSoundFile(), source->GetTrackExclusiveSoundFile()))
                return false;
        } else if (groupSource) {
            if (track->IsUsage(SSeqTrackBase::kUsageGroup)) {
                if (track->GetTrackExclusiveSoundFile() != sourceFile)
                    track = nullptr;
            } else if (track->IsUsage(SSeqTrackBase::kUsageAudio)) {
                const SSeqTrack* parent = CommandAsSequence(track->GetParentTrack());
                if (parent == nullptr || parent->GetTrackExclusiveSoundFile() != sourceFile)
                    track = nullptr;
            }
        } else if (source->IsUsage(SSeqTrackBase::kUsageAudio) && track->IsUsage(SSeqTrackBase::kUsageGroup)) {
            track = nullptr;
        }
    }
    if (track == nullptr && source->IsLayerTrack())
        return false;

    if (track == nullptr && !forceNewTrack)
        track = LocateTrackForInsert(source, time0, range, flags, replaced);

    SSoundFile* firstFile = FirstElementFile(*source);
    if (groupSource) {
        if (firstFile != nullptr)
            track = CreateMultiLayerTrackForSoundFile(firstFile, track, hintTrack);
    } else if (track == nullptr) {
        track = CreateAudioTrack(HintIndex(hintTrack));
        if (track != nullptr) {
            if (firstFile != nullptr)
                track->SetName(firstFile->GetDisplayName());
            else
                track->SetNameToDefault();
        }
    }
    if (track == nullptr)
        return false;

    // A selected placeholder found on the way gives the start; its flags are
    // not carried over.
    const STime start = range.GetStart();
    std::vector<SSoundFile*> files;
    SProjectData::CollectSoundFiles(*source, files);
    track->Insert(source, start, nullptr, move, insertFlag);
    TakeUpSoundFiles(files);
    SelectAll(false);
    track->SetSelected(true);
    SElementVector inserted;
    track->GetElements(inserted, SElementBase::kAllButMoodMarkers, SElementBase::kAnyElement,
                       SRangeTime(start, start + sourceLength));
    SelectElementsInVector(inserted, true);
    if (inserted.empty())
        return true;
    const SElementPtr& first = inserted.front();
    if (fitFirstFileElement && first->GetType() == SElementBase::kFileElement && first->GetSourceFile() != nullptr)
        first->SetDuration(GetRecommendedElementLength(GetPlayheadTime(), first->GetSourceFile()->GetFileLength()));
    PlayheadLocateAbsolute(inserted.back()->GetEnd(), false, false);
    if (track->IsUsingDefaultName() && first->GetSourceFile() != nullptr &&
        !first->GetSourceFile()->GetDisplayName().IsEmpty())
        track->SetName(first->GetSourceFile()->GetDisplayName());
    return true;
}

boost::shared_ptr<SSeqTrack> SCommandController::CopySelectedElementsFromTrack(SSeqTrack* source, bool cut)
{
    boost::shared_ptr<SSeqTrack> copy;
    if (source == nullptr)
        return copy;
    SElementVector selected;
    source->GetElements(selected, SElementBase::kAudioElements, SElementBase::kSelectedElement);
    if (selected.empty())
        return copy;
    const bool group = source->IsUsage(SSeqTrackBase::kUsageGroup);
    copy.reset(new SSeqTrack(group ? SSeqTrackBase::kUsageGroup : SSeqTrackBase::kUsageAudio,
                             source->GetTrackExclusiveSoundFile()));
    const STime origin = selected.front()->GetStart();
    for (const SElementPtr& element : selected) {
        const STime at = element->GetStart() - origin;
        if (cut) {
            source->DetachElement(element);
            copy->AddElement(element, at);
        } else {
            copy->AddElement(element->MakeCopy(), at);
        }
    }
    return copy;
}

bool SCommandController::InsertAndCutTrackElemIntoTrack(SSeqTrack* source, SSeqTrack* target, SSeqTrack* hintTrack,
                                                        const STime& time, bool cut)
{
    if (source == nullptr || target == nullptr || source->IsEmpty())
        return false;
    const boost::shared_ptr<SSeqTrack> moved = CopySelectedElementsFromTrack(source, cut);
    if (!moved)
        return false;
    return InsertTrack(moved.get(), target, true, time, false, true, hintTrack, false);
}

bool SCommandController::InsertTrackForPreview(SSeqTrack* source)
{
    if (m_pProject == nullptr || source == nullptr || source->IsEmpty())
        return false;
    m_pProject->ClearPreviewTrack();
    const STime start = GetPlayheadTime();
    SSoundFile* firstFile = FirstElementFile(*source);
    SSeqTrack* track = nullptr;
    if (source->IsUsage(SSeqTrackBase::kUsageGroup)) {
        if (firstFile == nullptr)
            return false;
        track = CreateMultiLayerTrackForSoundFile(firstFile, nullptr, nullptr);
    } else {
        track = CreateAudioTrack(SSeqTrack::kAppend);
        if (track != nullptr && firstFile != nullptr)
            track->SetName(firstFile->GetDisplayName());
    }
    if (track == nullptr)
        return false;
    track->SetUsage(track->GetUsage() | SSeqTrackBase::kUsagePreview);
    track->Insert(source, start, nullptr, false, true);
    const SElementPtr first = FirstElement(*track);
    if (!first)
        return false;
    first->SetSelected(false);
    PlayheadLocateAbsolute(first->GetStart(), false, false);
    return true;
}

// ---- Use of a sound file -------------------------------------------------------------------

void SCommandController::TakeUpSoundFiles(const std::vector<SSoundFile*>& files) const
{
    const uint32_t usage = m_pProject != nullptr ? m_pProject->GetSoundFileFlags() & SSoundFileFlags::kStoredMask : 0;
    if (usage == 0 || files.empty())
        return;
    SSoundFileMgr* manager = SSoundFileMgr::Get();
    for (SSoundFile* file : files)
        if (SSoundFile* registered = manager->GetRegisteredFile(file))
            manager->SetSoundFileUsage(*registered, SSoundFileFlags(usage));
}

bool SCommandController::OnIsSoundFileUsed(SSoundFile* file, uint32_t* used)
{
    bool inUse = false;
    if (m_pProject != nullptr && file != nullptr) {
        SSeqTrackBaseVector groups;
        m_pProject->GetTracks(groups, SSeqTrackBase::kUsageGroup);
        inUse = std::any_of(groups.begin(), groups.end(), [&](const SSeqTrackBasePtr& track) {
            const SSeqTrack* sequence = CommandAsSequence(track.get());
            return sequence != nullptr && sequence->GetTrackExclusiveSoundFile() == file;
        });
        if (!inUse) {
            SElementVector elements;
            m_pProject->GetAllAudioElementsInProject(elements);
            inUse = std::any_of(elements.begin(), elements.end(),
                                [&](const SElementPtr& element) { return element->GetSourceFile() == file; });
        }
    }
    if (used != nullptr)
        *used = inUse ? 1 : 0;
    return !inUse;
}
