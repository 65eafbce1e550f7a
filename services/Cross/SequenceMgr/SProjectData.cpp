/*
 * Holds a project's track tree, its settings and a cached summary of the selection and of the time
 * the elements span. Tree edits arrive as change flags in HandleChange, which drops the cached
 * values or marks them stale, and the summary getters rebuild them on demand through
 * EnsureSummary. The settings setters return whether the stored value really changed. Setting the
 * video information also keeps two named markers on the marker track in step with the video range.
 * In the summary, a time of -1 means unset.
 */
#include "SProjectData.h"

#include "SBroadcast.h"
#include "SDocumentImportController.h"
#include "SElementGroup.h"
#include "SElementMarker.h"
#include "SGuid.h"
#include "SLocation.h"
#include "SMixTrack.h"
#include "SParamTrack.h"
#include "SSeqElementVantrel.h"
#include "SSoundFile.h"
#include "SSoundFileFlags.h"
#include "SSoundFileMgr.h"
#include "SStretchSettings.h"

#include <algorithm>
#include <boost/make_shared.hpp>
#include <cmath>
#include <limits>

namespace {
constexpr uint32_t kProjectGroupOrAudio = SSeqTrackBase::kUsageGroup | SSeqTrackBase::kUsageAudio;
constexpr uint32_t kGroupAudioOrMix = kProjectGroupOrAudio | SSeqTrackBase::kUsageMix;
constexpr uint32_t kEveryElementKind = 0x1F;
// Zero cannot stand for "not found", because it is the position of the root track.
constexpr uint32_t kNoTrackIndex = 0xFFFFFFFFu;
// Beat times closer than this to an earlier one get no click of their own.
constexpr double kClickTolerance = 0.1;

SSeqTrack* ProjectAsSequence(const SSeqTrackBasePtr& track)
{
    return dynamic_cast<SSeqTrack*>(track.get());
}

// An unset time (-1) takes the first value; afterwards the smaller one.
void TakeEarlier(STime& target, const STime& value)
{
    // Without the unset test, -1 would count as earlier than every real time and would never be
    // replaced.
    if (target == STime(-1.0) || value < target)
        target = value;
}

// Starting from unset, the values 4, 2 and 9 leave the target at 4, 4 and 9 in turn.
void TakeLater(STime& target, const STime& value)
{
    if (target == STime(-1.0) || value > target)
        target = value;
}

// Both limits are themselves accepted. NaN and the infinities are refused, so they cannot get into
// a stored volume through the setters.
bool IsVolumeAcceptable(float volume)
{
    return std::isfinite(volume) && volume >= SProjectData::kMinVolume && volume <= SProjectData::kMaxVolume;
}

// The volume track of a sequence track as it stands (none is made); null
// for other tracks.
const SParamTrack* VolumeTrackOf(const SSeqTrackBasePtr& track)
{
    const SSeqTrack* sequence = ProjectAsSequence(track);
    if (sequence == nullptr)
        return nullptr;
    for (const SSeqTrackBasePtr& child : sequence->GetChildTracks()) {
        if (child->IsUsage(SSeqTrackBase::kUsageVolumeTrack))
            return dynamic_cast<const SParamTrack*>(child.get());
    }
    return nullptr;
}

// Gives NaN when no first point of the expected type comes back. NaN is unequal to every number,
// itself included, so the comparisons in IsComplex treat such a track as not plain.
float FirstPointValue(const SParamTrack& volume)
{
    const SParamPtr first = volume.GetParam(0);
    const auto* point = dynamic_cast<const SParam*>(first.get());
    return point != nullptr ? point->GetValue() : std::numeric_limits<float>::quiet_NaN();
}
} // namespace

const SString SProjectData::kVideoStartName(u"Video Start");
const SString SProjectData::kVideoEndName(u"Video End");

SProjectData::SProjectData(ProjectType type) : SChanges(), m_ProjectType(type)
{
    CreateDefaultTrack();
}

// The copy shares the other project's track tree instead of duplicating it, and the root goes on
// naming whatever parent project it named before. The cached selection can be taken over as it is,
// because it refers to elements of that same tree. The external source information has a single
// owner and is therefore cloned, or left null when the other has none. Use Copy to bring track
// contents into a separate tree.
SProjectData::SProjectData(const SProjectData& other)
    : SChanges(other), m_pRootTrack(other.m_pRootTrack), m_tLeftEdgeOffset(other.m_tLeftEdgeOffset),
      m_ProjectType(other.m_ProjectType), m_RefVideo(other.m_RefVideo), m_ExportSpec(other.m_ExportSpec),
      m_fRefVideoVolume(other.m_fRefVideoVolume), m_RefVideoRange(other.m_RefVideoRange),
      m_VideoPlayMethod(other.m_VideoPlayMethod), m_SelectedElements(other.m_SelectedElements),
      m_SelectedMarkers(other.m_SelectedMarkers), m_SelectedVolumes(other.m_SelectedVolumes),
      m_SelectedMixes(other.m_SelectedMixes), m_bHoldSummary(other.m_bHoldSummary),
      m_tSelectionStart(other.m_tSelectionStart), m_tSelectionEnd(other.m_tSelectionEnd),
      m_tAudioSelectionStart(other.m_tAudioSelectionStart), m_tAudioSelectionEnd(other.m_tAudioSelectionEnd),
      m_tEarliestElementStart(other.m_tEarliestElementStart), m_tLatestElementEnd(other.m_tLatestElementEnd),
      m_SelectionTracks(other.m_SelectionTracks), m_bSummaryStale(other.m_bSummaryStale),
      m_bTrackSummaryStale(other.m_bTrackSummaryStale),
      m_bSelectedElementsInMultiTracks(other.m_bSelectedElementsInMultiTracks), m_bAnyTrackSolo(other.m_bAnyTrackSolo),
      m_ulLastDefaultTrackNum(other.m_ulLastDefaultTrackNum), m_fSoundTrackVolume(other.m_fSoundTrackVolume),
      m_File(other.m_File), m_AdditionalInfo1(other.m_AdditionalInfo1),
      m_pExternalSource(other.m_pExternalSource ? std::make_unique<SExternalSourceInfo>(*other.m_pExternalSource)
                                                : nullptr)
{
}

SProjectData& SProjectData::operator=(const SProjectData& other)
{
    // On self-assignment, ReleaseRoot would drop the very tree that is to be copied.
    if (this == &other)
        return *this;
    SChanges::operator=(other);
    // The old tree is let go before the new one is taken, so that it stops naming this project as
    // its parent.
    ReleaseRoot();
    m_pRootTrack = other.m_pRootTrack;
    m_tLeftEdgeOffset = other.m_tLeftEdgeOffset;
    m_ProjectType = other.m_ProjectType;
    m_RefVideo = other.m_RefVideo;
    m_ExportSpec = other.m_ExportSpec;
    m_fRefVideoVolume = other.m_fRefVideoVolume;
    m_RefVideoRange = other.m_RefVideoRange;
    m_VideoPlayMethod = other.m_VideoPlayMethod;
    m_SelectedElements = other.m_SelectedElements;
    m_SelectedMarkers = other.m_SelectedMarkers;
    m_SelectedVolumes = other.m_SelectedVolumes;
    m_SelectedMixes = other.m_SelectedMixes;
    m_bHoldSummary = other.m_bHoldSummary;
    m_tSelectionStart = other.m_tSelectionStart;
    m_tSelectionEnd = other.m_tSelectionEnd;
    m_tAudioSelectionStart = other.m_tAudioSelectionStart;
    m_tAudioSelectionEnd = other.m_tAudioSelectionEnd;
    m_tEarliestElementStart = other.m_tEarliestElementStart;
    m_tLatestElementEnd = other.m_tLatestElementEnd;
    m_SelectionTracks = other.m_SelectionTracks;
    m_bSummaryStale = other.m_bSummaryStale;
    m_bTrackSummaryStale = other.m_bTrackSummaryStale;
    m_bSelectedElementsInMultiTracks = other.m_bSelectedElementsInMultiTracks;
    m_bAnyTrackSolo = other.m_bAnyTrackSolo;
    m_ulLastDefaultTrackNum = other.m_ulLastDefaultTrackNum;
    m_fSoundTrackVolume = other.m_fSoundTrackVolume;
    m_File = other.m_File;
    m_AdditionalInfo1 = other.m_AdditionalInfo1;
    m_pExternalSource.reset(other.m_pExternalSource ? new SExternalSourceInfo(*other.m_pExternalSource) : nullptr);
    return *this;
}

SProjectData::~SProjectData()
{
    // A copy may keep the tree alive after this project is gone, so the link from the tree to this
    // project has to be cut first.
    ReleaseRoot();
    if (m_File.IsExclusiveUse())
        m_File.ReleaseExclusiveUse();
    // Messages that carry this project as their first parameter are removed, or they could be
    // delivered with a pointer to a destroyed object. The instance test keeps the destructor from
    // calling Get when there is no broadcaster.
    if (SBroadcast::IsInstance())
        SBroadcast::Get()->DeleteMsgsHavingParam1(this);
}

void SProjectData::ReleaseRoot()
{
    if (!m_pRootTrack)
        return;
    // The tree no longer reports to this project (a copy may share it; only
    // the project it names is unlinked).
    if (m_pRootTrack->GetParentProject() == this)
        m_pRootTrack->SetParentProject(nullptr);
    m_pRootTrack.reset();
}

// Tree ---------------------------------------------------------------------------------

void SProjectData::CreateDefaultTrack()
{
    // Lives until the end of the function and so covers the support tracks as well.
    // CreateDefaultSupportTracks makes a suspender of its own inside this one, so suspenders are
    // nested on this path.
    SChangesSuspender suspend;
    m_pRootTrack.reset(new SSeqTrack(SSeqTrackBase::kUsageGroup, nullptr));
    m_pRootTrack->SetUsage(SSeqTrackBase::kUsageGroup);
    // Set before the support tracks are made, so they are created in a tree that already names its
    // project.
    m_pRootTrack->SetParentProject(this);
    CreateDefaultSupportTracks();
}

void SProjectData::CreateDefaultSupportTracks()
{
    SChangesSuspender suspend;
    m_pRootTrack->CreateChildTrack(SSeqTrackBase::kEditTrack, SSeqTrackBase::kUsageMarkers);
    const SSeqTrackBasePtr audio =
        m_pRootTrack->CreateChildTrack(SSeqTrackBase::kSequenceTrack, SSeqTrackBase::kUsageAudio);
    // When no audio track comes back, the project is left with its marker track and nothing is
    // selected here.
    if (audio) {
        audio->SetSelected(true);
        audio->SetNameToDefault();
    }
}

void SProjectData::SetMessageID(SMessageId* id)
{
    // The base class keeps the id for the project's own messages and the tree gets the same one.
    // Null takes it back from both.
    SChanges::SetMessageID(id);
    if (m_pRootTrack)
        m_pRootTrack->SetMessageID(id);
}

void SProjectData::GetTracks(SSeqTrackBaseVector& out, uint32_t usage, int32_t criteria) const
{
    // Emptied even when there is no root, so a caller never sees its earlier content again.
    // GetElements differs here: it adds to what the vector already holds.
    out.clear();
    if (m_pRootTrack)
        m_pRootTrack->GetChildTracks(out, usage, criteria, true);
}

SSeqTrackBasePtr SProjectData::FindTrack(uint32_t position) const
{
    if (!m_pRootTrack)
        return SSeqTrackBasePtr();
    if (position == 0)
        return m_pRootTrack;
    // Positions number the root as 0, so the search below it begins counting at 1. FindTrackIndex
    // uses the same numbering in the other direction.
    uint32_t counter = 1;
    return m_pRootTrack->FindChildTrack(position, counter);
}

uint32_t SProjectData::FindTrackIndex(const SSeqTrackBase* track) const
{
    if (!m_pRootTrack || track == nullptr)
        return kNoTrackIndex;
    // The count starts at the root, and the call leaves the track's index in counter. That value
    // is used only when the call reports success; otherwise the caller gets kNoTrackIndex.
    uint32_t counter = 0;
    return m_pRootTrack->FindTrackIndex(track, counter) ? counter : kNoTrackIndex;
}

SSeqTrackBasePtr SProjectData::FindTrackById(uint64_t id) const
{
    if (!m_pRootTrack)
        return SSeqTrackBasePtr();
    // The root is compared before its descendants are gathered. Should two tracks carry the same
    // id, the root wins, then the first one in the order of the gathered list.
    if (m_pRootTrack->GetTrackId() == id)
        return m_pRootTrack;
    SSeqTrackBaseVector tracks;
    m_pRootTrack->GetChildTracks(tracks, 0, SSeqTrackBase::kAnyTrack, true);
    for (const SSeqTrackBasePtr& track : tracks)
        if (track && track->GetTrackId() == id)
            return track;
    return SSeqTrackBasePtr();
}

// Looks at the direct children of the root and returns the first match. A track of this usage
// deeper in the tree is not found, and of two matches the earlier child counts.
SSeqTrackBasePtr SProjectData::FindSupportTrack(uint32_t usage) const
{
    if (!m_pRootTrack)
        return SSeqTrackBasePtr();
    for (const SSeqTrackBasePtr& child : m_pRootTrack->GetChildTracks()) {
        if (child->IsUsage(usage))
            return child;
    }
    return SSeqTrackBasePtr();
}

SSeqTrackBasePtr SProjectData::GetMasterMarkerTrack() const
{
    return FindSupportTrack(SSeqTrackBase::kUsageMarkers);
}

SSeqTrackBasePtr SProjectData::GetClickTrack() const
{
    return FindSupportTrack(SSeqTrackBase::kUsageClick);
}

// Rebuilds the click track from the beat times of the project's tree. Everything that can make it
// return false comes first: the click track, the sound file manager and the location must exist,
// and both click files must open. Only then are the old clicks cleared, so a false result leaves
// them as they were.
bool SProjectData::GenerateClickTrackData()
{
    auto* clicks = dynamic_cast<SSeqTrackEdit*>(GetClickTrack().get());
    SSoundFileMgr* manager = SSoundFileMgr::Get();
    const SLocation* location = SLocation::Get();
    if (clicks == nullptr || manager == nullptr || location == nullptr)
        return false;
    SBeatTimeSet times;
    // The root needs no null test here, because a click track was found beneath it.
    m_pRootTrack->GetBeatTimes(times, kEveryElementKind, true, STime(kClickTolerance));

    // The click files belong to the timeline; an exclusive usage would close
    // the files of the project's one cue.
    SSoundFileFlags usage(GetSoundFileFlags());
    // GetSoundFileFlags gives 0 for a project type it does not list, so such a project falls back
    // to document usage as well.
    if (usage.GetFlags() == 0 || usage.IsExclusiveFileUsageFlag())
        usage = SSoundFileFlags(SSoundFileFlags::kDocumentUsage);
    const SFileSpec folder = location->GetFolder(kFolderApplication);
    std::vector<SSoundFile*> opened;
    const auto open = [&](const char16_t* name) -> SSoundFile* {
        SFileSpec spec(folder);
        if (!folder.IsValid() || spec.SetPathAndFileName(folder.GetPath(), SString(name)) != kNoErr)
            return nullptr;
        // Has to be asked before OpenFile, since afterwards the manager would know the file either
        // way. The list of opened files then holds just those this call brought in, and a failure
        // does not close a file that was in use before.
        const bool wasOpen = manager->GetSoundFile(spec) != nullptr;
        SSoundFile* file = nullptr;
        if (manager->OpenFile(nullptr, spec, &file, SSoundFileMgr::kLayersOptional, usage, SStretchSettings()) !=
                kNoErr ||
            file == nullptr)
            return nullptr;
        // Entered before the test for a place holder, so a place holder opened here is also closed
        // again when the clicks cannot be made.
        if (!wasOpen)
            opened.push_back(file);
        // A place holder for a missing file plays nothing.
        return file->IsFileOpen() ? file : nullptr;
    };
    SSoundFile* downbeat = open(u"ClickDownbeat.wav");
    // The second file is not tried after the first has failed, so a null beat covers both failures
    // in the test that follows.
    SSoundFile* beat = downbeat != nullptr ? open(u"ClickBeat.wav") : nullptr;
    if (beat == nullptr) {
        for (SSoundFile* file : opened)
            manager->CloseSoundFile(usage, file, false, true);
        return false;
    }

    clicks->ClearElements();
    for (const STimeTypePair& time : times) {
        // Only kBeatBeat gets the plain beat sound; every other type in the set is given the
        // downbeat.
        SSoundFile* file = time.second == SSeqTrack::kBeatBeat ? beat : downbeat;
        // A click lasts as long as its file: a beat at 2.0 with a file length of 0.05 fills the
        // range from 2.0 to 2.05.
        clicks->InsertSoundFile(file, SRangeTime(time.first, time.first + file->GetFileLength()));
    }
    return true;
}

SSeqTrackBasePtr SProjectData::GetPreviewTrack() const
{
    return FindSupportTrack(SSeqTrackBase::kUsagePreview);
}

SSeqTrackBasePtr SProjectData::GetHitTrack() const
{
    if (!m_pRootTrack)
        return SSeqTrackBasePtr();
    // Both tests are needed: the child must have the audio usage and must itself say that it is
    // the hit track. The first such child of the root is returned.
    for (const SSeqTrackBasePtr& child : m_pRootTrack->GetChildTracks()) {
        const SSeqTrack* sequence = ProjectAsSequence(child);
        if (child->IsUsage(SSeqTrackBase::kUsageAudio) && sequence != nullptr && sequence->IsHitTrack())
            return child;
    }
    return SSeqTrackBasePtr();
}

void SProjectData::ClearPreviewTrack()
{
    if (!m_pRootTrack)
        return;
    // A preview group or audio track carries its kind's bit as well.
    SSeqTrackBaseVector previews;
    // The matches are gathered first, because detaching a track inside this loop would change the
    // child list being walked.
    for (const SSeqTrackBasePtr& child : m_pRootTrack->GetChildTracks()) {
        if (child->IsUsage(SSeqTrackBase::kUsagePreview))
            previews.push_back(child);
    }
    for (const SSeqTrackBasePtr& preview : previews)
        m_pRootTrack->DetachChildTrack(preview);
}

SElementPtr SProjectData::GetFirstMarker() const
{
    // Takes element 0 as the first marker and therefore depends on the order in which the marker
    // track keeps its elements. GetLastMarker relies on the same order at the other end. Both give
    // null when the track is missing or empty.
    const auto* markers = dynamic_cast<const SSeqTrackEdit*>(GetMasterMarkerTrack().get());
    return markers != nullptr && markers->GetNumElements() > 0 ? markers->GetElement(0) : SElementPtr();
}

SElementPtr SProjectData::GetLastMarker() const
{
    const auto* markers = dynamic_cast<const SSeqTrackEdit*>(GetMasterMarkerTrack().get());
    return markers != nullptr && markers->GetNumElements() > 0 ? markers->GetElement(markers->GetNumElements() - 1)
                                                               : SElementPtr();
}

void SProjectData::GetElements(const SSeqTrackBaseVector& tracks, SElementVector& out, uint32_t typeMask,
                               int32_t criteria, const SRangeTime* range)
{
    // Stands in for a null range and spans from 0 to the largest double. Found elements are added
    // to out without clearing it, and the track pointers are dereferenced untested, so the vector
    // must hold no null.
    const SRangeTime everything(STime(0.0), STime(std::numeric_limits<double>::max()));
    for (const SSeqTrackBasePtr& track : tracks)
        track->GetElements(out, typeMask, criteria, range != nullptr ? *range : everything);
}

void SProjectData::GetAllAudioElementsInProject(SElementVector& out) const
{
    SSeqTrackBaseVector tracks;
    GetTracks(tracks, kProjectGroupOrAudio);
    GetElements(tracks, out, SElementBase::kAudioElements, SElementBase::kAnyElement);
}

// The project controller calls this when its document has opened. Tracks of audio usage anywhere
// in the tree are asked for, and those that cannot hold elements are passed over.
void SProjectData::BuildSoundClips()
{
    SSeqTrackBaseVector tracks;
    GetTracks(tracks, SSeqTrackBase::kUsageAudio);
    for (const SSeqTrackBasePtr& track : tracks)
        if (auto* edit = dynamic_cast<SSeqTrackEdit*>(track.get()))
            edit->BuildSoundClipVector();
}

// Walks a track and its descendants, adding each sound file once in the order it is first met. The
// recursion shares one vector, so a file used on two tracks still appears once. Unless all is set,
// a sequence track that is not written to the project file ends the walk at that point, so its
// children are left out with it.
void SProjectData::CollectSoundFiles(const SSeqTrackBase& track, std::vector<SSoundFile*>& files, bool all)
{
    const auto add = [&files](SSoundFile* file) {
        if (file != nullptr && std::find(files.begin(), files.end(), file) == files.end())
            files.push_back(file);
    };
    const auto* sequence = dynamic_cast<const SSeqTrack*>(&track);
    if (sequence != nullptr && !sequence->IsWrittenToFile() && !all)
        return;
    if (const auto* mixes = dynamic_cast<const SMixTrack*>(&track))
        add(mixes->GetSourceFile());
    if (sequence != nullptr)
        add(sequence->GetTrackExclusiveSoundFile());
    if (const auto* edit = dynamic_cast<const SSeqTrackEdit*>(&track)) {
        for (const SElementPtr& element : edit->GetElements()) {
            // Skipping the element here also skips the mix track of a group element, whose source
            // file is added further down.
            if (element->GetRunOnly() && !all)
                continue;
            add(element->GetSourceFile());
            // The mix track hangs on the element, not in the list of child tracks, so the
            // recursion would not reach its file.
            if (const auto* group = dynamic_cast<const SElementGroup*>(element.get()))
                if (group->GetMixTrackSPtr())
                    add(group->GetMixTrackSPtr()->GetSourceFile());
        }
    }
    if (sequence != nullptr)
        for (const SSeqTrackBasePtr& child : sequence->GetChildTracks())
            if (child)
                CollectSoundFiles(*child, files, all);
}

SElementPtr SProjectData::GetFirstElement() const
{
    // First means the order in which the tracks and their elements are gathered; an element on a
    // later track may start earlier in time.
    SElementVector elements;
    GetAllAudioElementsInProject(elements);
    return elements.empty() ? SElementPtr() : elements.front();
}

// Counts up until a name is free among the group and audio tracks directly below the root,
// ignoring case. With the counter at 2 and "Track 3 (Stereo)" taken, it returns "Track 4 (Stereo)"
// and leaves the counter at 4. The number does not go back when a track is removed, so calls in a
// row give different names even before the first is used.
SString SProjectData::NextDefaultTrackName()
{
    SSeqTrackBaseVector children;
    if (m_pRootTrack)
        m_pRootTrack->GetChildTracks(children, kProjectGroupOrAudio, SSeqTrackBase::kAnyTrack, false);
    for (;;) {
        ++m_ulLastDefaultTrackNum;
        const SString name = SString::Formatted(u"Track %d (Stereo)", m_ulLastDefaultTrackNum);
        const bool taken = std::any_of(children.begin(), children.end(), [&name](const SSeqTrackBasePtr& child) {
            return child->GetName().CompareIgnoreCase(name) == 0;
        });
        if (!taken)
            return name;
    }
}

// Whole project ------------------------------------------------------------------------

void SProjectData::RemoveAllTracks()
{
    if (!m_pRootTrack)
        return;
    // The root's own volume track stays with it.
    SSeqTrackBaseVector children = m_pRootTrack->GetChildTracks();
    // The child list above is a copy, so detaching tracks in the loop does not disturb the walk.
    const SSeqTrackBasePtr volume = m_pRootTrack->GetVolumeTrackSP();
    for (const SSeqTrackBasePtr& child : children) {
        if (child != volume)
            m_pRootTrack->DetachChildTrack(child);
    }
}

// Empties the project but keeps its root track and its settings. The cached selections must go as
// well: they hold pointers to elements that have just left the tree, and m_SelectionTracks holds
// raw track pointers that would outlive their tracks. No support tracks are made again here,
// unlike in ResetDataToDefaults.
void SProjectData::Destroy()
{
    SChangesSuspender suspend;
    RemoveAllTracks();
    m_pExternalSource.reset();
    m_SelectedElements.clear();
    m_SelectedMarkers.clear();
    m_SelectedVolumes.clear();
    m_SelectedMixes.clear();
    m_SelectionTracks.clear();
    MarkSummaryStale();
}

// Brings the settings and the tree back to a starting state. Members are written directly and not
// through the setters, so no kSettingsChanged is reported for them.
void SProjectData::ResetDataToDefaults()
{
    m_fRefVideoVolume = 1.0f;
    m_fSoundTrackVolume = 1.0f;
    m_tLeftEdgeOffset = STime(0.0);
    m_bSummaryStale = true;
    m_bTrackSummaryStale = true;
    m_VideoPlayMethod = 0;
    // A range without length: GetEarliestStart and GetProjectLength require the end to lie after
    // the start and so pass over it.
    m_RefVideoRange = SRangeTime(STime(0.0), STime(0.0));
    m_bSelectedElementsInMultiTracks = false;
    m_RefVideo.Reset();
    m_ExportSpec.Reset();
    // Exclusive use is given up while m_File still names the file; Reset comes after it.
    if (m_File.IsExclusiveUse())
        m_File.ReleaseExclusiveUse();
    m_File.Reset();
    m_pExternalSource.reset();
    ClearSummary();
    SChangesSuspender suspend;
    RemoveAllTracks();
    // RemoveAllTracks has taken away the marker and audio tracks, so the default pair is made anew
    // under the same root.
    if (m_pRootTrack)
        CreateDefaultSupportTracks();
    MarkSummaryStale();
}

// Brings the other project's settings and track contents into this object, while its own root,
// project type, message id and hold flag stay. This is the difference from assignment, which
// shares the other project's root.
void SProjectData::Copy(const SProjectData& other)
{
    if (this == &other)
        return;
    m_tLeftEdgeOffset = other.m_tLeftEdgeOffset;
    ClearSummary();
    m_RefVideo = other.m_RefVideo;
    m_ExportSpec = other.m_ExportSpec;
    m_fRefVideoVolume = other.m_fRefVideoVolume;
    m_RefVideoRange = other.m_RefVideoRange;
    m_VideoPlayMethod = other.m_VideoPlayMethod;
    m_bTrackSummaryStale = other.m_bTrackSummaryStale;
    m_bAnyTrackSolo = other.m_bAnyTrackSolo;
    m_ulLastDefaultTrackNum = other.m_ulLastDefaultTrackNum;
    m_fSoundTrackVolume = other.m_fSoundTrackVolume;
    m_File = other.m_File;
    m_AdditionalInfo1 = other.m_AdditionalInfo1;
    m_pExternalSource.reset(other.m_pExternalSource ? new SExternalSourceInfo(*other.m_pExternalSource) : nullptr);
    // When both projects already share one root, there is nothing to copy between them.
    if (m_pRootTrack && other.m_pRootTrack && m_pRootTrack != other.m_pRootTrack)
        m_pRootTrack->CopyInternally(other.m_pRootTrack.get());
    // The tracks have new contents, so whatever was cached no longer applies. The element summary
    // is rebuilt at once; the solo summary waits for its next query.
    MarkSummaryStale();
    GenerateSummary();
}

// Settings -----------------------------------------------------------------------------

bool SProjectData::SetLeftEdgeOffset(const STime& offset)
{
    if (offset == m_tLeftEdgeOffset)
        return false;
    m_tLeftEdgeOffset = offset;
    Changed(kSettingsChanged, true);
    return true;
}

bool SProjectData::SetAdditionalInfo1(const SString& info)
{
    if (info == m_AdditionalInfo1)
        return false;
    m_AdditionalInfo1 = info;
    Changed(kSettingsChanged, true);
    return true;
}

bool SProjectData::SetRefVideo(const SFileSpec& video)
{
    if (video == m_RefVideo)
        return false;
    // An invalid specification is not stored but resets the member, which is how SetVideoInfo
    // takes the video away.
    if (video.IsValid())
        m_RefVideo = video;
    else
        m_RefVideo.Reset();
    Changed(kSettingsChanged, true);
    return true;
}

bool SProjectData::SetRefVideoRange(const SRangeTime& wanted)
{
    // The range is kept in the form the project file gives back: it lies on
    // the timeline, which starts at 0 (its markers would go where the file
    // cannot keep them); a range without length ends at 0; an open end (-1)
    // means no range, [-1, -1].
    const double from = wanted.GetStart().GetDoubleValue();
    const double to = wanted.GetEnd().GetDoubleValue();
    SRangeTime range(STime(-1.0), STime(-1.0));
    if (from != -1.0 && to != -1.0) {
        // Examples: [-3, 8] becomes [0, 8], and [5, 5.000001] becomes [5, 0] because its length is
        // below 1e-5. A start that is NaN or infinite becomes 0, and so does such an end.
        const double start = std::isfinite(from) && from > 0.0 ? from : 0.0;
        // Shorter than the times' tolerance is no length.
        const double end = std::isfinite(to) && to - start > 1e-5 ? to : 0.0;
        range = SRangeTime(STime(start), STime(end));
    }
    // The comparison uses the adjusted range, so setting [-3, 8] when [0, 8] is stored counts as
    // no change and reports nothing.
    const bool changed = range.GetStart() != m_RefVideoRange.GetStart() || range.GetEnd() != m_RefVideoRange.GetEnd();
    m_RefVideoRange = SRangeTime(range.GetStart(), range.GetEnd());
    if (changed)
        Changed(kSettingsChanged, true);
    return changed;
}

bool SProjectData::SetRefVideoVolume(float volume)
{
    // A volume outside the limits is refused, not clamped: the old value stays and the result is
    // false, the same answer as for an unchanged volume.
    if (volume == m_fRefVideoVolume || !IsVolumeAcceptable(volume))
        return false;
    m_fRefVideoVolume = volume;
    Changed(kSettingsChanged, true);
    return true;
}

bool SProjectData::SetSoundTrackVolume(float volume, bool broadcast)
{
    if (volume == m_fSoundTrackVolume || !IsVolumeAcceptable(volume))
        return false;
    m_fSoundTrackVolume = volume;
    Changed(kSettingsChanged, true);
    // The message carries the address of the member, so a receiver reads the value stored in the
    // project.
    if (broadcast)
        SBroadcast::Get()->Broadcast(kMsgSoundtrackVolumeChanged, GetMessageID(), &m_fSoundTrackVolume, nullptr);
    return true;
}

// With all three arguments absent, the video is taken away: volume back to 1.0, no file, no range,
// no markers. Otherwise just the given parts are set, and the markers are made again if the file
// or the range changed. A change of volume alone makes the result true but sends no
// kMsgRefVideoChanged.
bool SProjectData::SetVideoInfo(const std::optional<SFileSpec>& video, const std::optional<SRangeTime>& range,
                                const std::optional<float>& volume)
{
    bool changed = false;
    bool videoChanged = false;
    if (!video && !range && !volume) {
        if (m_fRefVideoVolume != 1.0f)
            changed |= SetRefVideoVolume(1.0f);
        videoChanged |= SetRefVideo(SFileSpec());
        videoChanged |= SetRefVideoRange(SRangeTime(STime(-1.0), STime(-1.0)));
        ClearVideoMarkers();
    } else {
        if (volume)
            changed |= SetRefVideoVolume(*volume);
        if (video)
            videoChanged |= SetRefVideo(*video);
        // The compound assignment evaluates its right side regardless, so the range is set even
        // when the file has already changed.
        if (range)
            videoChanged |= SetRefVideoRange(*range);
        if (videoChanged)
            CreateVideoMarkers();
    }
    // Sent once for file and range together, after the markers have been updated, so a receiver
    // finds the new markers in place.
    if (videoChanged)
        SBroadcast::Get()->Broadcast(kMsgRefVideoChanged, GetMessageID(), nullptr, nullptr);
    return changed || videoChanged;
}

void SProjectData::ClearVideoMarkers()
{
    auto* markers = dynamic_cast<SSeqTrackEdit*>(GetMasterMarkerTrack().get());
    if (markers == nullptr)
        return;
    // Markers are recognised by their name alone, whoever placed them, and one that has been
    // renamed is no longer found. They are collected first because detaching would change the list
    // during the walk.
    SElementVector videoMarkers;
    for (const SElementPtr& marker : markers->GetElements()) {
        const SString name = marker->GetName(false);
        if (name == kVideoStartName || name == kVideoEndName)
            videoMarkers.push_back(marker);
    }
    for (const SElementPtr& marker : videoMarkers)
        markers->DetachElement(marker);
}

void SProjectData::CreateVideoMarkers()
{
    // Clearing first means that repeated calls leave a single pair, and that an unset range leaves
    // none.
    ClearVideoMarkers();
    const STime unset(-1.0);
    if (m_RefVideoRange.GetStart() == unset || m_RefVideoRange.GetEnd() == unset)
        return;
    auto* markers = dynamic_cast<SSeqTrackEdit*>(GetMasterMarkerTrack().get());
    if (markers == nullptr)
        return;
    const auto addMarker = [markers](SElementMarker::eMarkerType type, const SString& name, const STime& at) {
        auto marker = boost::make_shared<SElementMarker>();
        marker->SetMarkerType(type);
        marker->SetName(name);
        markers->AddElement(marker, at);
    };
    addMarker(SElementMarker::kMarkerMusicIn, kVideoStartName, m_RefVideoRange.GetStart());
    addMarker(SElementMarker::kMarkerMusicOut, kVideoEndName, m_RefVideoRange.GetEnd());
}

// Moves both video markers by the same amount, so their distance is kept: with the start at 2 and
// the end at 10, a new start of 5 gives a delta of 3 and moves the end to 13. The stored video
// range is not touched.
void SProjectData::SlideVideoMarkers(const STime& newStart)
{
    auto* markers = dynamic_cast<SSeqTrackEdit*>(GetMasterMarkerTrack().get());
    if (markers == nullptr)
        return;
    SElementPtr start;
    SElementPtr end;
    for (const SElementPtr& marker : markers->GetElements()) {
        const SString name = marker->GetName(false);
        if (!start && name == kVideoStartName)
            start = marker;
        else if (!end && name == kVideoEndName)
            end = marker;
    }
    // Without a start marker there is nothing to measure the move from, so an end marker on its
    // own stays where it is.
    if (!start || newStart == start->GetStart())
        return;
    // Worked out before the start marker moves; afterwards the difference would no longer give the
    // distance for the end marker.
    const STime delta = newStart - start->GetStart();
    markers->SlideElement(start, delta);
    if (end)
        markers->SlideElement(end, delta);
}

bool SProjectData::SetExportSpec(const SFileSpec& spec)
{
    // Unlike the video settings, a new export file is stored without a call to Changed.
    if (spec == m_ExportSpec)
        return false;
    m_ExportSpec = spec;
    return true;
}

void SProjectData::ClearExportSpec()
{
    m_ExportSpec.Reset();
}

void SProjectData::SetExportSpecExcludeFileName()
{
    m_ExportSpec = m_ExportSpec.GetSpecNoFileName();
}

// Translates the project type into the usage under which its sound files are opened. An unlisted
// type gives 0, which GenerateClickTrackData checks for.
uint32_t SProjectData::GetSoundFileFlags() const
{
    switch (m_ProjectType) {
    case kTimelineProject:
        return SSoundFileFlags::kDocumentUsage;
    case kTempestoProject:
        return SSoundFileFlags::kExclusiveUsage;
    case kTemporaryProject:
        return SSoundFileFlags::kTemporaryProject;
    default:
        return 0;
    }
}

// Changes and summary ------------------------------------------------------------------

void SProjectData::HandleChange()
{
    const SBitFlags& flags = GetChangedFlags();
    // A track that has left the tree may be named by the cached selections, so they are emptied at
    // once and not merely marked. Both summaries are then due for a rebuild, and the remaining
    // flags can add nothing.
    if (flags.IsAnyFlagSet(kTrackLeftTree)) {
        ClearSummary();
        m_bTrackSummaryStale = true;
        return;
    }
    // The two tests are independent: one change may drop the element summary and also mark the
    // solo summary. A change of the enabled or solo state alone leaves the selections cached.
    if (flags.IsAnyFlagSet(kElementChanges))
        ClearSummary();
    if (flags.IsAnyFlagSet(kEnabledOrSoloChanges))
        m_bTrackSummaryStale = true;
}

// Sets the flags only; the old values stay in the members until the next getter rebuilds them.
// ClearSummary drops the values immediately but leaves the solo summary alone.
void SProjectData::MarkSummaryStale() const
{
    m_bSummaryStale = true;
    m_bTrackSummaryStale = true;
}

void SProjectData::ClearSummary() const
{
    m_SelectedElements.clear();
    m_SelectedMarkers.clear();
    m_SelectedVolumes.clear();
    m_SelectedMixes.clear();
    m_bSelectedElementsInMultiTracks = false;
    m_bSummaryStale = true;
    // The times must go back to -1, because TakeEarlier and TakeLater take that as "no value yet".
    // A leftover time would be merged into the next summary.
    m_tSelectionStart = STime(-1.0);
    m_tSelectionEnd = STime(-1.0);
    m_tAudioSelectionStart = STime(-1.0);
    m_tAudioSelectionEnd = STime(-1.0);
    m_tEarliestElementStart = STime(-1.0);
    m_tLatestElementEnd = STime(-1.0);
    m_SelectionTracks.clear();
}

void SProjectData::EnsureSummary() const
{
    // While the summary is held, every query works from the tree afresh.
    if (m_bSummaryStale || m_bHoldSummary)
        GenerateSummary();
}

// Rebuilds the element summary from the tree. It must not use the getters that go through
// EnsureSummary: the stale flag is still set until the last statement, so such a call would come
// straight back here.
void SProjectData::GenerateSummary() const
{
    ClearSummary();

    SSeqTrackBaseVector tracks;
    GetTracks(tracks, kGroupAudioOrMix);
    GetElements(tracks, m_SelectedElements, kEveryElementKind, SElementBase::kSelectedElement);
    for (const SElementPtr& element : m_SelectedElements) {
        // The selection spans all selected elements: one from 2 to 5 and one from 4 to 9 give 2 to
        // 9. With nothing selected both times stay at -1.
        TakeEarlier(m_tSelectionStart, element->GetStart());
        TakeLater(m_tSelectionEnd, element->GetEnd());
        SSeqTrackBase* track = element->GetTrack();
        // Each track is entered once, in the order of its first selected element; the number of
        // entries later decides whether the selection lies on several tracks.
        if (track != nullptr &&
            std::find(m_SelectionTracks.begin(), m_SelectionTracks.end(), track) == m_SelectionTracks.end())
            m_SelectionTracks.push_back(track);
    }
    m_tAudioSelectionStart = m_tSelectionStart;
    m_tAudioSelectionEnd = m_tSelectionEnd;

    for (const SSeqTrackBasePtr& track : tracks) {
        const auto* edit = dynamic_cast<const SSeqTrackEdit*>(track.get());
        // Mix tracks were gathered for the selection but do not count towards the extent of the
        // project.
        if (edit == nullptr || !track->IsUsage(kProjectGroupOrAudio) || edit->GetNumElements() == 0)
            continue;
        // Just the first and the last element of each track are read, which relies on the track
        // keeping its elements in time order.
        TakeEarlier(m_tEarliestElementStart, edit->GetElement(0)->GetStart());
        TakeLater(m_tLatestElementEnd, edit->GetElement(edit->GetNumElements() - 1)->GetEnd());
    }

    // Selected markers have a list of their own and do not widen the selection times worked out
    // above.
    if (const SSeqTrackBasePtr markers = GetMasterMarkerTrack())
        markers->GetElements(m_SelectedMarkers, kEveryElementKind, SElementBase::kSelectedElement);

    for (const SSeqTrackBasePtr& track : tracks) {
        if (!track->IsUsage(kProjectGroupOrAudio))
            continue;
        if (const SParamTrack* volume = VolumeTrackOf(track)) {
            SParamTrackBase::ParamSet selected;
            volume->GetSelectedParams(selected);
            m_SelectedVolumes.insert(m_SelectedVolumes.end(), selected.begin(), selected.end());
        }
    }
    for (const SSeqTrackBasePtr& track : tracks) {
        if (!track->IsUsage(SSeqTrackBase::kUsageGroup))
            continue;
        // The selected mix points are reached through the group elements that own the mix tracks,
        // whether or not those elements are selected themselves.
        SElementVector elements;
        track->GetElements(elements, kEveryElementKind, SElementBase::kAnyElement);
        for (const SElementPtr& element : elements) {
            const auto* group = dynamic_cast<const SElementGroup*>(element.get());
            if (group == nullptr || !group->GetMixTrackSPtr())
                continue;
            SParamTrackBase::ParamSet selected;
            group->GetMixTrackSPtr()->GetSelectedParams(selected);
            m_SelectedMixes.insert(m_SelectedMixes.end(), selected.begin(), selected.end());
        }
    }

    m_bSelectedElementsInMultiTracks = m_SelectionTracks.size() > 1;
    // While the summary is held it stays marked stale, so the first query after the hold ends
    // still rebuilds it from the tree.
    m_bSummaryStale = m_bHoldSummary;
}

void SProjectData::GenerateTrackSummary() const
{
    m_bAnyTrackSolo = false;
    if (m_pRootTrack) {
        const SSeqTrackBaseVector& children = m_pRootTrack->GetChildTracks();
        // Looks at the direct children of the root, so a solo layer inside a group does not count
        // here. Without a root the answer is false.
        m_bAnyTrackSolo = std::any_of(children.begin(), children.end(),
                                      [](const SSeqTrackBasePtr& child) { return child->IsSolo(); });
    }
    m_bTrackSummaryStale = false;
}

bool SProjectData::IsAnyTrackSolo() const
{
    // Follows the same rule as EnsureSummary: under a hold, the solo state is worked out again for
    // each query.
    if (m_bTrackSummaryStale || m_bHoldSummary)
        GenerateTrackSummary();
    return m_bAnyTrackSolo;
}

bool SProjectData::IsSelectedElementsInMultiTracks() const
{
    EnsureSummary();
    return m_bSelectedElementsInMultiTracks;
}

STime SProjectData::GetSelectionStart() const
{
    // The result is -1 when no element is selected, and callers have to test for that before
    // calculating with it.
    EnsureSummary();
    return m_tSelectionStart;
}

STime SProjectData::GetSelectionEnd() const
{
    EnsureSummary();
    return m_tSelectionEnd;
}

STime SProjectData::GetAudioSelectionStart() const
{
    EnsureSummary();
    return m_tAudioSelectionStart;
}

STime SProjectData::GetAudioSelectionEnd() const
{
    EnsureSummary();
    return m_tAudioSelectionEnd;
}

STime SProjectData::GetEarliestElementStart() const
{
    EnsureSummary();
    return m_tEarliestElementStart;
}

STime SProjectData::GetLatestElementEnd() const
{
    EnsureSummary();
    return m_tLatestElementEnd;
}

const SElementVector& SProjectData::GetSelectedElements() const
{
    // The returned reference is to the cache itself. A later tree change or a rebuild by another
    // getter empties the vector, so a caller that alters the selection while walking it should
    // copy it first. The other getters that return references behave alike.
    EnsureSummary();
    return m_SelectedElements;
}

const SElementVector& SProjectData::GetSelectedMarkers() const
{
    EnsureSummary();
    return m_SelectedMarkers;
}

const SConstParamVector& SProjectData::GetSelectedVolumes() const
{
    EnsureSummary();
    return m_SelectedVolumes;
}

const SConstParamVector& SProjectData::GetSelectedMixes() const
{
    EnsureSummary();
    return m_SelectedMixes;
}

const std::vector<SSeqTrackBase*>& SProjectData::GetSelectionTracks() const
{
    EnsureSummary();
    return m_SelectionTracks;
}

STime SProjectData::GetEarliestStart() const
{
    // Starts from the elements and lets the first marker and the video pull the time forward.
    // Elements from 4, a marker at 1.5 and a video from 0 to 30 give 0. If no element exists, the
    // -1 is replaced by the first of the others that does.
    STime earliest = GetEarliestElementStart();
    if (const SElementPtr first = GetFirstMarker())
        TakeEarlier(earliest, first->GetStart());
    // The length test also drops the unset range [-1, -1], whose start would otherwise win as the
    // smallest time.
    if (m_RefVideoRange.GetEnd() - m_RefVideoRange.GetStart() > STime(0.0))
        TakeEarlier(earliest, m_RefVideoRange.GetStart());
    return earliest;
}

STime SProjectData::GetProjectLength() const
{
    // The length is the latest point on the timeline, not the distance from the earliest start.
    // With the last element ending at 60, the last marker at 62 and the video ending at 45, it is
    // 62. It is -1 when there are none of these.
    STime length = GetLatestElementEnd();
    if (const SElementPtr last = GetLastMarker())
        TakeLater(length, last->GetStart());
    if (m_RefVideoRange.GetEnd() - m_RefVideoRange.GetStart() > STime(0.0))
        TakeLater(length, m_RefVideoRange.GetEnd());
    return length;
}

STime SProjectData::GetPlayableProjectLength() const
{
    // Markers make no sound and are left out: in the example of GetProjectLength the result is 60
    // instead of 62.
    STime length = GetLatestElementEnd();
    if (m_RefVideoRange.GetEnd() - m_RefVideoRange.GetStart() > STime(0.0))
        TakeLater(length, m_RefVideoRange.GetEnd());
    return length;
}

STime SProjectData::GetProjectEnd() const
{
    return m_tLeftEdgeOffset + GetProjectLength();
}

// Complexity ---------------------------------------------------------------------------

bool SProjectData::IsComplex() const
{
    // Decides whether the project is more than one plain cue and returns true at the first
    // departure from that. Plain means one group or audio track below the root, holding at most
    // one element that starts at 0, with volumes untouched. A project without a root counts as
    // complex.
    if (!m_pRootTrack)
        return true;
    SSeqTrackBaseVector tracks;
    m_pRootTrack->GetChildTracks(tracks, kProjectGroupOrAudio, SSeqTrackBase::kAnyTrack, false);
    if (tracks.size() != 1)
        return true;
    const SSeqTrackBasePtr& track = tracks.front();
    const auto* edit = dynamic_cast<const SSeqTrackEdit*>(track.get());
    // A lone track without elements is plain, whatever its volume or enabled state, since those
    // are tested further down.
    if (edit == nullptr || edit->GetNumElements() == 0)
        return false;
    if (edit->GetNumElements() > 1)
        return true;

    const SElementPtr element = edit->GetElement(0);
    if (element->GetStart() > STime(0.0))
        return true;
    if (track->IsUsage(SSeqTrackBase::kUsageGroup)) {
        const auto* group = dynamic_cast<const SElementGroup*>(element.get());
        // A group's mix track is expected to have exactly one point; none at all counts as a
        // departure just as two would.
        if (group != nullptr && group->GetMixTrackSPtr() && group->GetMixTrackSPtr()->GetNumParams() != 1)
            return true;
    }
    const SSoundFile* file = element->GetSourceFile();
    if (file == nullptr || !file->IsFileOpen() || !file->HasBlocking())
        return true;
    // A cue the user re-arranged by hand is no longer the plain cue.
    const auto* vantrel = dynamic_cast<const SSeqElementVantrel*>(element.get());
    if (vantrel != nullptr && vantrel->IsTimingControlEnabled())
        return true;
    if (!track->IsEnabled())
        return true;
    const SParamTrack* volume = VolumeTrackOf(track);
    // The volume must hold a single point of exactly 1.0. A track without a readable first point
    // gives NaN and so ends up here as complex.
    if (volume == nullptr || volume->GetNumParams() > 1 || FirstPointValue(*volume) != 1.0f)
        return true;

    // An audio track has no layers to examine, so it has passed every test by now.
    if (!track->IsUsage(SSeqTrackBase::kUsageGroup))
        return false;
    // The layers of a group: all on, one solo state, each at a steady level
    // (one point at unity or two of one value).
    SSeqTrackBaseVector layers;
    ProjectAsSequence(track)->GetChildTracks(layers, kProjectGroupOrAudio, SSeqTrackBase::kAnyTrack, false);
    for (const SSeqTrackBasePtr& layer : layers) {
        // Compared with the first layer, so all layers solo is as acceptable as none solo; a
        // mixture is not.
        if (!layer->IsEnabled() || layer->IsSolo() != layers.front()->IsSolo())
            return true;
        const SParamTrack* layerVolume = VolumeTrackOf(layer);
        if (layerVolume == nullptr)
            return true;
        const uint32_t points = layerVolume->GetNumParams();
        const float first = FirstPointValue(*layerVolume);
        if (points == 1 && first == 1.0f)
            continue;
        // Two points at 0.5 are a steady level and pass. A single point at 0.5 does not, nor do
        // 0.5 and 0.7, nor three points of any value.
        if (points == 2) {
            const auto* second = dynamic_cast<const SParam*>(layerVolume->GetParam(1).get());
            if (second != nullptr && second->GetValue() == first)
                continue;
        }
        return true;
    }
    return false;
}

// Marker import ------------------------------------------------------------------------

bool SProjectData::ImportMarkers(const SFileSpec& file, ePlugInType host)
{
    // Just kImported counts as success; every other outcome of the import controller is reported
    // as false without telling them apart.
    return SDocumentImportController::Get()->ImportMarkers(file, host, *this) == SDocumentImportController::kImported;
}

// Host file names ----------------------------------------------------------------------

SFileSpec SProjectData::GetFileFromTrackAndGUID(const SFileSpec& folder) const
{
    // Proposes a new file in the given folder, named after a track and a fresh GUID: a track
    // called Intro gives Intro_, the GUID and .seq. The file itself is not created, and an empty
    // specification is returned on failure.
    if (!folder.IsValid() || !folder.IsFolder())
        return SFileSpec();
    SString baseName;
    if (m_pRootTrack) {
        for (const SSeqTrackBasePtr& child : m_pRootTrack->GetChildTracks()) {
            const auto* edit = dynamic_cast<const SSeqTrackEdit*>(child.get());
            // The first group or audio track below the root that has elements and a name given by
            // the user supplies the base name. Tracks still under their default name are passed
            // over.
            if (edit == nullptr || !child->IsUsage(kProjectGroupOrAudio) || edit->GetNumElements() == 0 ||
                child->IsUsingDefaultName() || child->GetName().IsEmpty())
                continue;
            baseName = child->GetName();
            break;
        }
    }
    // The track name is the user's text: it names a file in the folder and
    // nothing else.
    baseName = SFileSpecBase::String2ValidFileName(baseName);
    for (;;) {
        const SString name = baseName + SString(u"_") + SGuid::GetNewGuid() + SString(u".seq");
        // Checked on the finished name, after the parts are joined. A refusal ends the search,
        // because the next turn would change nothing but the GUID.
        if (!SFileSpecBase::IsNameWithinFolder(name))
            return SFileSpec();
        SFileSpec file(folder);
        if (file.SetPathAndFileName(folder.GetPath(), name) != kNoErr)
            return SFileSpec();
        // If the name is already taken, the loop goes round again with a new GUID.
        if (!file.Exists())
            return file;
    }
}
