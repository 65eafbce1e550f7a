// SCommandController: the per-document object through which the user's
// editing commands reach the project. It inserts library cues, the user's
// sound files and whole tracks (dropped, pasted or auditioned), edits
// elements and the selection, and moves the playhead.
//
// Insertions read a negative time as the playhead and a length of 0 as the
// recommended length. A target track is tested before it is used (locked
// tracks, elements at the drop time, placeholders that the new element
// replaces, layer tracks that only take their own layer's file); without a
// usable target a track is searched for among the selection and, failing
// that, created under the master track. Every operation reports a refusal as
// false and shows nothing; steps already taken stay when a later one fails
// (a caller that wraps the command in an undo step puts the project back).
//
// The class knows nothing of undo: SCommandUndo runs its commands as named
// steps of a document's undo manager. The main program derives its own
// controller and overrides the virtual operations.
//
// The playhead and the transport are the sound controller's, reached through
// the project controller; without one the playhead stands at 0 and cannot
// move.
//
// Ownership: neither the project nor the project controller is owned.
// Threads: the interface thread, like the rest of the project model.
#pragma once

#include "SElementBase.h"
#include "SSeqTrack.h"
#include "SSoundFileFlags.h"
#include "SString.h"
#include "STime.h"

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <vector>

class SCueInfo;
class SLayerMix;
class SMessageDialogBase;
class SMixParam;
class SProjectController;
class SProjectData;
class SRangeTime;
class SSeqElementVantrel;
class SSoundController;
class SSoundFile;
class SStretchSettings;

class SCommandController {
public:
    // The project that the commands edit; the project controller is set
    // afterwards by the one that creates this object.
    explicit SCommandController(SProjectData* project);
    SCommandController(const SCommandController&) = default;
    SCommandController& operator=(const SCommandController&) = default;
    virtual ~SCommandController();

    // ---- Insertion (true on success)

    // Opens the cue through the sound-file manager (the project's usage
    // flags added to flags) and inserts its sound file.
    virtual bool InsertCue(SCueInfo& cue, const SStretchSettings& stretch, bool playheadToStart, SSeqTrack* track,
                           const STime& time, const STime& length, bool forceNewTrack, SSeqTrack* hintTrack,
                           SSoundFileFlags flags);
    // On return *ioTrack is the track that received the element (or null).
    // The element is selected alone; the playhead moves to its start
    // (playheadToStart) or its end.
    virtual bool InsertSoundFile(SSoundFile& file, bool playheadToStart, SSeqTrack** ioTrack, const STime& time,
                                 const STime& length, bool forceNewTrack, SSeqTrack* hintTrack);
    // Each file as InsertSoundFile with a fresh copy of track; true when any
    // went in.
    virtual bool InsertSoundFiles(std::vector<SSoundFile*>& files, bool playheadToStart, SSeqTrack* track,
                                  const STime& time, const STime& length, bool forceNewTrack, SSeqTrack* hintTrack);
    // The source's elements onto the target (or a track searched for or
    // created); move takes them out of the source. insertFlag is passed on.
    // The files the inserted material plays take this project's usage, as
    // an inserted cue's file does (a track dragged from the music search
    // keeps its files when the search opens its next cue).
    virtual bool InsertTrack(SSeqTrack* source, SSeqTrack* target, bool move, const STime& time,
                             bool fitFirstFileElement, bool forceNewTrack, SSeqTrack* hintTrack, bool insertFlag);
    // The source's selected elements, copied or (cut) moved, onto the target.
    virtual bool InsertAndCutTrackElemIntoTrack(SSeqTrack* source, SSeqTrack* target, SSeqTrack* hintTrack,
                                                const STime& time, bool cut);
    // Fills the project with one cue at 0.0 on a new track after removing
    // every group and audio track under the master track.
    virtual bool CleanInsertCue(SCueInfo* cue, const SStretchSettings& stretch, const STime& length,
                                bool playheadToStart, const SSoundFileFlags& flags);
    // Detaches every direct child of the master track of usage Group or Audio.
    virtual void DeleteAllAudioTracks();

    // ---- Element edits: each false when it cannot act or changed nothing
    // The element's start or end moves by the signed delta (0 is refused);
    // the track fixes overlaps and carries the change into its layer tracks.
    // No edit moves an element before time 0.
    virtual bool ElementExtendLeft(const SElementPtr& element, const STime& delta);
    virtual bool ElementExtendRight(const SElementPtr& element, const STime& delta);
    // The track's selected audio elements, together; false for a delta of 0
    // (within the time tolerance) and for a track that is no sequence track.
    virtual bool SlideElements(SSeqTrackBase* track, const STime& delta);
    // The selected audio elements of every track that holds some, as one: a
    // slide to the left stops when the earliest of them reaches time 0. True
    // when one track slid.
    virtual bool SlideSelectedElements(const STime& delta);
    // Stops playback, then moves the element's end: the track's answer. A
    // null element, a length not above 0 and a cue preview are refused
    // before playback is touched.
    virtual bool SetElementLength(const SElementPtr& element, const STime& length);

    // ---- Recommended lengths
    // The (time) overload at the playhead.
    virtual STime GetRecommendedElementLength();
    // The (time, length) overload with the user's default element length.
    virtual STime GetRecommendedElementLength(const STime& t);
    // The length unchanged; a derived controller fits it to the project.
    virtual STime GetRecommendedElementLength(const STime& t, const STime& length);

    // ---- Mixes of a multi-layer cue
    // One point at 0 with the mix replaces the element's mix changes; with
    // warn the user is told (the reporter keeps the don't-show-again
    // choice). False off a group track and when the element plays that mix
    // alone already.
    virtual bool SetEntireElementMix(const SElementBase& element, uint32_t mixNumber, bool warn);
    virtual bool SetMixLayer(const SMixParam& mixPoint, uint32_t mixNumber);
    // Custom levels come with no preset (mix number 0xFFFFFFFF): the point
    // keeps the number of the mix they were made from.
    virtual bool SetMixLayer(const SMixParam& mixPoint, uint32_t mixNumber, const SLayerMix& layerMix, bool custom);
    // ---- Beginning (0x10), ending (0x20) and loopable (0x40): each sets its
    // flag, then keeps a loopable element beginning and not ending; false
    // when the flag already had that state.
    virtual bool SetBeginningOnElement(SElementBase* element, bool on);
    virtual bool SetEndingOnElement(SElementBase* element, bool on);
    virtual bool SetLoopableOnElement(SElementBase* element, bool on);
    // ---- Versions and sections of a vantrel element
    // Through the element's track; false without one and for the version
    // shown already.
    virtual bool SetVariationOnElement(SSeqElementVantrel& element, int32_t index);
    virtual bool SetVariationOnElementUsingBlockNumber(SSeqElementVantrel& element, int32_t blockNumber);
    virtual void SetCustomizedOnElement(SSeqElementVantrel& element, bool on);
    // At the element's focused slot.
    virtual void SetSectionLockOnElement(SSeqElementVantrel& element, bool on);
    virtual void SetSectionOnElement(SSeqElementVantrel& element, const SString& sectionName);

    // ---- Auditioning (the project's preview track)
    // The cue over [playhead, playhead + length) on a new preview track; the
    // selection stays. The last flag is not used.
    bool InsertCueForPreview(SCueInfo* cue, const SStretchSettings& stretch, const STime& length, bool,
                             const SSoundFileFlags& flags);
    bool InsertTrackForPreview(SSeqTrack* source);
    void DeletePreviewTrack();
    // Tracks that come and go without an undo step (the preview track here;
    // the program adds its own): the bit of the track's kind, 0 for every
    // other track. An undo step leaves such tracks as they stand unless its
    // own command changed them.
    static constexpr uint32_t kStepLessPreview = 1;
    virtual uint32_t GetStepLessKind(const SSeqTrackBase& track) const;
    // Detached from its parent track; false when it has none.
    bool DeleteTrack(const boost::shared_ptr<SSeqTrackBase>& track);

    // Whether the project uses the file (a group track bound to it or an
    // audio element playing it): then *used is 1 and the result false;
    // otherwise *used is 0 and the result true.
    bool OnIsSoundFileUsed(SSoundFile* file, uint32_t* used);

    // ---- Moving an element, the selection and the transport
    void MoveElement(const SElementPtr& element, const STime& newStart);
    SElementBase* GetFirstSelectedElement();
    SSeqTrackBase* GetFirstSelectedGroupOrAudioTrack();
    SSeqTrackBase* GetFirstSelectedMainAudioTrack();
    SSeqTrackBase* GetFirstSelectedMainGroupOrAudioTrack();
    uint32_t GetNumSelectedGroupOrAudioTracks();
    uint32_t GetNumSelectedMainAudioTracks();
    uint32_t GetNumSelectedMainGroupOrAudioTracks();
    void SelectAllElements(bool selected);
    void SelectAllElements(boost::shared_ptr<SSeqTrackBase>& track, bool selected);
    bool SelectElementsToEnd(SSeqTrackBase* track, bool ignored);

    // Stops playback around the move and starts it again; false (nothing
    // moves) while playing unless allowWhilePlaying, and without a sound
    // controller. A time before the project's left edge lands on the edge.
    bool PlayheadLocateAbsolute(const STime& t, bool allowWhilePlaying, bool bringIntoView);
    bool PlayheadLocateRelative(const STime& delta, bool allowWhilePlaying, bool bringIntoView);
    bool PlayheadLocatePercentage(float fraction);
    void GotoStart();
    void GotoEnd();
    void PlayFromStart();
    bool IsPlaying();
    void StartPlaying(bool toRangeEnd);
    void StopPlaying();
    void TogglePlaying();
    void SetPlayRange(const SRangeTime& range);
    bool SetSoundTrackVolume(float volume);

    void SetProjectController(SProjectController* controller) { m_pProjectController = controller; }
    SProjectController* GetProjectController() const { return m_pProjectController; }
    SProjectData* GetProjectData() const { return m_pProject; }
    // The project controller's sound controller; null without one.
    SSoundController* GetSoundController() const;
    // Where the few messages of the commands go (the interface's message
    // box); none by default, and then nothing is shown. Not owned.
    void SetMessageReporter(SMessageDialogBase* reporter) { m_pMessageReporter = reporter; }

protected:
    // Scrolls the view so that the time is visible; nothing here.
    virtual void BringPtIntoView(const STime& /*t*/) const {}

    // The track to insert into, tested: null when it cannot take the new
    // element. range, flags and replaced are in/out: a placeholder that the
    // element replaces gives its range and flag value, sets replaced and is
    // detached from its track.
    SSeqTrack* CheckTrackForInsert(SSeqTrack* track, bool multiLayer, SSoundFile* file, bool allowPlaceholder,
                                   const STime& time, SRangeTime& range, uint32_t& flags, bool& replaced);
    SSeqTrack* CheckTrackForInsert(SSeqTrack* track, SSoundFile& file, bool allowPlaceholder, const STime& time,
                                   SRangeTime& range, uint32_t& flags, bool& replaced);
    SSeqTrack* CheckTrackForInsert(SSeqTrack* track, SSeqTrack* source, bool allowPlaceholder, const STime& time,
                                   SRangeTime& range, uint32_t& flags, bool& replaced);
    // A track for a new element found through the selection (a selected
    // placeholder first); null when none suits.
    SSeqTrack* LocateTrackForInsert(bool multiLayer, SSoundFile* file, const STime& time, SRangeTime& range,
                                    uint32_t& flags, bool& replaced);
    SSeqTrack* LocateTrackForInsert(SSoundFile& file, const STime& time, SRangeTime& range, uint32_t& flags,
                                    bool& replaced);
    SSeqTrack* LocateTrackForInsert(SSeqTrack* source, const STime& time, SRangeTime& range, uint32_t& flags,
                                    bool& replaced);

    // A new sequence track of the usage under parent at index (appended past
    // the end and for SSeqTrack::kAppend); null when the parent refuses it.
    SSeqTrack* CreateTrack(SSeqTrack* parent, uint32_t usage, uint32_t index);
    SSeqTrack* CreateAudioTrack(uint32_t index);
    // track itself when it is bound to the file; otherwise a new group track
    // for the file with its layer tracks, at the hint's position under the
    // master track (appended without a hint); null when refused.
    SSeqTrack* CreateMultiLayerTrackForSoundFile(SSoundFile* file, SSeqTrack* track, SSeqTrack* hintTrack);
    SSeqTrack* GetTheMasterTrack() const;
    // "Hit Track", else "Hit Track 1", "Hit Track 2" ... the first name that
    // no group, audio or mix track bears (ignoring case); "Hit Track 1000"
    // untested when all up to 999 are taken.
    SString GetNextHitTrackName() const;
    // A new track holding the source's selected audio elements (copies, or
    // with cut the elements themselves) from time 0; empty when none.
    boost::shared_ptr<SSeqTrack> CopySelectedElementsFromTrack(SSeqTrack* source, bool cut);
    // Adds the track under the master track (or parent) at index.
    bool InsertTrack(const SSeqTrackBasePtr& track, uint32_t index);
    bool InsertTrack(SSeqTrack* parent, const SSeqTrackBasePtr& track, uint32_t index);

    // Selection: false for an empty list.
    bool SelectTracks(const SSeqTrackBaseVector& tracks, bool trackState, bool changeTracks, bool elementState,
                      bool includeElements);
    // Every group, audio and mix track and its elements.
    void SelectAll(bool selected);
    bool SelectElementsInVector(const SElementVector& elements, bool selected);
    STime GetPlayheadTime() const;

private:
    // The range of a new element of the file (see InsertSoundFile).
    SRangeTime NewElementRange(const SSoundFile& file, const STime& time, const STime& length);
    // The first free group track bound to the file: among the selected
    // tracks, then among all.
    SSeqTrack* FindGroupTrackForFile(const SSoundFile* file, const SRangeTime& range) const;
    // Position under the master track at the hint's place among its siblings.
    static uint32_t HintIndex(const SSeqTrack* hintTrack);
    // A file element longer or shorter than its file ends with a cut.
    static void MarkCutEnding(SElementBase& element);
    // The selected tracks of the usage, depth first.
    SSeqTrackBaseVector SelectedTracks(uint32_t usage) const;
    // Adds the project's usage to the registered files (a layer: its cue).
    void TakeUpSoundFiles(const std::vector<SSoundFile*>& files) const;

    SProjectController* m_pProjectController = nullptr;
    SProjectData* m_pProject = nullptr;
    SMessageDialogBase* m_pMessageReporter = nullptr;
};
