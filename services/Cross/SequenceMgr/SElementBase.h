// SElementBase: the base of everything that sits on a track of a project
// (vantrel, file and block elements, markers, old mood markers).
//
// An element is a time range on its track (seconds, SRangeTime) with a flag
// set whose bits its subclass defines, a set of particles (the handles that
// the timeline shows and snaps to, positions from the element's start), the
// sound file it plays, a name, fade-in and fade-out lengths, a linear volume
// (1.0 unity) and enabled, selected, auto-name and run-only states.
//
// Every setter that changes state records it as change flags (SChanges): the
// element caches its range in its track's changed range and queues a deferred
// change event, at which it passes its flags on to its track. The change
// flags of an element:
//   0 attached to a track, 1 detached (sent at once), 4 range or duration,
//   8 enabled, volume, flags or fades, 16 selection, 32 name,
//   0x40 no propagation into layer tracks.
//
// Ownership: tracks hold elements by boost::shared_ptr; an element keeps a
// plain pointer back to its track (SetTrack). The element holds one
// reference on its sound file.
//
// Values read from a project file are outside input: times and volumes that
// are not finite, negative or beyond kMaxTime are refused (the read fails);
// fades are clamped as the setters clamp them.
//
// Threads: the interface thread, with the rest of the project model.
#pragma once

#include "SBitFlags.h"
#include "SChanges.h"
#include "SEnvelope.h"
#include "SRangeTime.h"
#include "SSeqTrackBase.h"
#include "SSoundClip.h"
#include "SString.h"
#include "STime.h"

#include <boost/shared_ptr.hpp>
#include <xercesc/dom/DOMNode.hpp>

#include <cstdint>
#include <set>
#include <vector>

class REVOBase;
class SSeqTrackEdit;
class SSoundFile;

// A handle of an element: a position from the element's start, a type, and
// what the timeline may do with it.
class SParticle {
public:
    enum eParticleType : int32_t {
        kBlockStart = 1,
        kSectionStart = 2,
        kBeat = 3,
        kHitPoint = 4,
        kCrossfade = 5,
        kFadeIn = 6,
        kFadeOut = 7,
        kLeftEdge = 8,
        kRightEdge = 9,
        kBeginning = 10,
        kEnding = 11,
        kLoop = 12,
        kZeroMark = 13,
        kAllTypes = 0x7fffffff
    };
    // Flag bits.
    enum : uint32_t { kLeftClickable = 1, kRightClickable = 2, kDblClickable = 4, kUserMoveable = 8 };

    SParticle(eParticleType type, const STime& position, bool alignPoint, bool snapPoint)
        : m_Position(position), m_Type(type), m_bAlignPoint(alignPoint), m_bSnapPoint(snapPoint)
    {
    }

    // By position alone (tolerant).
    bool operator<(const SParticle& other) const { return m_Position < other.m_Position; }
    bool IsSame(const SParticle& other) const { return m_Position == other.m_Position && m_Type == other.m_Type; }

    const STime& GetPosition() const { return m_Position; }
    eParticleType GetType() const { return m_Type; }
    const STime& GetLength() const { return m_Length; }
    void SetLength(const STime& length) { m_Length = length; }
    uint32_t GetParam() const { return m_Param; }
    void SetParam(uint32_t param) { m_Param = param; }
    void SetFlag(uint32_t mask) { m_Flags.SetFlag(mask, true); }
    bool IsLeftClickable() const { return m_Flags.IsFlagSet(kLeftClickable); }
    bool IsRightClickable() const { return m_Flags.IsFlagSet(kRightClickable); }
    bool IsDblClickable() const { return m_Flags.IsFlagSet(kDblClickable); }
    bool IsUserMoveable() const { return m_Flags.IsFlagSet(kUserMoveable); }
    bool IsAlignPoint() const { return m_bAlignPoint; }
    bool IsSnapPoint() const { return m_bSnapPoint; }

private:
    STime m_Position;
    eParticleType m_Type;
    bool m_bAlignPoint;
    bool m_bSnapPoint;
    SBitFlags m_Flags;
    uint32_t m_Param = 0;
    STime m_Length;
};

using SParticleSet = std::multiset<SParticle>;

class SElementBase : public SRangeTime, public SChanges {
public:
    enum eElementType : uint32_t {
        kVantrelElement = 1,
        kFileElement = 2,
        kBlockElement = 4,
        kMarkerElement = 8,
        kMoodMarkerElement = 16,
        kAudioElements = 7, // the kinds that carry length, duration, flags and a file
        kAllButMoodMarkers = 15
    };
    enum eElementSearchCriteria : int32_t {
        kAnyElement = 0,
        kSelectedElement = 1,
        kNotSelectedElement = 2,
        kEnabledElement = 3,
        kNotEnabledElement = 4
    };
    // Change flags.
    enum : uint32_t {
        kChangeAttached = 0,
        kChangeDetached = 1,
        kChangePlaceHolder = 2, // marked by tracks that take over an element
        kChangeRange = 4,
        kChangeValues = 8,
        kChangeSelection = 16,
        kChangeName = 32,
        kChangeNoPropagation = 0x40
    };
    // Propagation flags of the layer tracks.
    enum : uint32_t { kPropagateEdit = 1, kPropagateValues = 2 };

    // The longest time an element may have in a file (about 115 days); the
    // tracks use 10,000,000 s as "no end".
    static constexpr double kMaxTime = 9999999.0;
    // One sample at 44,100 Hz: the shortest element.
    static constexpr double kMinLength = 1.0 / 44100.0;

    SElementBase();
    SElementBase(const SElementBase&) = delete;
    SElementBase& operator=(const SElementBase&) = delete;
    ~SElementBase() override;

    // The range, with change reporting.
    void SetStart(const STime& t) override;
    void SetEnd(const STime& t) override;
    // start <= t < end.
    virtual bool TimeInRange(const STime& t) const { return GetStart() <= t && t < GetEnd(); }
    const SRangeTime& GetRange() const { return *this; }

    virtual boost::shared_ptr<SElementBase> MakeCopy() = 0;
    virtual eElementType GetType() const = 0;
    virtual bool CanRazor(const STime& /*t*/) { return true; }
    virtual bool CanVantrelRazor() { return false; }
    virtual bool CanVantrelExtend() { return false; }
    virtual bool CanExtendLeft() { return true; }
    virtual bool CanExtendRight() { return true; }
    virtual bool CanJoin(const SElementBase* /*other*/) { return false; }
    virtual bool IsCompatibleToElement(const SElementBase* /*other*/) { return false; }
    virtual bool JoinElement(SElementBase* /*other*/) { return false; }
    // A new edit track holding the element's current version as separate
    // elements, owned by the caller; none by default.
    virtual SSeqTrackEdit* VantrelRazor() { return nullptr; }
    virtual bool SetFlag(uint32_t mask, bool on);
    virtual bool SetFlags(uint32_t value);
    virtual STime GetDuration() const { return m_Duration; }
    virtual bool SetDuration(const STime& duration);
    virtual bool UserMayControlQuickFades() { return false; }
    virtual STime CalcRightFadeLength() { return m_RightFade; }
    virtual STime SuggestedMaxFadeLength();
    virtual bool FixFadeLengthsIfInvalid();
    virtual SString GetName(bool withFile) const;
    virtual bool IsPlaceHolder() const { return m_pSoundFile == nullptr; }
    virtual bool IsCriteria(int32_t criterion) const;
    virtual uint32_t GetNumSoundClips() { return 0; }
    virtual void GetEnvelope(SEnvelope& envelope);
    virtual bool IsHitFile() const { return false; }
    // Writes an "Element" child of node, or reads node (an "Element").
    virtual bool Serialize(bool read, REVOBase* xml, xercesc::DOMNode* node, SSoundFileTable* files, int32_t version);
    virtual bool SlideParticle(const SParticle& /*particle*/, const STime& /*t*/, uint32_t /*modifiers*/)
    {
        return false;
    }
    virtual bool ClickParticle(const SParticle& /*particle*/, uint32_t /*modifiers*/) { return false; }
    virtual bool ExtendLeft(const STime& delta);
    virtual bool ExtendRight(const STime& delta);
    virtual void SetTrack(SSeqTrackEdit* track);
    virtual void GenerateParticles();
    virtual void PerformElementChangedTasks() {}
    // Whether the element's change event has work of its own besides passing
    // the change on to its track (tasks, a length to correct): a track that
    // takes in many elements lets those without it join quietly and hears
    // one change for all of them.
    virtual bool HasOwnChangeTasks() const { return true; }
    // Mirrors the element into one layer track of its (group) track. The
    // track's edits call it before they change the element, with makeCopies
    // false (the layer's copies in the element's range go); the element's
    // change event calls it after the change, with makeCopies true (copies
    // for the new state come in). Flag kPropagateValues alone: a change of
    // the mix, the copies stay.
    virtual void PropagateIntoLayer(uint32_t /*flags*/, SSeqTrackEdit* /*layerTrack*/, uint32_t /*layerNumber*/,
                                    bool /*makeCopies*/)
    {
    }
    // Fills the n-th clip (start element-relative) and returns its length.
    virtual STime GetSoundClipTimings(uint32_t /*n*/, SSoundClip& /*clip*/) { return STime(0.0); }
    virtual void Copy(const SElementBase& other);
    // Cuts the element at offset (from its start): this part ends there; the
    // right-hand part, when asked for, is returned. Null for offset 0.
    virtual boost::shared_ptr<SElementBase> Razor(const STime& offset, bool makeCopy);

    void HandleChange() override;
    void LogObject() const {}

    static SString ElementTypeToString(uint32_t type);
    static uint32_t StringToElementType(const SString& text);
    bool IsType(uint32_t mask) const { return (GetType() & mask) != 0; }
    SString GetTypeName() const { return ElementTypeToString(GetType()); }

    const SBitFlags& GetFlags() const { return m_Flags; }
    SSoundFile* GetSourceFile() const { return m_pSoundFile; }
    // Releases the old file's reference and takes one on the new (may be null).
    void SetSourceFile(SSoundFile* file);
    SSeqTrackEdit* GetTrack() const { return m_pTrack; }
    float GetBlockVolume() const { return m_Volume; }
    const STime& GetLeftFadeLength() const { return m_LeftFade; }
    const STime& GetRightFadeLength() const { return m_RightFade; }
    bool IsEnabled() const { return m_bEnabled; }
    bool IsSelected() const { return m_bSelected; }
    bool GetAutoNameFlag() const { return m_bAutoName; }
    void SetAutoNameFlag(bool on) { m_bAutoName = on; }
    bool GetRunOnly() const { return m_bRunOnly; }
    void SetRunOnly(bool on) { m_bRunOnly = on; }

    bool SetName(const SString& name);
    bool SetEnabled(bool enabled);
    // Refused on a locked track.
    bool SetSelected(bool selected);
    bool ToggleSelected() { return SetSelected(!m_bSelected); }
    // Refuses a volume that is negative or not finite.
    bool SetBlockVolume(float volume);
    // Clamped to 0..duration; the other fade shortens so both fit.
    bool SetLeftFadeLength(const STime& length);
    bool SetRightFadeLength(const STime& length);

    void SetParticlesDirty() { m_bParticlesStale = true; }
    bool AreParticlesStale() const { return m_bParticlesStale; }
    const SParticleSet& GetParticles();
    void GenerateParticlesIfNeeded();

    // Fills clip n in track time; its length, or 0 (clip untouched) for n
    // out of range.
    STime GetSoundClip(uint32_t n, SSoundClip& clip);
    STime ElementTime2TrackTime(const STime& t) const;
    STime TrackTime2ElementTime(const STime& t) const;
    bool ElementIsOnLayerTrack() const;
    boost::shared_ptr<SElementBase> NextContiguousElement() const;
    boost::shared_ptr<SElementBase> PrevContiguousElement() const;
    // Into the layer tracks of the element's track (a sequence track plays a
    // multi-layer cue through them); nothing with kChangeNoPropagation.
    void PropagateIntoLayeredTracks(uint32_t flags, bool b);

    // True for a time that a project file may hold.
    static bool IsValidFileTime(double seconds);

protected:
    // The sound file's length; 0 without one.
    STime GetSourceFileLength() const;
    bool AddParticle(const SParticle& particle);
    bool RemoveParticle(const SParticle& particle);
    void CopyParticles(SParticleSet& out, int32_t type);
    // Records a change of state: caches the range in the track, then the
    // deferred change flag.
    void ReportChange(uint32_t flag);
    // As ReportChange, after recording the range before the change.
    void ReportRangeChange();
    void CacheRangeInTrack();
    // Fades read from a file: each into 0..duration, then repaired when the
    // two overlap.
    void ClampFadesToDuration();
    // A number of the accessor's default node: 0 when missing or empty;
    // false for text that is no number.
    static bool ReadNumber(const REVOBase& xml, const char16_t* name, double& value);
    // The first key (in key order) under which the table holds the element's
    // file; empty when none.
    SString SoundFileKey(const SSoundFileTable* files) const;

    SParticleSet m_Particles;

private:
    // Version-3 records store the duration as it stands, without the rules
    // of SetDuration.
    friend class SElementFactory;

    // Clamps into 0..duration and shortens the other fade so that both fit.
    bool SetFadeLength(STime& fade, STime& other, const STime& length);

    SBitFlags m_Flags;
    bool m_bParticlesStale = true;
    bool m_bRunOnly = false;
    SSeqTrackEdit* m_pTrack = nullptr;
    SSoundFile* m_pSoundFile = nullptr;
    STime m_Duration;
    SString m_Name;
    STime m_RightFade;
    STime m_LeftFade;
    float m_Volume = 1.0f;
    bool m_bEnabled = true;
    bool m_bSelected = false;
    bool m_bAutoName = false;
};

using SElementPtr = boost::shared_ptr<SElementBase>;
using SElementVector = std::vector<SElementPtr>;
