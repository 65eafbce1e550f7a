// SVantrelArrangement: the fitted arrangement of a library cue on the
// timeline, the part of the vantrel element (SSeqElementVantrel) that knows
// about versions, slots and sections.
//
// It asks the re-arrangement engine for every version of the cue that fits
// the element's duration (KiruVersions), keeps a copy of one of them as the
// current arrangement (a KIRU_New slot array: one slot per block), and, with
// timing control on, lets the user edit that arrangement slot by slot: focus
// a slot, move the start of a section, ask for another section in a slot,
// mark slot boundaries as section starts and protect the tail with a section
// lock. Every edit makes the arrangement the custom variation, which is kept
// aside while a generated version is shown and stored in the project file.
//
// The element side (its duration, flags, name, sound file and change
// reporting) is reached through the protected hooks that the element
// implements; the element derives from this class and from its element base.
//
// Element flags read here: 0x10 beginning, 0x20 ending, 0x40 loopable.
// Change flags raised: 8 values, 16 selection (focus), 32 name and lock.
//
// Ownership: the current arrangement and the custom variation are owned here
// and may be one object (held by shared pointers, so it is deleted once). A
// generated version is never shown directly: the arrangement is a deep copy.
// The cue blocking belongs to the element's sound file.
//
// Threads: the interface thread, with the rest of the project model.
#pragma once

#include "KIRU_New.h"
#include "KiruVersions.h"
#include "SBlockInfo.h"
#include "SElementBase.h"
#include "SString.h"
#include "STime.h"
#include "SVersionsSearch.h"

#include <xercesc/dom/DOMNode.hpp>

#include <cstdint>
#include <memory>
#include <vector>

class REVOBase;
class SCueBlockingInfo;

class SVantrelArrangement {
public:
    // Element flags.
    enum : uint32_t { kFlagBeginning = 0x10, kFlagEnding = 0x20, kFlagLoopable = 0x40 };
    // Modifier bits of clicks and drags.
    enum : uint32_t { kModifierAnyBeat = 2, kModifierLock = 8 };
    // Beat modes of NewSectionForSlot: 2 snaps to any beat, 3 to marked beats.
    enum : int32_t { kBeatModeAny = 2, kBeatModeMarked = 3 };

    // The shortest duration of a vantrel element.
    static constexpr double kMinDuration = 1.6;
    // The first project file version whose cues keep their beginning flag.
    static constexpr int32_t kFlagsKeptVersion = 101;
    // The name shown when no version fits the duration.
    static const char16_t* const kNoVariationsName;

    using SectionList = std::vector<const SBlockInfo*>;

    SVantrelArrangement();
    // Deep copies of the current arrangement and of the custom variation (one
    // copy when they are one object), the version index and the editing
    // state; no versions: the copy generates its own.
    SVantrelArrangement(const SVantrelArrangement& other);
    SVantrelArrangement& operator=(const SVantrelArrangement&) = delete;
    virtual ~SVantrelArrangement();

    // Versions --------------------------------------------------------------

    // Asks the engine for the versions that fit the duration (a second, wider
    // attempt when the first finds none); sets the no-versions state when
    // both find nothing. 0 without a sound file or in the no-versions state.
    // A search made ahead for the same cue and windows is taken instead
    // (SVersionsSearch, SPreparedVersions).
    int32_t GenerateVersions();
    // The windows GenerateVersions searches for a duration, in order, with the
    // element's flags as they are (ending, loopable).
    std::vector<SVersionsSearch::Window> VersionWindows(const STime& duration) const;
    // The cue whose blocks are arranged; null without one.
    const SCueBlockingInfo* GetArrangementBlocking() const { return ArrangementBlocking(); }
    bool IsLoopMode() const { return ArrangementIsFlagSet(kFlagLoopable); }
    // The number of versions; with an arrangement and no versions, the
    // versions are reset so that the next change task generates them again.
    int32_t GetNumOfVersions();
    SString GetNthVersionName(int32_t n) const;
    SString GetNthVersionLengthString(int32_t n) const;
    // The length of the last slot of version n; 0 out of range.
    STime GetNthVersionEndLength(int32_t n) const;
    void SetVersionIndex(int32_t index) { m_VersionIndex = index; }
    int32_t GetVersionIndex() const { return m_VersionIndex; }
    bool IsVersionStartingBlockNum(int32_t block) const;
    // Shows version n at the next change task (the custom variation when n is
    // the number of versions); false when n is shown already.
    bool ChooseVersion(int32_t n);
    // The first version that starts with the block; false when none.
    bool ChooseVersionUsingBlockNum(int32_t block);
    // With a sound file: empties the versions and leaves the no-versions state.
    void NeedToReGenerateVersions();
    KiruVersions& KiruVersionList() { return m_Versions; }
    bool IsNoVersions() const { return m_bNoVersions; }

    // Custom variation and timing control -----------------------------------

    void MakeCustomVariation(bool on);
    bool IsCustomVariation() const { return m_bCustomVariation; }
    bool HasCustomVariation() const { return m_pCustomVariation != nullptr; }
    // The custom variation's name followed by " *"; false (out unchanged)
    // when none is stored.
    bool GetCustomVariationInfo(SString& out);
    void SetTimingControlEnabled(bool on);
    bool IsTimingControlEnabled() const { return m_bTimingControl; }
    bool IsTimingControlAllowed() const { return !ArrangementIsPlaceHolder(); }

    // The arrangement ----------------------------------------------------------

    bool HasKiru() const { return m_pKiru != nullptr; }
    // The current arrangement, or null.
    KIRU_New* GetKiru() const { return m_pKiru.get(); }
    KIRU_New* GetCustomVariation() const { return m_pCustomVariation.get(); }
    // Releases the current arrangement (and a custom variation that is it).
    void KillKiru();
    void CreateKiruFromKiruID(const SKiruID& id);

    // Slots and focus ----------------------------------------------------------

    // Slot i, or an empty slot (block -1) without it.
    const SKiruSlot& GetSlotRef(int32_t index) const;
    // The slot that covers t + 0.01 s.
    const SKiruSlot& GetSlotRefAtTime(const STime& t) const;
    // The slot whose index is the particle's parameter.
    const SKiruSlot& GetSlotRefForParticle(const SParticle& particle) const;
    // The index of the slot that covers t + 0.01 s (-1 for none); 0 without
    // an arrangement.
    int32_t GetSlotNumAtTime(const STime& t) const;
    const SBlockInfo* GetBlockInfoForSlot(int32_t index) const;
    int32_t GetBlockNumForSlot(int32_t index) const;
    bool IsSlotInUse(int32_t index) const { return m_pKiru && m_pKiru->IsSlotInUse(index); }
    int32_t GetFocusedSlot() const { return m_FocusSlot; }
    STime GetFocusedSlotTime() const;
    void SetFocusedSlot(int32_t index);
    // The cue's sections (the same list for every slot); empty without an
    // arrangement.
    SectionList SectionsForSlot(int32_t index) const;

    // Section lock -----------------------------------------------------------

    // slot -1: the focus slot.
    void SetSectionLock(bool on, int32_t slot);
    bool IsSectionLockOn() const { return m_bSectionLock; }
    int32_t GetLockSlot() const { return m_LockSlot; }
    bool IsSlotLocked(int32_t index) const { return m_bSectionLock && index >= m_LockSlot; }
    STime GetSectionLockTime() const;
    bool GetSectionLockInfo(SString& out);

    // Particles ---------------------------------------------------------------

    SString GetParticleLabel(const SParticle& particle) const;
    bool IsParticleSelected(const SParticle& particle) const;
    bool IsParticleActive(const SParticle& particle) const;
    bool IsParticleLocked(const SParticle& particle) const;

    // Sections ----------------------------------------------------------------

    // The sections the focus slot may take and the index of its own section.
    SectionList GetSectionChoices(int32_t& index);
    // Rebuilds the focus slot with the last section of that name.
    bool SetSectionRequest(const SString& name);
    int32_t RecommendBlockForSlot(int32_t index);
    SString GetNextTCSegment(int32_t slot, const STime& t) const;
    // Rebuilds the arrangement around slot: the part before it, the slot
    // from the block on (block -1: the block now in it) and a locked tail.
    void NewSectionForSlot(int32_t slot, const STime& t, int32_t block, int32_t lockSlot, int32_t previousBlock,
                           bool autoAdjust, bool adjustAllowed, int32_t beatMode);
    void NewSectionForSlotDefault(int32_t slot, const STime& t, int32_t block, int32_t lockSlot, int32_t beatMode)
    {
        NewSectionForSlot(slot, t, block, lockSlot, 0, false, true, beatMode);
    }
    void NewSectionForSlotAutoAdjust(int32_t slot, const STime& t, int32_t block, int32_t lockSlot, int32_t beatMode);

protected:
    // The element's hooks.
    // The cue's blocking of the element's sound file; null without one.
    virtual SCueBlockingInfo* ArrangementBlocking() const = 0;
    virtual bool ArrangementHasSoundFile() const = 0;
    virtual bool ArrangementIsPlaceHolder() const = 0;
    virtual STime ArrangementDuration() const = 0;
    // The element's length on its track.
    virtual STime ArrangementLength() const = 0;
    // The element base's own duration and flag setters (no regeneration).
    virtual bool ArrangementSetBaseDuration(const STime& duration) = 0;
    virtual bool ArrangementIsFlagSet(uint32_t mask) const = 0;
    virtual bool ArrangementSetBaseFlag(uint32_t mask, bool on) = 0;
    virtual void ArrangementSetName(const SString& name) = 0;
    // Raises the change flags (deferred), caches the element's range in its
    // track and marks its particles stale.
    virtual void SetChangeFlags(uint32_t flags) = 0;
    virtual void ArrangementParticlesStale() = 0;

    // The copy constructor's work, for an element made before it is copied
    // into.
    void CopyArrangementFrom(const SVantrelArrangement& other);

    // What the element's overrides do.
    // Flag change with the ending/loopable exclusion; discards versions and
    // arrangement when a flag changed.
    bool SetArrangementFlag(uint32_t mask, bool on);
    // Duration change (at least 1.6 s); discards the versions and rebuilds a
    // custom variation or releases the arrangement.
    bool SetArrangementDuration(const STime& duration);
    // The element's change task: versions, the shown arrangement, the
    // duration. Changes are suspended while it runs.
    void PerformArrangementChangedTasks();
    // Appends the element's particles (edges, marks, slots, sections, beats).
    void AppendArrangementParticles(std::vector<SParticle>& out) const;
    bool ClickArrangementParticle(const SParticle& particle, uint32_t modifiers);
    bool SlideArrangementParticle(const SParticle& particle, const STime& t, uint32_t modifiers);
    int32_t GetArrangementClipCount() const { return m_pKiru ? m_pKiru->GetSlotsUsed() : 0; }
    // Fills clip n's source range and element-relative start; the slot's
    // length (0, clip untouched, without the slot).
    STime GetArrangementClipTimings(int32_t n, SSoundClip& clip) const;
    // The fadeable length of the arrangement (0 without one).
    STime GetArrangementFadeableLength() const;
    // Writes "VersionIndex" (and, for a custom variation, "KiruSlotArray" and
    // "FocusSlot") into the element node, or reads them and instantiates
    // the element's arrangement. The element node is xml's default node.
    // Files older than version 101 did not keep the beginning flag: their
    // cues are read as beginning; newer files keep the flag as written.
    bool SerializeArrangement(bool read, REVOBase* xml, xercesc::DOMNode* elementNode,
                              int32_t version = kFlagsKeptVersion);

private:
    // Releases the current arrangement; a custom variation that is it goes
    // with it and the custom-variation flag clears.
    void ReleaseKiru();
    // Resets the versions as NeedToReGenerateVersions when an arrangement
    // exists and none are held.
    void ResetVersionsIfStale();
    // A generated version without ending and loop is cut at the duration.
    bool IsCutAtDuration() const;
    bool HasBeatData() const;
    const SBlockInfo* SlotBlock(int32_t index) const;
    SString SlotBlockName(int32_t index) const;
    STime SlotStart(int32_t index) const;
    // The beat handles of slot index.
    void AppendBeatParticles(int32_t index, std::vector<SParticle>& out) const;
    // The beat nearest to t in the slot that covers it (beat data only).
    STime SnapToBeat(const STime& t, int32_t beatMode) const;
    // Slots read from a file: at least one, each a block of the cue played
    // from a finite, ordered range of its audio.
    static bool IsPlayableArrangement(const KIRU_New& slots);
    // The fitting step of a dragged section.
    void FitSectionToLength(int32_t previousBlock);

    std::shared_ptr<KIRU_New> m_pKiru;
    std::shared_ptr<KIRU_New> m_pCustomVariation;
    KiruVersions m_Versions;
    int32_t m_VersionIndex = 0;
    int32_t m_LockSlot = 0;
    int32_t m_FocusSlot = 0;
    bool m_bTimingControl = false;
    bool m_bCustomVariation = false;
    bool m_bSectionLock = false;
    bool m_bNoVersions = false;
};
