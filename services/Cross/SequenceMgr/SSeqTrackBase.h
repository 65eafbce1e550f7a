// SSeqTrackBase: the base of every track of a project.
//
// A track has a name, a class (which subclass it is) and a usage (what it is
// for), enabled, selected and locked states, a link to its parent track and to
// its project, and optional view state (SViewExtrasBase). Its changes are
// recorded as change flags (SChanges); at its change event it passes them up
// the tree, translated so that a parent can tell its children's changes from
// its own: to its parent track when that parent is itself a child, otherwise
// to its project. The root and its direct children therefore report to the
// project; each track with a project also sends its own message 5.
//
// The class writes and reads the common part of the project file's
// "SeqTrack" element (class, usage, name, states, view extras); subclasses
// write their own content after it.
//
// Ownership: tracks are held by boost::shared_ptr (the project holds the
// root, a sequence track its children). The parent links are plain pointers
// that the parent sets when it adopts a child and clears when it lets it go;
// the parent is always a sequence track. The track owns its view extras. Its
// destructor removes every queued broadcast message that names it.
//
// The project link: a track that joins a tree of a project takes the
// project's message id, asks it for its default name and its view extras,
// and (as the root or a direct child of the root) passes its changes to it.
//
// Threads: the interface thread, with the rest of the project model; no lock.
#pragma once

#include "SChanges.h"
#include "SString.h"
#include "STime.h"

#include <boost/shared_ptr.hpp>
#include <xercesc/dom/DOMNode.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class REVOBase;
class SElementBase;
class SProjectData;
class SSoundFile;
class SViewExtrasBase;

// The project's sound files by their key text in the project file.
using SSoundFileTable = std::map<SString, SSoundFile*>;

class SSeqTrackBase : public SChanges {
public:
    enum eTrackClass : int32_t { kBaseTrack = 0, kEditTrack = 1, kSequenceTrack = 2, kParamTrack = 3, kMixTrack = 4 };

    // Usage bits. Only the low 24 bits carry meaning; the top 8 are kept but
    // never stored or copied.
    enum eTrackUsage : uint32_t {
        kUsageNone = 0,
        kUsageGroup = 1,
        kUsageAudio = 2,
        kUsageMix = 4,
        kUsageMarkers = 8,
        kUsageParam = 16,
        kUsageClick = 32,
        kUsagePreview = 64,
        kUsageVolume = 0x10000,
        kUsagePan = 0x20000,
        kUsageVolumeTrack = 0x10010,
        kUsagePanTrack = 0x20010
    };

    enum eTrackSearchCriteria : int32_t {
        kAnyTrack = 0,
        kSelectedTrack = 1,
        kNotSelectedTrack = 2,
        kEnabledTrack = 3,
        kNotEnabledTrack = 4,
        kElementSelectedTrack = 5
    };

    // Change flags of a track (bit 31 is added by SChanges).
    enum : uint32_t {
        kTrackElementFlags = 0x7F,     // element changes that reach the track
        kTrackLeftParent = 0x1000,     // raised on the child, immediately
        kTrackAddedToParent = 0x2000,  // raised on the child, immediately
        kTrackEnabledChanged = 0x4000, // enabled or solo
        kTrackSelectedChanged = 0x8000,
        kTrackNameChanged = 0x10000, // name or locked
        // What a parent receives in place of the five above.
        kChildLeftParent = 0x20000,
        kChildAddedToParent = 0x40000,
        kChildEnabledChanged = 0x80000,
        kChildSelectedChanged = 0x100000,
        kChildNameChanged = 0x200000
    };

    SSeqTrackBase();
    explicit SSeqTrackBase(uint32_t usage);
    // Copies the default-name flag, name, enabled, selected, locked and a copy
    // of the view extras; links, class and usage start empty.
    SSeqTrackBase(const SSeqTrackBase& other);
    SSeqTrackBase& operator=(const SSeqTrackBase&) = delete;
    ~SSeqTrackBase() override;

    eBroadcastMessage ChangeMessage() override;
    void HandleChange() override;

    virtual void SetUsage(uint32_t usage) { m_Usage = usage; }
    virtual bool SetEnabled(bool enabled);
    virtual bool SetLocked(bool locked);
    virtual bool IsSolo() const { return false; }
    virtual bool SetSolo(bool) { return false; }
    virtual void GetElements(std::vector<boost::shared_ptr<SElementBase>>& /*elements*/, uint32_t /*typeMask*/,
                             int32_t /*criteria*/, const SRangeTime& /*range*/)
    {
    }
    virtual void GetElements(std::vector<boost::shared_ptr<SElementBase>>& /*elements*/, uint32_t /*typeMask*/,
                             int32_t /*criteria*/)
    {
    }
    virtual void CopyInternally(const SSeqTrackBase* source);
    // True when the track sought is this one; otherwise counts this one.
    virtual bool FindTrackIndex(const SSeqTrackBase* track, uint32_t& counter);
    virtual STime GetLength() = 0;
    virtual bool IsEmpty() = 0;
    virtual bool IsCriteria(int32_t criteria);
    virtual boost::shared_ptr<SSeqTrackBase> MakeCopy() = 0;
    virtual void LogObject();
    // Writes the "SeqTrack" element under node, or reads node (a "SeqTrack"
    // element). With keepDefaultNode false the accessor's default node is
    // restored afterwards; with it true the default node is left on the
    // track's element for a subclass to go on writing.
    virtual bool Serialize(bool read, REVOBase* xml, xercesc::DOMNode* node, SSoundFileTable* files, int32_t version,
                           bool keepDefaultNode = false);
    virtual void SetClass(eTrackClass trackClass) { m_Class = trackClass; }
    virtual void SetParentProject(SProjectData* project);

    const SString& GetName() const { return m_Name; }
    bool SetName(const SString& name);
    bool SetNameToDefault();
    bool IsUsingDefaultName() const { return m_bUsingDefaultName; }
    // The track's identity: unique among the tracks made while the program
    // runs and kept when the track's content changes. A copy is another
    // track with an identity of its own, unless it takes the original's
    // (an undo step's copy, which stands for the track it was taken from).
    uint64_t GetTrackId() const { return m_TrackId; }
    void TakeTrackId(const SSeqTrackBase& original) { m_TrackId = original.m_TrackId; }
    SSeqTrackBase* GetParentTrack() const { return m_pParentTrack; }
    // Stores the parent, joins its project (or leaves any project without a
    // parent) and, when the parent has no project, takes its message id.
    void SetParentTrack(SSeqTrackBase* parent);
    SProjectData* GetParentProject() const { return m_pParentProject; }
    eTrackClass GetClass() const { return m_Class; }
    bool IsClass(eTrackClass trackClass) const { return m_Class == trackClass; }
    uint32_t GetUsage() const { return m_Usage & 0x00FFFFFFu; }
    uint32_t GetFullUsage() const { return m_Usage; }
    // True for 0, otherwise when the usages share a bit of their low 16 bits.
    bool IsUsage(uint32_t usage) const { return usage == 0 || (m_Usage & usage & 0xFFFFu) != 0; }
    bool IsEnabled() const { return m_bEnabled; }
    bool IsSelected() const { return m_bSelected; }
    bool SetSelected(bool selected);
    bool IsLocked() const { return m_bLocked; }
    bool HasViewExtras() const { return m_pViewExtras != nullptr; }
    // Null when there are none and none can be made.
    SViewExtrasBase* GetViewExtras();

    // The five translations of the flags that a track passes up.
    static uint32_t TranslateChangeFlags(uint32_t flags);

    static SString SeqTrackClassToString(int32_t trackClass);
    static eTrackClass StringToSeqTrackClass(const SString& text);
    static SString SeqTrackUsageToString(uint32_t usage);
    static uint32_t StringToSeqTrackUsage(const SString& text);

protected:
    SViewExtrasBase* CreateViewExtras();
    void DisposeViewExtras();

private:
    // Stores a state that differs and marks the change (deferred).
    bool SetState(bool& state, bool value, uint32_t changeFlag);
    bool SerializeUsage(bool read, REVOBase* xml, int32_t version);

    static uint64_t NextTrackId();

    uint64_t m_TrackId = NextTrackId();
    bool m_bUsingDefaultName = true;
    SString m_Name;
    SSeqTrackBase* m_pParentTrack = nullptr;
    SProjectData* m_pParentProject = nullptr;
    std::unique_ptr<SViewExtrasBase> m_pViewExtras;
    eTrackClass m_Class = kBaseTrack;
    uint32_t m_Usage = 0;
    bool m_bEnabled = true;
    bool m_bSelected = false;
    bool m_bLocked = false;
};
