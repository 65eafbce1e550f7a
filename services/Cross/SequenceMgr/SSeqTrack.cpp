/*
 * Ties timeline tracks into a tree and keeps lock, project, message target, enabled and solo
 * state, file bindings and volume consistent across it. Most of the work runs over one shared
 * child list; adding or removing a child also sets its plain parent pointer and, for a removal or
 * a main kind of track, announces the change. Settings flow down from a track to its children, and
 * enabled and solo also flow up from a layer to its group. The exclusive sound file has to be
 * bound before elements arrive, because elements take it over on adoption. Reading therefore goes
 * file, own data, children, then old mix markers; writing stores the track's own data, its file
 * key and then its children.
 */
#include "SSeqTrack.h"

#include "REVOBase.h"
#include "SElementGroup.h"
#include "SElementMixLegacy.h"
#include "SLayerMix.h"
#include "SMixTrack.h"
#include "SOrvalonCore.h"
#include "SParamTrack.h"
#include "SSoundFile.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace {
constexpr uint32_t kPreviewGroup = 0x41;
constexpr uint32_t kPreviewAudio = 0x42;

// Gives null for an empty pointer and for edit or parameter tracks, so callers use the result both
// as a type test and as the way into the subtree.
SSeqTrack* AsSequence(const SSeqTrackBasePtr& track)
{
    return dynamic_cast<SSeqTrack*>(track.get());
}

// Restores a flag when the scope ends.
class StFlag {
public:
    // Both members are initialised before the body runs, so m_Saved holds the old value when the
    // flag is overwritten. The destructor restores it on early returns too, as when the base read
    // fails in ReadTrack.
    StFlag(bool& flag, bool value) : m_Flag(flag), m_Saved(flag) { m_Flag = value; }
    ~StFlag() { m_Flag = m_Saved; }
    StFlag(const StFlag&) = delete;
    StFlag& operator=(const StFlag&) = delete;

private:
    bool& m_Flag;
    bool m_Saved;
};
} // namespace

SSeqTrack::SSeqTrack() : SSeqTrackEdit()
{
    SetClass(kSequenceTrack);
    GetVolumeTrackSP();
}

SSeqTrack::SSeqTrack(uint32_t usage, SSoundFile* exclusiveFile) : SSeqTrackEdit(usage)
{
    SetClass(kSequenceTrack);
    SetTrackExclusiveSoundFile(exclusiveFile);
    GetVolumeTrackSP();
}

// Children are not taken over even when the argument is really a sequence track. Only the volume
// track is made new, so the result still meets the rule that a sequence track has one.
SSeqTrack::SSeqTrack(const SSeqTrackEdit& other) : SSeqTrackEdit(other)
{
    SetClass(kSequenceTrack);
    SetUsage(other.GetUsage());
    GetVolumeTrackSP();
}

// GetVolumeTrackSP is not called here because the source's volume track arrives with the copied
// children; calling it before the loop would leave two. The file goes through the setter so that
// the copy holds a reference of its own, which its destructor later gives back.
SSeqTrack::SSeqTrack(const SSeqTrack& other) : SSeqTrackEdit(other)
{
    SetTrackExclusiveSoundFile(other.m_pExclusiveFile);
    SetClass(kSequenceTrack);
    SetUsage(other.GetUsage());
    for (const SSeqTrackBasePtr& child : other.m_ChildTracks)
        AddChildTrack(child->MakeCopy());
}

// The children's parent link is a plain pointer, and a child can outlive this track if someone
// else shares it, so the links are cleared before the track goes away.
SSeqTrack::~SSeqTrack()
{
    ClearChildTracks();
    // At shutdown the files may be gone already: counts are left alone.
    if (m_pExclusiveFile != nullptr && !SOrvalonCore::DestructionInProgress())
        m_pExclusiveFile->DecrementRefCount();
}

// Moves this track's one reference from the old file to the new one; null unbinds. The early
// return keeps a rebind to the same file from dropping the count, perhaps to zero, before raising
// it again. Elements already on the track are not revisited, so bind the file before adding them.
void SSeqTrack::SetTrackExclusiveSoundFile(SSoundFile* file)
{
    if (file == m_pExclusiveFile)
        return;
    if (m_pExclusiveFile != nullptr)
        m_pExclusiveFile->DecrementRefCount();
    m_pExclusiveFile = file;
    if (m_pExclusiveFile != nullptr)
        m_pExclusiveFile->IncrementRefCount();
}

boost::shared_ptr<SSeqTrackBase> SSeqTrack::MakeCopy()
{
    return boost::shared_ptr<SSeqTrackBase>(new SSeqTrack(*this));
}

// The self test must come first: clearing the children would otherwise destroy the very list to be
// copied. A source that is not a sequence track leaves this one without children, and
// GetVolumeTrackSP then makes a volume track at the next request. The exclusive file of this track
// is not replaced here.
void SSeqTrack::CopyInternally(const SSeqTrackBase* source)
{
    if (source == this)
        return;
    ClearChildTracks();
    SSeqTrackEdit::CopyInternally(source);
    if (const auto* other = dynamic_cast<const SSeqTrack*>(source)) {
        for (const SSeqTrackBasePtr& child : other->m_ChildTracks)
            AddChildTrack(child->MakeCopy());
    }
}

// The whole usage value is compared, so a track is left out only when its usage is exactly one of
// the two preview values.
bool SSeqTrack::IsWrittenToFile() const
{
    return GetUsage() != kPreviewGroup && GetUsage() != kPreviewAudio;
}

bool SSeqTrack::IsPlainAudio() const
{
    return GetUsage() == kUsageAudio;
}

// A file alone is not enough: a group track is bound to its cue in the same field, and only the
// usage tells the two apart.
bool SSeqTrack::IsLayerTrack() const
{
    return IsPlainAudio() && m_pExclusiveFile != nullptr;
}

// All three conditions matter: a group's own elements keep their file, and so do those on an audio
// track that has no bound file or no group above it. The parent link must already be set when
// elements are added.
void SSeqTrack::AdoptElement(SElementBase& element)
{
    const SSeqTrackBase* parent = GetParentTrack();
    if (IsUsage(kUsageAudio) && parent != nullptr && parent->IsUsage(kUsageGroup) && m_pExclusiveFile != nullptr)
        element.SetSourceFile(m_pExclusiveFile);
}

void SSeqTrack::PropagateIntoLayerTracks(SElementBase& element, uint32_t flags, bool b)
{
    // A copy of the list is walked because the element edits the layer tracks during the loop; the
    // copy keeps the iteration valid and the children alive if the list changes meanwhile.
    const SSeqTrackBaseVector children = m_ChildTracks;
    for (const SSeqTrackBasePtr& child : children) {
        SSeqTrack* layer = AsSequence(child);
        if (layer != nullptr && layer->IsLayerTrack())
            element.PropagateIntoLayer(flags, layer, layer->GetLayerNumber(), b);
    }
}

void SSeqTrack::SetMessageID(SMessageId* id)
{
    SSeqTrackEdit::SetMessageID(id);
    // Children receive what the base step left in this track, not the argument itself, so the
    // subtree agrees with its parent. SetParentProject works the same way.
    for (const SSeqTrackBasePtr& child : m_ChildTracks)
        child->SetMessageID(GetMessageID());
}

void SSeqTrack::SetParentProject(SProjectData* project)
{
    SSeqTrackEdit::SetParentProject(project);
    for (const SSeqTrackBasePtr& child : m_ChildTracks)
        child->SetParentProject(GetParentProject());
}

// Locking runs downwards only: a child that is locked or unlocked alone does not change its group.
// When the base step returns false the children are left as they are.
bool SSeqTrack::SetLocked(bool locked)
{
    if (!SSeqTrackEdit::SetLocked(locked))
        return false;
    for (const SSeqTrackBasePtr& child : m_ChildTracks)
        child->SetLocked(locked);
    return true;
}

void SSeqTrack::LogObject()
{
    SSeqTrackEdit::LogObject();
    for (const SSeqTrackBasePtr& child : m_ChildTracks)
        child->LogObject();
}

// Must run after the track's own state has changed, since the last step counts this layer among
// its siblings. With two layers on, switching the first off finds the second still on and leaves
// the group alone; switching the second off finds none and switches the group off. Switching a
// layer on raises the group but not the other layers. An audio track without a file of its own
// does not affect its parent.
template <typename Get, typename Set> void SSeqTrack::LinkState(bool value, Get isOn, Set setOn)
{
    if (IsUsage(kUsageGroup)) {
        for (const SSeqTrackBasePtr& child : m_ChildTracks) {
            if (child->IsUsage(kUsageAudio))
                setOn(*child, value);
        }
        return;
    }
    auto* parent = dynamic_cast<SSeqTrack*>(GetParentTrack());
    if (!IsUsage(kUsageAudio) || !IsLayerTrack() || parent == nullptr)
        return;
    if (value) {
        setOn(*parent, true);
        return;
    }
    const bool anyOn = std::any_of(parent->m_ChildTracks.begin(), parent->m_ChildTracks.end(),
                                   [&](const SSeqTrackBasePtr& c) { return c->IsUsage(kUsageAudio) && isOn(*c); });
    if (!anyOn)
        setOn(*parent, false);
}

bool SSeqTrack::SetEnabled(bool enabled)
{
    if (!SSeqTrackBase::SetEnabled(enabled))
        return false;
    if (!m_bLinksSuspended) {
        LinkState(
            enabled, [](SSeqTrackBase& t) { return t.IsEnabled(); },
            [](SSeqTrackBase& t, bool on) { t.SSeqTrackBase::SetEnabled(on); });
    }
    return true;
}

bool SSeqTrack::SetSolo(bool solo)
{
    if (!SSeqTrackEdit::SetSolo(solo))
        return false;
    if (!m_bLinksSuspended) {
        LinkState(
            solo, [](SSeqTrackBase& t) { return t.IsSolo(); },
            [](SSeqTrackBase& t, bool on) {
                // The solo setter is called at the edit track's level, so a child of another class
                // is skipped. The qualification stops the links from running again, as for
                // enabled.
                if (auto* edit = dynamic_cast<SSeqTrackEdit*>(&t))
                    edit->SSeqTrackEdit::SetSolo(on);
            });
    }
    return true;
}

// A position at or past the end appends, which is how kAppend works. The parent link is set before
// the announcement so that listeners can already reach the parent. Volume tracks and children
// still at usage 0, as ReadTrack creates them, join silently. The child is not removed from an
// earlier parent; the caller detaches it first.
bool SSeqTrack::AddChildTrack(const SSeqTrackBasePtr& child, uint32_t position)
{
    if (!child)
        return false;
    const auto at = position < m_ChildTracks.size() ? m_ChildTracks.begin() + position : m_ChildTracks.end();
    m_ChildTracks.insert(at, child);
    child->SetParentTrack(this);
    const uint32_t usage = child->GetUsage();
    if (usage == kUsageGroup || usage == kUsageAudio || usage == kUsageMarkers)
        child->Changed(kTrackAddedToParent, false);
    return true;
}

bool SSeqTrack::AddSiblingTrack(const SSeqTrackBasePtr& sibling, bool after)
{
    auto* parent = dynamic_cast<SSeqTrack*>(GetParentTrack());
    if (!sibling || parent == nullptr)
        return false;
    const int32_t index = parent->GetChildLocalIndex(this);
    if (index < 0)
        return false;
    // Going in after the track at index 2 means position 3; going in before it means position 2,
    // which pushes this track back by one.
    return parent->AddChildTrack(sibling, static_cast<uint32_t>(index) + (after ? 1 : 0));
}

bool SSeqTrack::DetachChildTrack(const SSeqTrackBasePtr& child)
{
    if (!child)
        return false;
    if (std::find(m_ChildTracks.begin(), m_ChildTracks.end(), child) == m_ChildTracks.end())
        return false;
    // Announced at once, while the child still names its parent.
    child->Changed(kTrackLeftParent, false);
    child->SetParentTrack(nullptr);
    // Looked up again: the announcement runs other code first.
    m_ChildTracks.erase(std::find(m_ChildTracks.begin(), m_ChildTracks.end(), child));
    return true;
}

void SSeqTrack::ClearChildTracks()
{
    // The announcements run other code, which may touch the child list, so a copy is walked. It
    // also keeps each child alive until its parent link has been cleared.
    const SSeqTrackBaseVector children = m_ChildTracks;
    for (const SSeqTrackBasePtr& child : children) {
        child->Changed(kTrackLeftParent, false);
        child->SetParentTrack(nullptr);
    }
    m_ChildTracks.clear();
}

// Only the order changes: parent links stay and nothing is announced. The reference's index is
// looked up after the erase because it may have shifted. Moving A after C in A, B, C leaves B, C;
// C is now at 1, so the target is 2, the end, and the result is B, C, A.
bool SSeqTrack::MoveChildTrack(const SSeqTrackBasePtr& track, const SSeqTrackBasePtr& reference, bool after)
{
    if (!track || !reference || track == reference || GetChildLocalIndex(track.get()) < 0 ||
        GetChildLocalIndex(reference.get()) < 0)
        return false;
    m_ChildTracks.erase(m_ChildTracks.begin() + GetChildLocalIndex(track.get()));
    const size_t at = static_cast<size_t>(GetChildLocalIndex(reference.get())) + (after ? 1 : 0);
    m_ChildTracks.insert(at < m_ChildTracks.size() ? m_ChildTracks.begin() + static_cast<std::ptrdiff_t>(at)
                                                   : m_ChildTracks.end(),
                         track);
    return true;
}

SSeqTrackBasePtr SSeqTrack::CreateChildTrack(int32_t trackClass, uint32_t usage, uint32_t position)
{
    SSeqTrackBasePtr child;
    switch (trackClass) {
    case kEditTrack:
        child.reset(new SSeqTrackEdit(usage));
        break;
    case kSequenceTrack:
        child.reset(new SSeqTrack(usage, nullptr));
        break;
    case kParamTrack:
        child.reset(new SParamTrack(usage));
        break;
    default:
        return SSeqTrackBasePtr();
    }
    AddChildTrack(child, position);
    return child;
}

int32_t SSeqTrack::GetChildLocalIndex(const SSeqTrackBase* track) const
{
    for (size_t i = 0; i < m_ChildTracks.size(); ++i) {
        if (m_ChildTracks[i].get() == track)
            return static_cast<int32_t>(i);
    }
    return -1;
}

// A child that fails the filter is still descended into, so a matching track below a non-matching
// one is found. The output is appended to and not cleared first.
void SSeqTrack::GetChildTracks(SSeqTrackBaseVector& out, uint32_t usage, int32_t criteria, bool recursive) const
{
    for (const SSeqTrackBasePtr& child : m_ChildTracks) {
        if (child->IsUsage(usage) && child->IsCriteria(criteria))
            out.push_back(child);
        if (recursive) {
            if (const SSeqTrack* sequence = AsSequence(child))
                sequence->GetChildTracks(out, usage, criteria, true);
        }
    }
}

int32_t SSeqTrack::GetNumChildTracks(uint32_t usage, bool recursive) const
{
    SSeqTrackBaseVector tracks;
    GetChildTracks(tracks, usage, kAnyTrack, recursive);
    return static_cast<int32_t>(tracks.size());
}

// The counter is shared by reference through the whole walk, with this track tried before its
// children, which is what makes the numbering pre-order.
bool SSeqTrack::FindTrackIndex(const SSeqTrackBase* track, uint32_t& counter)
{
    if (SSeqTrackBase::FindTrackIndex(track, counter))
        return true;
    for (const SSeqTrackBasePtr& child : m_ChildTracks) {
        if (child->FindTrackIndex(track, counter))
            return true;
    }
    return false;
}

// The counter goes up once for each track passed and carries on through the recursion. With
// children A (holding V) and B and a counter starting at 0, A is 0, V is 1 and B is 2: a search
// for 2 passes A, goes into A, passes V, returns empty and then matches B.
SSeqTrackBasePtr SSeqTrack::FindChildTrack(uint32_t number, uint32_t& counter)
{
    for (const SSeqTrackBasePtr& child : m_ChildTracks) {
        if (counter == number)
            return child;
        ++counter;
        if (SSeqTrack* sequence = AsSequence(child)) {
            if (SSeqTrackBasePtr found = sequence->FindChildTrack(number, counter))
                return found;
        }
    }
    return SSeqTrackBasePtr();
}

// Finds the first direct child with the volume usage, or appends a new one, so the result is never
// empty. The constructors call it just for that effect, and it also covers a track whose children
// were cleared or read from a file without a volume track.
SSeqTrackBasePtr SSeqTrack::GetVolumeTrackSP()
{
    for (const SSeqTrackBasePtr& child : m_ChildTracks) {
        if (child->IsUsage(kUsageVolumeTrack))
            return child;
    }
    SSeqTrackBasePtr volume(new SParamTrack(kUsageVolumeTrack));
    AddChildTrack(volume);
    return volume;
}

SParamTrack* SSeqTrack::GetVolumeTrack()
{
    return dynamic_cast<SParamTrack*>(GetVolumeTrackSP().get());
}

float SSeqTrack::GetVolumeAtTime(const STime& t)
{
    const SParamTrack* volume = GetVolumeTrack();
    return volume != nullptr ? volume->GetParamValue(t, false) : 1.0f;
}

// Without a group above, the answer is 1.0, the neutral factor for a volume.
float SSeqTrack::GetParentVolumeAtTime(const STime& t)
{
    auto* parent = dynamic_cast<SSeqTrack*>(GetParentTrack());
    return parent != nullptr && parent->IsUsage(kUsageGroup) ? parent->GetVolumeAtTime(t) : 1.0f;
}

void SSeqTrack::ClearVolumeTrack()
{
    if (SParamTrack* volume = GetVolumeTrack())
        volume->ClearParams();
}

// Layer tracks already present are not looked for, so each call adds a full set. Without a bound
// file nothing happens, not even the renaming.
void SSeqTrack::CreateLayerTracks()
{
    if (m_pExclusiveFile == nullptr)
        return;
    SetName(m_pExclusiveFile->GetDisplayName());
    // The copied vector shares ownership of the layer files, which keeps them alive until each new
    // track has taken its own reference.
    const SSoundFileVector layers = *m_pExclusiveFile->GetCreateFileVector();
    for (const SSoundFilePtr& layer : layers) {
        boost::shared_ptr<SSeqTrack> track(new SSeqTrack(kUsageAudio, nullptr));
        track->SetName(layer->GetDisplayName());
        // Bound before the track is added, so that listeners to the announcement already see a
        // layer track.
        track->SetTrackExclusiveSoundFile(layer.get());
        AddChildTrack(track);
    }
}

uint32_t SSeqTrack::GetLayerNumber() const
{
    return m_pExclusiveFile != nullptr ? m_pExclusiveFile->GetLayerNumber() : 0;
}

bool SSeqTrack::GetLayerUsageUsageAtTime(SBitFlags& flags, const STime& t)
{
    // Set before the lookup, so a caller that gets false still finds the low 28 bits set in the
    // flags.
    flags = 0x0FFFFFFFu;
    const SElementPtr element = GetElementAtTime(t);
    if (!element)
        return false;
    if (IsUsage(kUsageGroup)) {
        const SParticleSet& particles = element->GetParticles();
        // Particle positions count from the element's start, so the time is converted to that
        // scale first.
        const STime offset = t - element->GetStart();
        for (auto it = particles.begin(); it != particles.end(); ++it) {
            if (it->GetType() != SParticle::kBlockStart)
                continue;
            const auto following = std::next(it);
            const STime next = following != particles.end() ? following->GetPosition() : element->GetLength();
            if (next > offset) {
                flags = it->GetParam();
                return true;
            }
        }
        return false;
    }
    if (IsUsage(kUsageAudio)) {
        flags.ClearFlags();
        return true;
    }
    return false;
}

// Returns the highest layer number found, not how many there are: with layers 1 and 3 both values
// are set and the result is 3. Without layer tracks it returns 0 and leaves the mix untouched.
uint32_t SSeqTrack::GetLayerVolumeMixAtTime(SLayerMix& mix, const STime& t)
{
    SSeqTrackBaseVector audio;
    GetChildTracks(audio, kUsageAudio, kAnyTrack, false);
    uint32_t highest = 0;
    for (const SSeqTrackBasePtr& child : audio) {
        SSeqTrack* layer = AsSequence(child);
        if (layer == nullptr || !layer->IsLayerTrack())
            continue;
        const uint32_t number = layer->GetLayerNumber();
        mix.SetLayerValue(number, layer->GetVolumeAtTime(t));
        highest = std::max(highest, number);
    }
    if (highest > 0)
        mix.SetLayersUsed(highest);
    return highest;
}

// An element that is not auto-named becomes the new base and restarts the count; until one appears
// the track's name serves. On a track called Song, the sequence auto, auto, Intro, auto becomes
// Song 1, Song 2, Intro, Intro 1. Element order therefore decides the names.
void SSeqTrack::AutoNameBlocks() const
{
    SString base = GetName();
    uint32_t counter = 1;
    for (const SElementPtr& element : GetElements()) {
        SString name;
        if (element->GetAutoNameFlag()) {
            name = SString::Formatted(u"%s %s", base, SString::Formatted(u"%u", counter));
            ++counter;
        } else {
            counter = 1;
            base = element->GetName(false);
            name = base;
        }
        element->SetName(name);
    }
}

void SSeqTrack::GetBeatTimes(SBeatTimeSet& times, uint32_t kinds, bool suppress, const STime& tolerance) const
{
    SElementVector elements;
    SSeqTrackBaseVector children;
    // The search is not recursive: a group's elements are mirrored into its layer tracks, and
    // going deeper would gather the same music again.
    GetChildTracks(children, kUsageGroup | kUsageAudio, kAnyTrack, false);
    const SRangeTime everything(STime(0.0), STime(std::numeric_limits<double>::max()));
    for (const SSeqTrackBasePtr& child : children)
        child->GetElements(elements, SElementBase::kAudioElements, SElementBase::kAnyElement, everything);
    GetBeatTimesOf(elements, times, kinds, suppress, tolerance);
}

void SSeqTrack::GetBeatTimesOf(const SElementVector& elements, SBeatTimeSet& times, uint32_t kinds, bool suppress,
                               const STime& tolerance)
{
    auto add = [&](const STime& t, uint32_t kind) {
        if (suppress) {
            // The first stored time not before t - tolerance is the only one to test: if it lies
            // past t + tolerance, nothing is near. With 2.00 stored and a tolerance of 0.05, a
            // time of 2.03 searches from 1.98, finds 2.00 and is dropped, while 2.10 is added.
            auto it = times.lower_bound(STimeTypePair(t - tolerance, 0));
            if (it != times.end() && !(it->first > t + tolerance))
                return;
        }
        times.insert(STimeTypePair(t, kind));
    };
    if ((kinds & kBeatElementBound) != 0) {
        for (const SElementPtr& element : elements) {
            add(element->GetStart(), kBeatElementBound);
            add(element->GetEnd(), kBeatElementBound);
        }
    }
    struct Pass {
        uint32_t kind;
        SParticle::eParticleType type;
        bool downbeatsOnly;
    };
    // With suppression the order is a priority, since the first kind stored at a spot keeps it:
    // element bounds, then sections, blocks, downbeats and plain beats. A downbeat matches the
    // last two passes, so when both are asked for it stays marked as a downbeat.
    static constexpr Pass kPasses[] = {{kBeatSectionStart, SParticle::kSectionStart, false},
                                       {kBeatBlockStart, SParticle::kBlockStart, false},
                                       {kBeatDownbeat, SParticle::kBeat, true},
                                       {kBeatBeat, SParticle::kBeat, false}};
    for (const Pass& pass : kPasses) {
        if ((kinds & pass.kind) == 0)
            continue;
        for (const SElementPtr& element : elements) {
            if (!element->IsType(SElementBase::kVantrelElement | SElementBase::kBlockElement))
                continue;
            for (const SParticle& particle : element->GetParticles()) {
                if (particle.GetType() != pass.type || (pass.downbeatsOnly && !particle.IsSnapPoint()))
                    continue;
                const STime t = element->GetStart() + particle.GetPosition();
                // A particle exactly on the element's end still counts; one beyond it is not heard
                // and is left out.
                if (t > element->GetEnd())
                    continue;
                add(t, pass.kind);
            }
        }
    }
}

// A track that is not written reports success, because false from a child makes the parent's whole
// write fail. During a read the test sees the usage the track has before its data is loaded.
bool SSeqTrack::Serialize(bool read, REVOBase* xml, xercesc::DOMNode* node, SSoundFileTable* files, int32_t version,
                          bool keepDefaultNode)
{
    if (xml == nullptr || node == nullptr)
        return false;
    if (!IsWrittenToFile())
        return true;
    // The guard lives until the read or write has returned. With keepDefaultNode the caller takes
    // care of the default node itself.
    std::optional<SStDefaultNode> onTrack;
    if (!keepDefaultNode)
        onTrack.emplace(xml, node);
    return read ? ReadTrack(xml, node, files, version) : WriteTrack(xml, node, files, version);
}

bool SSeqTrack::ReadTrack(REVOBase* xml, xercesc::DOMNode* node, SSoundFileTable* files, int32_t version)
{
    // The file first, so that the elements of a layer track are bound to it
    // as they are added.
    SetTrackExclusiveSoundFile(nullptr);
    {
        SStDefaultNode onTrack(xml, node);
        const SString key = xml->GetValueString(SString(u"SoundFileIndex"));
        if (files != nullptr && !key.IsEmpty()) {
            auto found = files->find(key);
            if (found != files->end())
                SetTrackExclusiveSoundFile(found->second);
        }
    }
    {
        // The stored states are taken as they are: linking them here would
        // let the first layer read decide its group's state.
        StFlag suspended(m_bLinksSuspended, true);
        if (!SSeqTrackEdit::Serialize(true, xml, node, files, version, true))
            return false;
    }
    // Removes the volume track made by the constructor, since the stored children include one;
    // keeping both would leave the stored volume behind an empty one.
    ClearChildTracks();
    SStDefaultNode onTrack(xml, node);
    m_bHitTrack = xml->GetAttributeBool(SString(u"hitFile"));
    const int32_t cueId = xml->GetValueLong(SString(u"CueID"));
    xml->Query(SString(u"SeqTrack"));
    // The nodes are gathered into a local list before any child is read, because each child that
    // is a sequence track runs a query of its own on the same document object.
    std::vector<xercesc::DOMNode*> children;
    xml->GetQueryResults(children);
    SSeqTrackBasePtr legacyMixes;
    for (xercesc::DOMNode* childNode : children) {
        const eTrackClass trackClass = StringToSeqTrackClass(xml->GetAttributeString(SString(u"class"), childNode));
        // The child joins this track before it reads itself, so that its elements find the parent
        // link and the group usage when they are adopted. A class that CreateChildTrack does not
        // make gives an empty pointer, and its node is passed over.
        SSeqTrackBasePtr child = CreateChildTrack(trackClass, 0);
        if (child && !child->Serialize(true, xml, childNode, files, version, false))
            return false;
        if (child && version == kLegacyMixVersion && child->IsUsage(kUsageMix))
            legacyMixes = child;
    }
    // Waits until the children are read, then removes the marker track so that the next save no
    // longer contains it.
    if (legacyMixes) {
        ConvertLegacyMixes(*legacyMixes);
        DetachChildTrack(legacyMixes);
    }
    // Falls back to the cue number for a group whose file key was missing or not in the table; the
    // first file with that number is taken.
    if (GetUsage() == kUsageGroup && m_pExclusiveFile == nullptr && cueId > 0 && files != nullptr) {
        for (const auto& [key, file] : *files) {
            if (file != nullptr && file->GetCueID() == cueId) {
                SetTrackExclusiveSoundFile(file);
                break;
            }
        }
    }
    return true;
}

// Each marker sets a point on the mix track of every element it overlaps; those that merely touch
// do not count. Take a marker from 4 to 12: an element from 0 to 8 gets a new point at 4, and one
// from 8 to 12 has its first point changed instead. Only the second reaches the marker's end, so
// only it receives the transition duration.
void SSeqTrack::ConvertLegacyMixes(const SSeqTrackBase& legacyMixes)
{
    const auto* moods = dynamic_cast<const SSeqTrackEdit*>(&legacyMixes);
    if (moods == nullptr)
        return;
    SElementVector audio;
    GetElements(audio, SElementBase::kAudioElements, SElementBase::kAnyElement);
    for (const SElementPtr& element : moods->GetElements()) {
        const auto* mood = dynamic_cast<const SElementMixLegacy*>(element.get());
        if (mood == nullptr)
            continue;
        const uint32_t mixNumber = static_cast<uint32_t>(mood->GetPreset());
        for (const SElementPtr& target : audio) {
            if (!(target->GetStart() < mood->GetEnd() && target->GetEnd() > mood->GetStart()))
                continue;
            const auto* group = dynamic_cast<const SElementGroup*>(target.get());
            if (group == nullptr || !group->GetMixTrackSPtr())
                continue;
            SMixTrack& mixes = *group->GetMixTrackSPtr();
            SParamPtr point;
            if (target->GetStart() < mood->GetStart()) {
                if (!mixes.AddParam(mood->GetStart(), mixNumber, false))
                    continue;
                point = mixes.GetParam(mood->GetStart(), 0, false);
            } else {
                point = mixes.GetParam(0);
            }
            if (!point)
                continue;
            if (mood->IsCustomMix())
                mixes.SetLayerInfo(point, mood->GetLayerMix(), mixNumber, true);
            else
                mixes.SetToMixNumber(point, mixNumber);
            if (target->GetEnd() >= mood->GetEnd())
                mixes.SetTransitionDuration(point, mood->GetTransitionDuration());
        }
    }
}

bool SSeqTrack::WriteTrack(REVOBase* xml, xercesc::DOMNode* node, SSoundFileTable* files, int32_t version)
{
    if (!SSeqTrackEdit::Serialize(false, xml, node, files, version, true))
        return false;
    // The base write was told to keep the default node, so this is the node the children are
    // written under.
    xercesc::DOMNode* element = xml->GetDefaultNode();
    if (!xml->SetAttributeBool(SString(u"hitFile"), m_bHitTrack))
        return false;
    if (m_pExclusiveFile != nullptr) {
        SString key;
        if (files != nullptr) {
            // The table is keyed by text, so the file is searched for by pointer; ReadTrack later
            // looks up the same key. Without a table an empty key is stored, which reads back as
            // no binding.
            for (const auto& [text, file] : *files) {
                if (file == m_pExclusiveFile) {
                    key = text;
                    break;
                }
            }
        }
        // A binding that the table does not name would be lost.
        if ((files != nullptr && key.IsEmpty()) || !xml->SetValueString(key, SString(u"SoundFileIndex")))
            return false;
    }
    for (const SSeqTrackBasePtr& child : m_ChildTracks) {
        if (!child->Serialize(false, xml, element, files, version, false))
            return false;
    }
    return true;
}
