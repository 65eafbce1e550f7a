/*
 * Keeps a list of timeline elements in start order and edits it by placing, sliding, cutting,
 * trimming and moving elements between tracks. Range lookups use binary search, so an edit has to
 * leave the list sorted; FixElementOverlap then pushes later elements right until none overlaps
 * the one before. Added elements go through PlaceElement, in bulk by way of QuietPlacement, which
 * replaces many element events with one change of the track. Sliding, cutting or resizing an
 * element runs PropagateLayeredTracks on it first, which acts only on group tracks. Element
 * changes come back through HandleChange, which refreshes an audio track's sound clips before the
 * change goes further up.
 */
#include "SSeqTrackEdit.h"

#include "REVOBase.h"
#include "SElementFactory.h"
#include "SElementGroup.h"
#include "SSeqElementBlock.h"
#include "SSeqElementFile.h"
#include "SSeqElementVantrel.h"
#include "SSoundFile.h"
#include "SSoundFileFlags.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <unordered_set>

namespace {
const SRangeTime kEverything(STime(0.0), STime(std::numeric_limits<double>::max()));

bool IsEverything(const SRangeTime& range)
{
    // Exact comparison of doubles is fine here, as kEverything is built from these same two
    // values. Another range that happens to cover the whole track just takes the longer way
    // through GetElementIndexes.
    return range.GetStart().GetDoubleValue() == 0.0 &&
           range.GetEnd().GetDoubleValue() == std::numeric_limits<double>::max();
}

bool StartsBefore(const SElementPtr& a, const SElementPtr& b)
{
    return a->GetStart().GetDoubleValue() < b->GetStart().GetDoubleValue();
}

// Widens the range (none yet: made) to hold the element's.
void Widen(std::optional<SRangeTime>& range, const SElementBase& element)
{
    if (!range) {
        range.emplace(element.GetStart(), element.GetEnd());
        return;
    }
    // Example: 5 to 8 widened by an element from 2 to 6 becomes 2 to 8.
    range->SetStart(std::min(range->GetStart(), element.GetStart()));
    range->SetEnd(std::max(range->GetEnd(), element.GetEnd()));
}
} // namespace

SSeqTrackEdit::SSeqTrackEdit()
{
    SetClass(kEditTrack);
}

SSeqTrackEdit::SSeqTrackEdit(uint32_t usage) : SSeqTrackBase(usage)
{
    SetClass(kEditTrack);
}

SSeqTrackEdit::SSeqTrackEdit(const SSeqTrackEdit& other)
    : SSeqTrackBase(other), m_bAllowEdits(other.m_bAllowEdits), m_bSolo(other.m_bSolo)
{
    // The base copy leaves class and usage at their defaults, so both are set here, before the
    // copies attach to a track whose change handling asks for its usage.
    SetClass(kEditTrack);
    SetUsage(other.GetUsage());
    AppendCopiesOf(other, true);
}

SSeqTrackEdit::~SSeqTrackEdit()
{
    // Elements that outlive the track (held elsewhere) must not point at it.
    // They leave quietly: nobody listens to a track that is going.
    SChangesSuspender quiet;
    for (const SElementPtr& element : m_Elements)
        element->SetTrack(nullptr);
}

// Appends without sorting or fixing overlaps. This holds because both callers start with an empty
// list and the source's order is kept. The source must be another track, as its list is read while
// this one grows.
void SSeqTrackEdit::AppendCopiesOf(const SSeqTrackEdit& source, bool markPlaceHolder)
{
    m_Elements.reserve(m_Elements.size() + source.m_Elements.size());
    for (const SElementPtr& element : source.m_Elements) {
        SElementPtr copy = element->MakeCopy();
        if (!copy)
            continue;
        // Marked before SetTrack, so the copy already carries this flag when it is attached.
        copy->Changed(SElementBase::kChangeNoPropagation, true);
        copy->SetTrack(this);
        if (markPlaceHolder)
            copy->Changed(SElementBase::kChangePlaceHolder, true);
        m_Elements.push_back(copy);
    }
}

// Overrides of the track base ---------------------------------------------------

void SSeqTrackEdit::SetMessageID(SMessageId* id)
{
    SSeqTrackBase::SetMessageID(id);
    // The elements take the same id as the track, so a later change of the track's id does not
    // leave them with the old one.
    for (const SElementPtr& element : m_Elements)
        element->SetMessageID(id);
}

void SSeqTrackEdit::HandleChange()
{
    // An element left, moved, changed length, or changed what it plays.
    const uint32_t clipChanges =
        SElementBase::kChangeDetached | SElementBase::kChangeRange | SElementBase::kChangeValues;
    // Runs before the base passes the change on, so the clip list is already renewed when the
    // parent track or project hears of it.
    if (GetChangedFlags().IsAnyFlagSet(clipChanges) && IsUsage(kUsageAudio))
        BuildSoundClipVector();
    SSeqTrackBase::HandleChange();
}

void SSeqTrackEdit::BuildSoundClipVector()
{
    // The mark stays set for as long as the list is incomplete, from before the clear until the
    // last clip is in.
    m_SoundClips.SetBeingRebuilt(true);
    m_SoundClips.clear();
    // Most elements play one clip.
    m_SoundClips.reserve(m_Elements.size());
    for (const SElementPtr& element : m_Elements) {
        const SSoundFile* file = element->GetSourceFile();
        // Elements without an open sound file and disabled elements give no clips. The list is
        // therefore out of date once one of these conditions changes, until it is built again.
        if (file == nullptr || !file->IsFileOpen() || !element->IsEnabled())
            continue;
        const uint32_t count = element->GetNumSoundClips();
        SEnvelope envelope;
        element->GetEnvelope(envelope);
        for (uint32_t i = 0; i < count; ++i) {
            SSoundClip clip;
            // A returned time of zero means there is nothing to play for this index, so the clip
            // is left out.
            if (element->GetSoundClip(i, clip) == STime(0.0))
                continue;
            m_SoundClips.push_back(clip);
            if (envelope.IsActive()) {
                // The clip is completed in its place in the list; the reference stays valid
                // because nothing is added before the loop goes on. The clip's envelope first gets
                // the clip's own range, which tells GetSubEnvelope what part of the element's
                // envelope to fill in.
                SSoundClip& added = m_SoundClips.back();
                SEnvelope& part = added.GetEnvelope();
                part.SetRange(added.GetStart(), added.GetStop());
                envelope.GetSubEnvelope(part);
            }
        }
    }
    m_SoundClips.SetBeingRebuilt(false);
}

bool SSeqTrackEdit::SetLocked(bool locked)
{
    // Deselected first: a locked track refuses selection changes.
    if (locked && !IsLocked()) {
        for (const SElementPtr& element : m_Elements)
            element->SetSelected(false);
    }
    return SSeqTrackBase::SetLocked(locked);
}

bool SSeqTrackEdit::SetSolo(bool solo)
{
    if (solo == m_bSolo)
        return false;
    m_bSolo = solo;
    Changed(kTrackEnabledChanged, true);
    return true;
}

void SSeqTrackEdit::GetElements(SElementVector& out, uint32_t typeMask, int32_t criteria, const SRangeTime& range)
{
    uint32_t first = 0;
    uint32_t last = 0;
    if (IsEverything(range)) {
        // The test is needed because the count is unsigned: 0 - 1 would wrap and the loop below
        // would run far past the list.
        if (m_Elements.empty())
            return;
        last = GetNumElements() - 1;
    } else if (!GetElementIndexes(range, first, last)) {
        return;
    }
    // Both ends are included. Elements are appended to whatever the caller's vector already holds,
    // in start order.
    for (uint32_t i = first; i <= last; ++i) {
        const SElementPtr& element = m_Elements[i];
        if (element->IsType(typeMask) && element->IsCriteria(criteria))
            out.push_back(element);
    }
}

void SSeqTrackEdit::GetElements(SElementVector& out, uint32_t typeMask, int32_t criteria)
{
    GetElements(out, typeMask, criteria, kEverything);
}

void SSeqTrackEdit::CopyInternally(const SSeqTrackBase* source)
{
    if (source == nullptr)
        return;
    SSeqTrackBase::CopyInternally(source);
    // The old elements leave (detached, so none keeps pointing here).
    for (const SElementPtr& element : m_Elements)
        element->SetTrack(nullptr);
    m_Elements.clear();
    // A source of another track class hands over only its base state, and this track ends up with
    // no elements.
    if (const auto* edit = dynamic_cast<const SSeqTrackEdit*>(source))
        AppendCopiesOf(*edit, false);
}

bool SSeqTrackEdit::IsCriteria(int32_t criteria)
{
    // Only this criterion depends on elements; all others are left to the base.
    if (criteria == kElementSelectedTrack) {
        return std::any_of(m_Elements.begin(), m_Elements.end(),
                           [](const SElementPtr& element) { return element->IsSelected(); });
    }
    return SSeqTrackBase::IsCriteria(criteria);
}

boost::shared_ptr<SSeqTrackBase> SSeqTrackEdit::MakeCopy()
{
    return boost::shared_ptr<SSeqTrackBase>(new SSeqTrackEdit(*this));
}

void SSeqTrackEdit::LogObject()
{
    SSeqTrackBase::LogObject();
    for (const SElementPtr& element : m_Elements)
        element->LogObject();
}

void SSeqTrackEdit::SetParentProject(SProjectData* project)
{
    SSeqTrackBase::SetParentProject(project);
    for (const SElementPtr& element : m_Elements) {
        if (element->IsType(SElementBase::kVantrelElement | SElementBase::kBlockElement))
            element->SetMessageID(GetMessageID());
        // An element's mix track belongs to the project of the element's
        // track, and leaves it with the track.
        if (auto* group = dynamic_cast<SElementGroup*>(element.get()))
            group->SetParentProject(project);
    }
}

// Copying and adding ---------------------------------------------------------------

std::unique_ptr<SSeqTrackEdit> SSeqTrackEdit::Copy(const SRangeTime* range, bool move)
{
    // The new track starts with default name, usage and states, unlike the one from MakeCopy. With
    // move true the elements leave this track instead of being copied.
    auto track = std::make_unique<SSeqTrackEdit>();
    track->Insert(this, STime(0.0), range, move, false);
    return track;
}

void SSeqTrackEdit::Append(SSeqTrackEdit* source)
{
    Insert(source, GetLength(), nullptr, false, false);
}

void SSeqTrackEdit::CopyElements(const SElementVector& elements)
{
    for (const SElementPtr& element : elements) {
        // The length is asked afresh for each element, because every copy added before has changed
        // it. Null entries are skipped.
        if (element)
            AddElement(element->MakeCopy(), GetLength());
    }
}

void SSeqTrackEdit::AppendElement(const SElementPtr& element)
{
    AddElement(element, GetLength());
}

SElementPtr SSeqTrackEdit::CreateElement(uint32_t type, const STime& start)
{
    SElementPtr element = SElementFactory::Create(type);
    if (element)
        AddElement(element, start);
    return element;
}

SElementBase* SSeqTrackEdit::InsertSoundFile(SSoundFile* file, const SRangeTime& range)
{
    if (file == nullptr)
        return nullptr;
    const bool group = IsUsage(kUsageGroup);
    SElementPtr element;
    // The order of the tests decides: a file with one of these flags becomes a block element over
    // its whole length, even if it also has blocking, and the length of the range is not used.
    // Only the other two kinds take their length from the range.
    if (file->IsAnyFlagSet(SSoundFileFlags::kHitFile | SSoundFileFlags::kCuePreview))
        element = SSeqElementBlock::Make(SRangeTime(STime(0.0), file->GetFileLength()), file, group);
    else if (file->HasBlocking())
        element = SSeqElementVantrel::Make(range.GetLength(), file, group);
    else
        element = SSeqElementFile::Make(range.GetLength(), file);
    if (!element)
        return nullptr;
    AddElement(element, range.GetStart());
    // Runs the element's waiting change now, so the caller gets an element that is already up to
    // date. The track owns it; the returned pointer does not.
    element->HandleChangeNow();
    return element.get();
}

void SSeqTrackEdit::AddElement(const SElementPtr& element, const STime& start)
{
    if (!element)
        return;
    PlaceElement(element, start);
    // Starts at 0 and so repairs the whole list, wherever the element was put.
    FixElementOverlap(0);
}

void SSeqTrackEdit::PlaceElement(const SElementPtr& element, const STime& start)
{
    AdoptElement(*element);
    // A negative start becomes 0, the left edge of the timeline.
    element->SetStart(start.GetDoubleValue() > 0.0 ? start : STime(0.0));
    element->SetLength(element->GetDuration());
    element->SetTrack(this);
    element->Changed(SElementBase::kChangePlaceHolder, true);
    element->Changed(SElementBase::kChangeRange, true);
    // The binary search relies on the list being in start order. For starts 0, 5, 5, 9 and a new
    // element at 5, the place is index 1, before its equals, or index 3 when
    // m_bAddAfterEqualStarts is set. In the first case the overlap pass then pushes the older
    // elements behind the new one.
    const auto at = std::partition_point(m_Elements.begin(), m_Elements.end(), [&](const SElementPtr& other) {
        return m_bAddAfterEqualStarts ? !(element->GetStart() < other->GetStart())
                                      : other->GetStart() < element->GetStart();
    });
    m_Elements.insert(at, element);
}

void SSeqTrackEdit::AddElement(SElementBase* element, const STime& start)
{
    // The new shared pointer takes ownership, so the caller must pass an element that no other
    // smart pointer owns.
    if (element != nullptr)
        AddElement(SElementPtr(element), start);
}

void SSeqTrackEdit::AddElements(const std::vector<std::pair<SElementPtr, STime>>& elements)
{
    // On a track without overlaps, an element that takes the last place and
    // overlaps the one before it leaves nothing for AddElement's push to do.
    bool overlapFree = !HoldsOverlap();
    QuietPlacement placement(*this);
    for (const auto& [element, start] : elements) {
        if (!element)
            continue;
        placement.Place(element, start);
        const size_t count = m_Elements.size();
        // Only the last pair needs checking, since the rest was free of overlaps before. Any other
        // placement goes through the full push below.
        if (overlapFree && m_Elements.back() == element &&
            (count == 1 || !(element->GetStart() < m_Elements[count - 2]->GetEnd())))
            continue;
        FixElementOverlap(0);
        overlapFree = !HoldsOverlap();
    }
    placement.Finish();
}

bool SSeqTrackEdit::OnlyPassesChangesOn(const SElementBase& element) const
{
    // A change waiting for the element runs its event anyway; a group track
    // mirrors its elements' changes into its layer tracks.
    return !element.HasOwnChangeTasks() && !element.IsChanged() && !IsUsage(kUsageGroup);
}

void SSeqTrackEdit::QuietPlacement::Place(const SElementPtr& element, const STime& start)
{
    if (!m_Track.OnlyPassesChangesOn(*element)) {
        m_Track.PlaceElement(element, start);
        return;
    }
    {
        // Holds back the element's own event; its range is kept in m_Range, and Finish reports it
        // for the track. A caller must therefore call Finish after its last Place.
        const SChangesSuspender quiet;
        m_Track.PlaceElement(element, start);
    }
    Widen(m_Range, *element);
}

void SSeqTrackEdit::QuietPlacement::Finish()
{
    if (!m_Range)
        return;
    // What the elements' change events would have passed on: attached,
    // taken over, placed.
    m_Track.CacheRange(*m_Range);
    m_Track.Changed(SElementBase::kChangeAttached | SElementBase::kChangePlaceHolder | SElementBase::kChangeRange,
                    true);
    m_Range.reset();
}

// Comparing neighbours is enough because the list is in start order. Touching elements, where one
// starts exactly at the other's end, do not count as an overlap.
bool SSeqTrackEdit::HoldsOverlap() const
{
    for (size_t i = 1; i < m_Elements.size(); ++i)
        if (m_Elements[i]->GetStart() < m_Elements[i - 1]->GetEnd())
            return true;
    return false;
}

// Puts the source's elements in with their times counted from t: one that starts at 3 lands at 13
// for t = 10. Inserting a track into itself is refused, as the source list would change during the
// work.
void SSeqTrackEdit::Insert(SSeqTrackEdit* source, const STime& t, const SRangeTime* range, bool move, bool /*ignored*/)
{
    if (source == nullptr || source == this)
        return;
    SElementVector incoming;
    if (range != nullptr)
        source->GetElements(incoming, SElementBase::kAllButMoodMarkers, SElementBase::kAnyElement, *range);
    else
        source->GetElements(incoming, SElementBase::kAllButMoodMarkers, SElementBase::kAnyElement);
    if (incoming.empty())
        return;
    const STime length = range != nullptr ? range->GetLength() : source->GetLength();
    const SRangeTime inserted(t, t + length);

    SElementVector present;
    GetElements(present, SElementBase::kAllButMoodMarkers, SElementBase::kAnyElement, inserted);
    if (!present.empty()) {
        const SElementPtr& first = present.front();
        // Only the first element in the way is slid, to the end of the inserted range, and the
        // overlap pass pushes the rest. Example: with 4 to 6 and 7 to 9 present and 5 to 10
        // inserted, the first moves by 6 to 10 to 12 and the second is pushed to 12 to 14.
        SlideElements(SRangeTime(first->GetStart(), first->GetEnd()), inserted.GetEnd() - first->GetStart());
    }

    // Elements that do not overlap each other are placed first and the later
    // ones pushed once (a cue fitted to hours brings thousands); overlapping
    // ones are added one by one, each pushing what follows it.
    bool overlapping = false;
    for (size_t i = 1; i < incoming.size() && !overlapping; ++i)
        overlapping = incoming[i]->GetStart() < incoming[i - 1]->GetEnd();
    // The elements must leave the source before they are placed here, because DetachElements skips
    // elements whose track is no longer the source. The vector keeps them alive in between.
    if (move)
        source->DetachElements(incoming);
    QuietPlacement placement(*this);
    for (const SElementPtr& element : incoming) {
        const STime start = element->GetStart() + t;
        const SElementPtr placed = move ? element : element->MakeCopy();
        if (overlapping)
            AddElement(placed, start);
        else
            placement.Place(placed, start);
    }
    if (!overlapping)
        FixElementOverlap(0);
    placement.Finish();
}

// Called before an element is changed, while it still has its old state. An extension or a choice
// by block number that is then refused calls RestoreLayeredTracks, which passes the same flags
// with the last argument true.
void SSeqTrackEdit::PropagateLayeredTracks(SElementBase& element)
{
    if (IsUsage(kUsageGroup))
        element.PropagateIntoLayeredTracks(SElementBase::kPropagateEdit | SElementBase::kPropagateValues, false);
}

void SSeqTrackEdit::RestoreLayeredTracks(SElementBase& element)
{
    if (IsUsage(kUsageGroup))
        element.PropagateIntoLayeredTracks(SElementBase::kPropagateEdit | SElementBase::kPropagateValues, true);
}

void SSeqTrackEdit::ClearElements()
{
    for (const SElementPtr& element : m_Elements) {
        PropagateLayeredTracks(*element);
        element->SetTrack(nullptr);
    }
    m_Elements.clear();
}

void SSeqTrackEdit::ClearElements(const SRangeTime& range)
{
    uint32_t first = 0;
    uint32_t last = 0;
    if (!(range.GetLength() > STime(0.0)) || !GetElementIndexes(range, first, last))
        return;
    for (uint32_t i = first; i <= last; ++i) {
        PropagateLayeredTracks(*m_Elements[i]);
        m_Elements[i]->SetTrack(nullptr);
    }
    // The end of an erase is exclusive, hence the + 1 to take the element at last as well.
    m_Elements.erase(m_Elements.begin() + first, m_Elements.begin() + last + 1);
}

void SSeqTrackEdit::DetachElements(const SElementVector& elements)
{
    std::unordered_set<const SElementBase*> detached;
    // An element's departure event passes the departure on to this track and
    // does nothing else: an element without a change waiting leaves quietly,
    // and the track hears one departure for all of those.
    std::optional<SRangeTime> quietRange;
    uint32_t quietFlags = SElementBase::kChangeDetached;
    for (const SElementPtr& element : elements) {
        // Skips null entries and elements of other tracks. An element listed twice is skipped the
        // second time too, since it has no track by then.
        if (!element || element->GetTrack() != this)
            continue;
        PropagateLayeredTracks(*element);
        if (element->IsChanged()) {
            element->SetTrack(nullptr);
        } else {
            // Range and selection are read before SetTrack takes the element off the track.
            Widen(quietRange, *element);
            if (element->IsSelected())
                quietFlags |= SElementBase::kChangeSelection;
            const SChangesSuspender quiet;
            element->SetTrack(nullptr);
        }
        detached.insert(element.get());
    }
    // Removes all of them in one pass through the set, so a long list is not searched and shifted
    // once per element.
    m_Elements.erase(std::remove_if(m_Elements.begin(), m_Elements.end(),
                                    [&](const SElementPtr& element) { return detached.count(element.get()) != 0; }),
                     m_Elements.end());
    if (quietRange) {
        CacheRange(*quietRange);
        Changed(quietFlags, true);
    }
}

bool SSeqTrackEdit::DetachElement(const SElementPtr& element)
{
    if (!element || element->GetTrack() != this)
        return false;
    const SElementPtr keep = element; // the caller's pointer may be the list's own
    PropagateLayeredTracks(*keep);
    keep->SetTrack(nullptr);
    const auto at = GetElementIterator(keep.get());
    if (at != m_Elements.end())
        m_Elements.erase(at);
    return true;
}

// Lookups ------------------------------------------------------------------------------

SElementPtr SSeqTrackEdit::GetElement(uint32_t index) const
{
    return index < m_Elements.size() ? m_Elements[index] : SElementPtr();
}

uint32_t SSeqTrackEdit::GetElementIndex(const SElementBase* element) const
{
    for (size_t i = 0; i < m_Elements.size(); ++i) {
        if (m_Elements[i].get() == element)
            return static_cast<uint32_t>(i);
    }
    return kNoIndex;
}

SElementVector::iterator SSeqTrackEdit::GetElementIterator(const SElementBase* element)
{
    return std::find_if(m_Elements.begin(), m_Elements.end(),
                        [element](const SElementPtr& e) { return e.get() == element; });
}

SElementPtr SSeqTrackEdit::GetElementAtTime(const STime& t) const
{
    for (const SElementPtr& element : m_Elements) {
        if (element->TimeInRange(t))
            return element;
        // The list is in start order: nothing later can hold t.
        if (element->GetStart() > t)
            break;
    }
    return {};
}

SElementPtr SSeqTrackEdit::GetNextElement(const SElementBase* element) const
{
    const uint32_t index = GetElementIndex(element);
    if (index == kNoIndex || index + 1 >= m_Elements.size())
        return {};
    return m_Elements[index + 1];
}

SElementPtr SSeqTrackEdit::GetPrevElement(const SElementBase* element) const
{
    const uint32_t index = GetElementIndex(element);
    if (index == kNoIndex || index == 0)
        return {};
    return m_Elements[index - 1];
}

STime SSeqTrackEdit::GetEnd() const
{
    return m_Elements.empty() ? STime(0.0) : m_Elements.back()->GetEnd();
}

// The gap from the end of a to the start of b: 2 for elements 0 to 4 and 6 to 8, negative for an
// overlap. When only b exists, the gap counts from time 0; when only a exists, the result is
// kNoNextElement; with neither it is -1.
STime SSeqTrackEdit::GetTimeBetweenElements(uint32_t a, uint32_t b) const
{
    const bool hasA = a < m_Elements.size();
    const bool hasB = b < m_Elements.size();
    if (hasA && hasB)
        return m_Elements[b]->GetStart() - m_Elements[a]->GetEnd();
    if (hasA)
        return STime(kNoNextElement);
    if (hasB)
        return m_Elements[b]->GetStart();
    return STime(-1.0);
}

void SSeqTrackEdit::GetElementSpacing(uint32_t i, STime& pre, STime& post) const
{
    pre = GetElementPreSpacing(i);
    post = GetElementPostSpacing(i);
}

uint32_t SSeqTrackEdit::GetSegmentStartIndex(uint32_t i) const
{
    if (i >= m_Elements.size())
        return kNoIndex;
    // A segment is a run of elements that touch exactly; any gap or overlap ends it. Index 0 stops
    // the walk.
    while (i > 0 && GetTimeBetweenElements(i - 1, i) == STime(0.0))
        --i;
    return i;
}

uint32_t SSeqTrackEdit::GetSegmentEndIndex(uint32_t i) const
{
    if (i >= m_Elements.size())
        return kNoIndex;
    while (i + 1 < m_Elements.size() && GetTimeBetweenElements(i, i + 1) == STime(0.0))
        ++i;
    return i;
}

// Finds the elements that touch the range, as inclusive indexes. An element that starts at the
// range's end is outside. Both results are kNoIndex on failure, which is also the answer for a
// range without length.
bool SSeqTrackEdit::GetElementIndexes(const SRangeTime& range, uint32_t& first, uint32_t& last) const
{
    first = kNoIndex;
    last = kNoIndex;
    if (!(range.GetLength() > STime(0.0)))
        return false;
    // The list is sorted by start, so this gives the first element beyond the range, and the one
    // before it is the last candidate.
    const auto after = std::partition_point(m_Elements.begin(), m_Elements.end(), [&](const SElementPtr& element) {
        return element->GetStart() < range.GetEnd();
    });
    if (after == m_Elements.begin())
        return false;
    const uint32_t lastIndex = static_cast<uint32_t>(after - m_Elements.begin()) - 1;
    for (uint32_t i = 0; i <= lastIndex; ++i) {
        const SElementPtr& element = m_Elements[i];
        // The second condition covers a range that begins in a gap: the next element to start is
        // then the first one.
        if (element->TimeInRange(range.GetStart()) || element->GetStart() > range.GetStart()) {
            first = i;
            last = lastIndex;
            return true;
        }
    }
    return false;
}

bool SSeqTrackEdit::GetElementRange(SRangeTime& range, uint32_t a, uint32_t b) const
{
    // The range -1 to 0 stands for failure and is left in place when there is nothing to return.
    range.SetRange(STime(-1.0), STime(0.0));
    if (a > b || m_Elements.empty())
        return false;
    b = std::min<uint32_t>(b, GetNumElements() - 1);
    // Indexes beyond the list are cut to the last element: with five elements, a = 7 and b = 9
    // both become 4.
    range.SetRange(m_Elements[std::min(a, b)]->GetStart(), m_Elements[b]->GetEnd());
    return true;
}

bool SSeqTrackEdit::GetSegmentQuantizeRange(SRangeTime& range) const
{
    uint32_t first = 0;
    uint32_t last = 0;
    // The range is both input and result, widened to whole segments. With elements 0 to 4, 4 to 8
    // and 10 to 12, a range of 5 to 6 hits the second one and grows to 0 to 8.
    if (GetElementIndexes(range, first, last))
        return GetElementRange(range, GetSegmentStartIndex(first), GetSegmentEndIndex(last));
    range.SetRange(STime(-1.0), STime(0.0));
    return false;
}

SElementPtr SSeqTrackEdit::GetFirstSelectedElement()
{
    SElementVector selected;
    GetElements(selected, SElementBase::kAllButMoodMarkers, SElementBase::kSelectedElement);
    // The elements come back in start order, so the front one is the earliest selected.
    return selected.empty() ? SElementPtr() : selected.front();
}

SElementPtr SSeqTrackEdit::GetLastSelectedElement()
{
    SElementVector selected;
    GetElements(selected, SElementBase::kAllButMoodMarkers, SElementBase::kSelectedElement);
    return selected.empty() ? SElementPtr() : selected.back();
}

bool SSeqTrackEdit::ElementExists(const STime& t, const SString& name) const
{
    return std::any_of(m_Elements.begin(), m_Elements.end(), [&](const SElementPtr& element) {
        // Both ends count as inside, so at the seam of two touching elements either name is found.
        return element->GetStart() <= t && t <= element->GetEnd() &&
               element->GetName(false).CompareIgnoreCase(name) == 0;
    });
}

// Editing --------------------------------------------------------------------------------

void SSeqTrackEdit::MoveElement(SElementBase& element, const STime& start)
{
    // The length is read before the start changes and set again afterwards, so a move keeps it.
    const STime length = element.GetLength();
    element.SetStart(start.GetDoubleValue() > 0.0 ? start : STime(0.0));
    element.SetLength(length);
}

void SSeqTrackEdit::FixElementOverlap(uint32_t index)
{
    if (m_Elements.size() < 2 || index >= m_Elements.size())
        return;
    // Element 0 has no predecessor, so the pass starts at 1 at the earliest. Each push can cause
    // the next: 0 to 5, 3 to 6 and 6 to 8 become 0 to 5, 5 to 8 and 8 to 10. Gaps are never
    // closed, and elements only move right.
    for (size_t i = std::max<size_t>(index, 1); i < m_Elements.size(); ++i) {
        const STime previousEnd = m_Elements[i - 1]->GetEnd();
        if (m_Elements[i]->GetStart() < previousEnd)
            MoveElement(*m_Elements[i], previousEnd);
    }
}

void SSeqTrackEdit::SortByStart()
{
    // A stable sort keeps elements with equal starts in their present order.
    if (!std::is_sorted(m_Elements.begin(), m_Elements.end(), StartsBefore))
        std::stable_sort(m_Elements.begin(), m_Elements.end(), StartsBefore);
}

STime SSeqTrackEdit::CompactElements(const SRangeTime& range)
{
    uint32_t first = 0;
    uint32_t last = 0;
    if (!GetElementIndexes(range, first, last))
        return STime(0.0);
    STime gap(0.0);
    // The first element stays and the others close up to it. For 0 to 4, 6 to 8 and 9 to 10, the
    // second moves to 4 (gap -2) and the third to 6 (gap -3). The result is the gap of the last
    // pair, here -3.
    for (uint32_t i = first + 1; i <= last; ++i) {
        SElementBase& previous = *m_Elements[i - 1];
        SElementBase& current = *m_Elements[i];
        gap = previous.GetEnd() - current.GetStart();
        if (gap < STime(0.0)) {
            PropagateLayeredTracks(current);
            MoveElement(current, previous.GetEnd());
        }
    }
    return gap;
}

bool SSeqTrackEdit::DeleteAndSlideElements(const SRangeTime& range)
{
    // Ranges of length 1 or less count as done, with nothing removed.
    if (!(range.GetLength() > STime(1.0)))
        return true;
    SRangeTime segments(range);
    // Worked out before the deletion, because the end of the segment can no longer be found once
    // elements are gone.
    if (!GetSegmentQuantizeRange(segments))
        return false;
    // Takes out every element that the range touches, in full. A caller that wants to keep the
    // outer parts cuts at the edges first, as TrimRange does.
    ClearElements(range);
    SlideElements(SRangeTime(range.GetEnd(), segments.GetEnd()), -range.GetLength());
    return true;
}

void SSeqTrackEdit::TrimRange(const SRangeTime& kept)
{
    if (!(kept.GetLength() < GetLength()))
        return;
    // The tail goes first: removing it moves nothing before it, so the kept start is still valid.
    // Removing the head afterwards slides the rest left, so keeping 10 to 20 leaves 0 to 10.
    if (kept.GetEnd() < GetEnd()) {
        RazorElements(kept.GetEnd());
        DeleteAndSlideElements(SRangeTime(kept.GetEnd(), GetEnd()));
    }
    if (kept.GetStart() > STime(0.0)) {
        RazorElements(kept.GetStart());
        DeleteAndSlideElements(SRangeTime(STime(0.0), kept.GetStart()));
    }
}

bool SSeqTrackEdit::RazorElements(const STime& t)
{
    const SElementPtr element = GetElementAtTime(t);
    if (!element || !element->CanRazor(t))
        return false;
    // Done before the cut, while the element still has its full length.
    PropagateLayeredTracks(*element);
    const SElementPtr part = element->Razor(element->TrackTime2ElementTime(t), true);
    if (!part)
        return false;
    element->HandleChangeNow();
    // While changes are suspended the change event does not run; the cut
    // must still be in place before the right-hand part goes in.
    if (element->GetLength() != element->GetDuration())
        element->SetLength(element->GetDuration());
    AddElement(part, element->GetEnd());
    // The left part loses its selection after a cut, while the right part's is not touched here.
    element->SetSelected(false);
    part->SetAutoNameFlag(true);
    return true;
}

STime SSeqTrackEdit::SlideElements(const SRangeTime& range, STime delta)
{
    uint32_t first = 0;
    uint32_t last = 0;
    if (!GetElementIndexes(range, first, last))
        return STime(0.0);
    if (delta < STime(0.0)) {
        // Never over the end of the element before, nor before time 0.
        STime room = GetTimeBetweenElements(first - 1, first);
        if (room < STime(0.0))
            room = STime(0.0);
        // Example: with 0 to 4 and 6 to 8, sliding the second by -5 finds room for 2, so it moves
        // by -2 to 4. Callers get this limited value back.
        if (delta < -room)
            delta = -room;
    }
    if (delta.GetDoubleValue() != 0.0) {
        for (uint32_t i = first; i <= last && i < m_Elements.size(); ++i) {
            PropagateLayeredTracks(*m_Elements[i]);
            m_Elements[i]->SlideRelative(delta);
        }
    }
    // Elements after the slid ones are pushed along, so the order of the list holds and no sorting
    // is needed. Sliding left needs no push, as the room was limited above.
    if (delta > STime(0.0))
        FixElementOverlap(first);
    return delta;
}

STime SSeqTrackEdit::SlideElements(const STime& from, const STime& delta)
{
    if (m_Elements.empty())
        return STime(0.0);
    return SlideElements(SRangeTime(from, GetEnd()), delta);
}

STime SSeqTrackEdit::SlideElementsToStart()
{
    if (m_Elements.empty())
        return STime(0.0);
    const STime start = m_Elements.front()->GetStart();
    // The first element's whole start is the distance, so it lands at 0 and the others keep their
    // spacing.
    return SlideElements(start, -start);
}

STime SSeqTrackEdit::LimitSlideToStart(const STime& earliestStart, const STime& delta)
{
    // Example: a start of 3 and a slide of -5 give -3, which ends at 0; a slide of 2 stays 2.
    return (earliestStart + delta).GetDoubleValue() < 0.0 ? -earliestStart : delta;
}

bool SSeqTrackEdit::SlideElement(const SElementPtr& element, const STime& slide)
{
    if (!element || element->GetTrack() != this)
        return false;
    // An element stops at time 0, as the timeline stops it.
    const STime delta = LimitSlideToStart(element->GetStart(), slide);
    if (delta.GetDoubleValue() == 0.0)
        return false;
    PropagateLayeredTracks(*element);
    MoveElement(*element, element->GetStart() + delta);
    // A single element may pass its neighbours, so sorting must come before the overlap pass.
    // Example: sliding the first of 0 to 2, 3 to 5 and 6 to 8 by 4 gives the order 3, 4, 6, and
    // the pass then makes it 3 to 5, 5 to 7 and 7 to 9.
    SortByStart();
    FixElementOverlap(0);
    return true;
}

bool SSeqTrackEdit::SlideElementGroup(const SElementVector& elements, const STime& slide)
{
    // The group keeps its shape: it stops when its earliest element of this
    // track reaches time 0.
    std::optional<STime> earliest;
    for (const SElementPtr& element : elements)
        if (element && element->GetTrack() == this &&
            (!earliest || element->GetStart().GetDoubleValue() < earliest->GetDoubleValue()))
            earliest = element->GetStart();
    if (!earliest)
        return false;
    const STime delta = LimitSlideToStart(*earliest, slide);
    if (delta.GetDoubleValue() == 0.0)
        return false;
    bool moved = false;
    for (const SElementPtr& element : elements) {
        if (!element || element->GetTrack() != this)
            continue;
        PropagateLayeredTracks(*element);
        MoveElement(*element, element->GetStart() + delta);
        moved = true;
    }
    // Sorted only after all have moved; sorting in between would gain nothing, and overlaps pushed
    // apart too early would change the group's spacing.
    if (moved) {
        SortByStart();
        FixElementOverlap(0);
    }
    return moved;
}

bool SSeqTrackEdit::ElementExtendLeft(const SElementPtr& element, const STime& delta)
{
    if (!element || delta.GetDoubleValue() == 0.0 || element->GetTrack() != this)
        return false;
    PropagateLayeredTracks(*element);
    const bool extended = element->ExtendLeft(delta);
    // The layer tracks were already told of the edit, so a refused extension has to be taken back
    // there.
    if (!extended)
        RestoreLayeredTracks(*element);
    // Run for both outcomes. An element that now starts inside its predecessor is itself pushed
    // right, since the pass moves only the later of two.
    FixElementOverlap(0);
    return extended;
}

bool SSeqTrackEdit::ElementExtendRight(const SElementPtr& element, const STime& delta)
{
    if (!element || delta.GetDoubleValue() == 0.0 || element->GetTrack() != this)
        return false;
    PropagateLayeredTracks(*element);
    const bool extended = element->ExtendRight(delta);
    if (!extended)
        RestoreLayeredTracks(*element);
    FixElementOverlap(0);
    return extended;
}

void SSeqTrackEdit::SetElementLength(const SElementPtr& element, const STime& length)
{
    if (!element)
        return;
    const STime delta = length - element->GetLength();
    if (delta.GetDoubleValue() == 0.0)
        return;
    PropagateLayeredTracks(*element);
    element->ExtendRight(delta);
    // Growing to the right cannot disturb earlier elements, so the pass may begin at this one.
    FixElementOverlap(GetElementIndex(element));
}

bool SSeqTrackEdit::ChooseElementVersion(SSeqElementVantrel* element, int32_t version)
{
    // Choosing the version already in use returns false, so false does not have to mean an error.
    if (element == nullptr || element->GetTrack() != this || element->GetVersionIndex() == version)
        return false;
    PropagateLayeredTracks(*element);
    return element->ChooseVersion(version);
}

bool SSeqTrackEdit::ChooseElementVersionUsingBlockNum(SSeqElementVantrel* element, int32_t blockNumber)
{
    if (element == nullptr || element->GetTrack() != this || element->IsVersionStartingBlockNum(blockNumber))
        return false;
    PropagateLayeredTracks(*element);
    if (element->ChooseVersionUsingBlockNum(blockNumber))
        return true;
    RestoreLayeredTracks(*element);
    return false;
}

void SSeqTrackEdit::SetTargetRange(const SRangeTime& range)
{
    // The old range is cached before it is overwritten and the new one after, so the change covers
    // both places.
    CacheRange(m_TargetRange);
    m_TargetRange.SetRange(range.GetStart(), range.GetEnd());
    CacheRange(m_TargetRange);
    Changed(0x20, true);
}

// Project file ----------------------------------------------------------------------------

bool SSeqTrackEdit::Serialize(bool read, REVOBase* xml, xercesc::DOMNode* node, SSoundFileTable* files, int32_t version,
                              bool keepDefaultNode)
{
    if (xml == nullptr || node == nullptr)
        return false;
    xercesc::DOMNode* savedNode = xml->GetDefaultNode();
    if (!keepDefaultNode)
        xml->SetDefaultNode(node);
    // Called with keepDefaultNode true: when writing, the default node is then the new track
    // element, which the elements below need as their parent.
    if (!SSeqTrackBase::Serialize(read, xml, node, files, version, true))
        return false;

    bool ok = true;
    if (!read) {
        xercesc::DOMNode* trackNode = xml->GetDefaultNode();
        ok = xml->SetAttributeString(SString(u"solo"), SString(m_bSolo ? u"true" : u"false"));
        for (size_t i = 0; ok && i < m_Elements.size(); ++i) {
            // Elements marked as run-only are left out of the file.
            if (!m_Elements[i]->GetRunOnly())
                ok = m_Elements[i]->Serialize(false, xml, trackNode, files, version);
        }
    } else {
        xml->SetDefaultNode(node);
        SetSolo(xml->GetAttributeString(SString(u"solo")).CompareIgnoreCase(SString(u"true")) == 0);
        // Reading replaces the content, so the elements already present leave the track first.
        ClearElements();
        xml->Query(SString(u"Element"));
        std::vector<xercesc::DOMNode*> nodes;
        xml->GetQueryResults(nodes);
        // Elements that start together come back in the order written.
        m_bAddAfterEqualStarts = true;
        // The destructor clears the flag on every way out, including the early return below and an
        // exception, so later additions use the normal order again.
        struct StReading {
            bool& flag;
            ~StReading() { flag = false; }
        } reading{m_bAddAfterEqualStarts};
        for (xercesc::DOMNode* elementNode : nodes) {
            const uint32_t type =
                SElementBase::StringToElementType(xml->GetAttributeString(SString(u"type"), elementNode));
            SElementPtr element = SElementFactory::Create(type);
            // An element that cannot be made or read ends the loop; those read before it stay on
            // the track, and the caller gets false.
            if (!element) {
                ok = false;
                break;
            }
            element->Changed(SElementBase::kChangeNoPropagation, true);
            if (!element->Serialize(true, xml, elementNode, files, version)) {
                ok = false;
                break;
            }
            // The start comes from the element itself, which has just read it, so Serialize must
            // run before this.
            AddElement(element, element->GetStart());
        }
        if (!ok)
            return false; // the default node stays on the track's node
    }
    if (!keepDefaultNode)
        xml->SetDefaultNode(savedNode);
    return ok;
}
