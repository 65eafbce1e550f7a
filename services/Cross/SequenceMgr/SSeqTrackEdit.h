// SSeqTrackEdit: a track that holds elements, and every editing operation on
// them: adding, inserting one track into another, razoring, trimming,
// deleting with ripple, sliding single elements, groups or everything after a
// time, closing gaps, and lookups by time, index and selection. It turns its
// elements into the sound clips that playback and export read, and reads and
// writes its elements in the project file ("SeqTrack" with "Element"
// children).
//
// The elements are kept ascending by start (ties in no fixed order); after
// every edit that can make elements overlap, a later element that starts
// before the end of the one before it is pushed to that end, and the push
// ripples on until a gap absorbs it. Times are seconds (STime, compared with
// its 1e-5 s tolerance). Indexes are 32-bit; 0xFFFFFFFF stands for none.
//
// Class 1 ("Edit"); a sequence track (class 2) derives from it and adds child
// tracks, among them the layer tracks of a multi-layer cue: on a track of
// usage Group every edit of an element is first mirrored into the layer
// tracks (PropagateIntoLayerTracks, which a sequence track provides).
//
// Ownership: the track holds its elements by boost::shared_ptr and is their
// owner (each names it as its track); an element leaves through
// DetachElement or the clearing operations.
//
// Threads: the interface thread, with the rest of the project model; no lock.
// The clip vector's being-rebuilt flag is set while the clips are rebuilt.
#pragma once

#include "SElementBase.h"
#include "SSeqTrackBase.h"
#include "SSoundClip.h"

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class SSeqElementVantrel;

class SSeqTrackEdit : public SSeqTrackBase {
public:
    static constexpr uint32_t kNoIndex = 0xFFFFFFFFu;
    // The time between the last element and the position after it.
    static constexpr double kNoNextElement = 10000000.0;

    SSeqTrackEdit();
    explicit SSeqTrackEdit(uint32_t usage);
    // Copies of the other's elements (each marked 0x40 and 2), its usage
    // (top 8 bits cleared), allow-edits and solo; no clips.
    SSeqTrackEdit(const SSeqTrackEdit& other);
    SSeqTrackEdit& operator=(const SSeqTrackEdit&) = delete;
    ~SSeqTrackEdit() override;

    void SetMessageID(SMessageId* id) override;
    void HandleChange() override;
    bool SetLocked(bool locked) override;
    bool IsSolo() const override { return m_bSolo; }
    bool SetSolo(bool solo) override;
    void GetElements(SElementVector& out, uint32_t typeMask, int32_t criteria, const SRangeTime& range) override;
    void GetElements(SElementVector& out, uint32_t typeMask, int32_t criteria) override;
    void CopyInternally(const SSeqTrackBase* source) override;
    STime GetLength() override { return GetEnd(); }
    bool IsEmpty() override { return m_Elements.empty(); }
    bool IsCriteria(int32_t criteria) override;
    boost::shared_ptr<SSeqTrackBase> MakeCopy() override;
    void LogObject() override;
    bool Serialize(bool read, REVOBase* xml, xercesc::DOMNode* node, SSoundFileTable* files, int32_t version,
                   bool keepDefaultNode = false) override;
    void SetParentProject(SProjectData* project) override;

    // Inserts the source's elements (all but mood markers; those in range
    // when one is given) at t, moving this track's material there to the end
    // of the inserted material. With move the source loses them.
    virtual void Insert(SSeqTrackEdit* source, const STime& t, const SRangeTime* range, bool move, bool ignored);
    // Adds the element at start (time 0 for a start before it), pushing
    // later elements that it overlaps.
    void AddElement(const SElementPtr& element, const STime& start);
    // Takes ownership of a heap element.
    void AddElement(SElementBase* element, const STime& start);
    // Adds the elements at their starts as AddElement does, one after the
    // other, in the order given, with the same result; but an element that
    // goes after all others without overlapping them, on a track that holds
    // no overlap, pushes nothing and is not followed by a pass over the whole
    // track (an arrangement fitted to hours brings thousands of elements).
    // On a track that mirrors nothing into layer tracks, elements whose
    // change event would only pass the change on (no change waiting, no
    // tasks of their own) join without one: the track hears one change for
    // all of them, over their range.
    void AddElements(const std::vector<std::pair<SElementPtr, STime>>& elements);
    virtual void ClearElements(const SRangeTime& range);
    virtual void ClearElements();
    virtual bool DetachElement(const SElementPtr& element);
    // The track's self-test: empties the track, builds and queries elements
    // made by the factory (type 1), and returns the text of every failed
    // check (empty when all hold). The track is empty afterwards.
    virtual std::vector<SString> DoTest();
    // Moves this track's elements of the vector by delta together, keeping
    // their distances; a slide to the left stops when the earliest of them
    // reaches time 0. False when none of them moved.
    virtual bool SlideElementGroup(const SElementVector& elements, const STime& delta);

    // Layer tracks: a sequence track that plays one layer of a cue answers
    // true, and a track with layer tracks mirrors an element's edits into
    // them. Neither does anything here.
    virtual bool IsLayerTrack() const { return false; }
    virtual void PropagateIntoLayerTracks(SElementBase& /*element*/, uint32_t /*flags*/, bool /*b*/) {}

    // Copying.
    // A new track holding this track's elements (those in range when given).
    std::unique_ptr<SSeqTrackEdit> Copy(const SRangeTime* range, bool move);
    void Append(SSeqTrackEdit* source);
    // Copies back to back after the last element.
    void CopyElements(const SElementVector& elements);
    void AppendElement(const SElementPtr& element);
    // The factory's element of the type, added at start; empty when none.
    SElementPtr CreateElement(uint32_t type, const STime& start);
    // One element for the sound file over the range, added at its start: a
    // block element of the whole file for a hit file or a cue preview, a
    // vantrel element of the range's length for a file with blocking data, a
    // file element of that length otherwise. Its change event runs at once.
    // Owned by the track; null for a null file or when none could be made.
    SElementBase* InsertSoundFile(SSoundFile* file, const SRangeTime& range);

    // Lookups.
    uint32_t GetNumElements() const { return static_cast<uint32_t>(m_Elements.size()); }
    const SElementVector& GetElements() const { return m_Elements; }
    SElementVector::const_iterator begin() const { return m_Elements.begin(); }
    SElementVector::const_iterator end() const { return m_Elements.end(); }
    SElementVector::const_reverse_iterator rbegin() const { return m_Elements.rbegin(); }
    SElementVector::const_reverse_iterator rend() const { return m_Elements.rend(); }
    SElementPtr GetElement(uint32_t index) const;
    uint32_t GetElementIndex(const SElementPtr& element) const { return GetElementIndex(element.get()); }
    uint32_t GetElementIndex(const SElementBase* element) const;
    SElementPtr GetElementAtTime(const STime& t) const;
    SElementPtr GetNextElement(const SElementBase* element) const;
    SElementPtr GetPrevElement(const SElementBase* element) const;
    SElementPtr GetNextElement(const SElementPtr& element) const { return GetNextElement(element.get()); }
    SElementPtr GetPrevElement(const SElementPtr& element) const { return GetPrevElement(element.get()); }
    // The end of the last element; 0 when empty.
    STime GetEnd() const;
    STime GetTimeBetweenElements(uint32_t a, uint32_t b) const;
    STime GetElementPreSpacing(uint32_t i) const { return GetTimeBetweenElements(i - 1, i); }
    STime GetElementPostSpacing(uint32_t i) const { return GetTimeBetweenElements(i, i + 1); }
    void GetElementSpacing(uint32_t i, STime& pre, STime& post) const;
    uint32_t GetSegmentStartIndex(uint32_t i) const;
    uint32_t GetSegmentEndIndex(uint32_t i) const;
    // The first and last elements that overlap [start, end).
    bool GetElementIndexes(const SRangeTime& range, uint32_t& first, uint32_t& last) const;
    bool GetElementRange(SRangeTime& range, uint32_t a, uint32_t b) const;
    // Widens the range to whole segments.
    bool GetSegmentQuantizeRange(SRangeTime& range) const;
    SElementPtr GetFirstSelectedElement();
    SElementPtr GetLastSelectedElement();
    // An element covering t (both ends included) of that name (ignoring case).
    bool ElementExists(const STime& t, const SString& name) const;

    // Editing.
    STime CompactElements(const SRangeTime& range);
    bool DeleteAndSlideElements(const SRangeTime& range);
    void TrimRange(const SRangeTime& kept);
    bool RazorElements(const STime& t);
    // Moves one element by delta; a slide to the left stops at time 0.
    bool SlideElement(const SElementPtr& element, const STime& delta);
    STime SlideElements(const SRangeTime& range, STime delta);
    STime SlideElements(const STime& from, const STime& delta);
    STime SlideElementsToStart();
    bool ElementExtendLeft(const SElementPtr& element, const STime& delta);
    bool ElementExtendRight(const SElementPtr& element, const STime& delta);
    void SetElementLength(const SElementPtr& element, const STime& length);
    // Shows another version of a vantrel element of this track: false for a
    // null element, one of another track, or the version already shown.
    bool ChooseElementVersion(SSeqElementVantrel* element, int32_t version);
    // The first version that begins with the block; false as above, or when
    // the shown version begins with it already.
    bool ChooseElementVersionUsingBlockNum(SSeqElementVantrel* element, int32_t blockNumber);
    void FixElementOverlap(uint32_t index);

    bool AllowEdits() const { return m_bAllowEdits; }
    void SetAllowEdits(bool allow) { m_bAllowEdits = allow; }
    const SRangeTime& GetTargetRange() const { return m_TargetRange; }
    void SetTargetRange(const SRangeTime& range);

    // The clips of the enabled elements whose sound file is open, in element
    // order and track time, each with its part of its element's envelope.
    void BuildSoundClipVector();
    SSoundClipVector& GetSoundClipVector() { return m_SoundClips; }
    const SSoundClipVector& GetSoundClipVector() const { return m_SoundClips; }

protected:
    // What a track of a kind does to an element it is given, before the
    // element takes its place (nothing here).
    virtual void AdoptElement(SElementBase& /*element*/) {}
    SElementVector::iterator GetElementIterator(const SElementBase* element);
    // On a track of usage Group: the element mirrors the coming edit into
    // the layer tracks.
    void PropagateLayeredTracks(SElementBase& element);
    // After an edit that the element refused: the layer tracks take the
    // element's copies again, which the propagation before it removed.
    void RestoreLayeredTracks(SElementBase& element);

private:
    // AddElement without the push of later elements, which the caller does.
    void PlaceElement(const SElementPtr& element, const STime& start);
    // Elements placed for a batch: those whose change event would only pass
    // the change on to the track are placed without one and their range is
    // gathered; Finish gives the track the one change they make.
    class QuietPlacement {
    public:
        explicit QuietPlacement(SSeqTrackEdit& track) : m_Track(track) {}
        void Place(const SElementPtr& element, const STime& start);
        void Finish();

    private:
        SSeqTrackEdit& m_Track;
        std::optional<SRangeTime> m_Range;
    };
    // The element's change event on this track would do nothing but pass the
    // change on to it.
    bool OnlyPassesChangesOn(const SElementBase& element) const;
    // An element starts before the end of the one before it.
    bool HoldsOverlap() const;
    // Takes the elements out of the track as DetachElement does, the list
    // thinned once.
    void DetachElements(const SElementVector& elements);
    // Appends a copy of each of the source's elements.
    void AppendCopiesOf(const SSeqTrackEdit& source, bool markPlaceHolder);
    // Back into start order after elements moved.
    void SortByStart();
    // Moves an element keeping its length (never before time 0).
    static void MoveElement(SElementBase& element, const STime& start);
    // The delta limited so that a start of earliestStart does not pass time 0.
    static STime LimitSlideToStart(const STime& earliestStart, const STime& delta);

    SElementVector m_Elements;
    SSoundClipVector m_SoundClips;
    bool m_bAllowEdits = true;
    bool m_bSolo = false;
    SRangeTime m_TargetRange;
    // Set while the track reads its elements: an element then goes after
    // those that start at the same time, so that a read keeps their order.
    bool m_bAddAfterEqualStarts = false;
};
