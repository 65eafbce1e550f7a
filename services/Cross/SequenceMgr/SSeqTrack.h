// SSeqTrack: the track that holds child tracks as well as elements.
//
// The project owns one root sequence track (usage Group); its children are
// the project's tracks; a group track's children are its volume track and
// the layer tracks of the cue it plays (one audio track per layer, each with
// the layer file as its exclusive sound file and a volume track of its own).
// Every sequence track has a volume track (a parameter track of usage
// 0x10010) among its children from the start.
//
// Enabled and solo are linked for the user's edits: switching a group
// switches its audio children; switching a layer on switches its group on;
// switching the last layer off switches the group off. Reading a project
// file applies the stored states as they are, without the links, so a tree
// reads back exactly as it was written.
//
// Tracks are numbered in pre-order from the track where a search starts
// (FindTrackIndex, FindChildTrack), every track counting.
//
// Ownership: children are held by boost::shared_ptr; a child's parent link
// is a plain pointer set by AddChildTrack and cleared when it leaves. The
// exclusive sound file is not owned (the sound-file manager's).
//
// Threads: the interface thread, with the rest of the project model.
#pragma once

#include "SBitFlags.h"
#include "SSeqTrackEdit.h"
#include "STime.h"

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <set>
#include <vector>

class SLayerMix;
class SParamTrack;
class SSoundFile;

using SSeqTrackBasePtr = boost::shared_ptr<SSeqTrackBase>;
using SSeqTrackBaseVector = std::vector<SSeqTrackBasePtr>;
using SBeatTimeSet = std::set<STimeTypePair, STimeTypePairCompare>;

class SSeqTrack : public SSeqTrackEdit {
public:
    // Kinds of beat times (bits of GetBeatTimes' mask, and each time's kind).
    enum eBeatData : uint32_t {
        kBeatElementBound = 1,
        kBeatSectionStart = 2,
        kBeatBlockStart = 4,
        kBeatDownbeat = 8,
        kBeatBeat = 16
    };
    // Position that appends a child.
    static constexpr uint32_t kAppend = 0xFFFFFFFFu;

    SSeqTrack();
    SSeqTrack(uint32_t usage, SSoundFile* exclusiveFile);
    // The other's elements and usage (top 8 bits cleared); no children but
    // a new volume track.
    explicit SSeqTrack(const SSeqTrackEdit& other);
    // Elements and copies of every child (the volume track among them); the
    // same exclusive file; not the hit-track mark.
    SSeqTrack(const SSeqTrack& other);
    ~SSeqTrack() override;

    void SetMessageID(SMessageId* id) override;
    bool SetEnabled(bool enabled) override;
    bool SetLocked(bool locked) override;
    bool SetSolo(bool solo) override;
    void CopyInternally(const SSeqTrackBase* source) override;
    bool FindTrackIndex(const SSeqTrackBase* track, uint32_t& counter) override;
    boost::shared_ptr<SSeqTrackBase> MakeCopy() override;
    void LogObject() override;
    bool Serialize(bool read, REVOBase* xml, xercesc::DOMNode* node, SSoundFileTable* files, int32_t version,
                   bool keepDefaultNode = false) override;
    void SetParentProject(SProjectData* project) override;
    bool IsLayerTrack() const override;
    // The element mirrors itself into each layer track, in child order.
    void PropagateIntoLayerTracks(SElementBase& element, uint32_t flags, bool b) override;
    // counter is the number of this track's first child.
    virtual SSeqTrackBasePtr FindChildTrack(uint32_t number, uint32_t& counter);

    // Children.
    const SSeqTrackBaseVector& GetChildTracks() const { return m_ChildTracks; }
    bool AddChildTrack(const SSeqTrackBasePtr& child, uint32_t position = kAppend);
    bool AddSiblingTrack(const SSeqTrackBasePtr& sibling, bool after);
    bool DetachChildTrack(const SSeqTrackBasePtr& child);
    void ClearChildTracks();
    bool MoveChildTrack(const SSeqTrackBasePtr& track, const SSeqTrackBasePtr& reference, bool after);
    // Class 1 an edit track, 2 a sequence track, 3 a parameter track; empty
    // for any other class.
    SSeqTrackBasePtr CreateChildTrack(int32_t trackClass, uint32_t usage, uint32_t position = kAppend);
    // -1 when it is not a child.
    int32_t GetChildLocalIndex(const SSeqTrackBase* track) const;
    // Appends, in pre-order, the children of the usage and criteria.
    void GetChildTracks(SSeqTrackBaseVector& out, uint32_t usage, int32_t criteria, bool recursive) const;
    int32_t GetNumChildTracks(uint32_t usage, bool recursive) const;

    // Volume.
    SSeqTrackBasePtr GetVolumeTrackSP();
    SParamTrack* GetVolumeTrack();
    float GetVolumeAtTime(const STime& t);
    float GetParentVolumeAtTime(const STime& t);
    void ClearVolumeTrack();

    // Layers.
    void CreateLayerTracks();
    uint32_t GetLayerNumber() const;
    bool GetLayerUsageUsageAtTime(SBitFlags& flags, const STime& t);
    uint32_t GetLayerVolumeMixAtTime(SLayerMix& mix, const STime& t);

    // The file the track is bound to (a group track's cue, a layer track's
    // layer); the binding counts as one reference on the file, as an
    // element's does, so that the file is not closed under the track.
    SSoundFile* GetTrackExclusiveSoundFile() const { return m_pExclusiveFile; }
    void SetTrackExclusiveSoundFile(SSoundFile* file);
    // False for the project's preview track, which the project file leaves out.
    bool IsWrittenToFile() const;
    bool IsHitTrack() const { return m_bHitTrack; }
    void SetHitTrack(bool hit) { m_bHitTrack = hit; }

    // Numbers the auto-named elements after the last named one.
    void AutoNameBlocks() const;
    // Adds the times of the kinds in the mask from the elements of the direct
    // group and audio children; with suppress, a time within tolerance of one
    // already in the set is not added.
    void GetBeatTimes(SBeatTimeSet& times, uint32_t kinds, bool suppress, const STime& tolerance) const;
    // The same for the given elements, whatever track holds them.
    static void GetBeatTimesOf(const SElementVector& elements, SBeatTimeSet& times, uint32_t kinds, bool suppress,
                               const STime& tolerance);

protected:
    // On a layer track under a group track the element plays the layer's
    // file.
    void AdoptElement(SElementBase& element) override;

private:
    // The base step for this track and the audio children of a group, or
    // the parent of a layer; getter and setter are the state's.
    template <typename Get, typename Set> void LinkState(bool value, Get isOn, Set setOn);
    bool IsPlainAudio() const;
    bool ReadTrack(REVOBase* xml, xercesc::DOMNode* node, SSoundFileTable* files, int32_t version);
    // Files of version 100 kept mood markers on a child track of usage Mix:
    // each becomes a point of the mix track of every vantrel or block
    // element it overlaps.
    void ConvertLegacyMixes(const SSeqTrackBase& legacyMixes);
    static constexpr int32_t kLegacyMixVersion = 100;
    bool WriteTrack(REVOBase* xml, xercesc::DOMNode* node, SSoundFileTable* files, int32_t version);

    SSeqTrackBaseVector m_ChildTracks;
    SSoundFile* m_pExclusiveFile = nullptr;
    bool m_bHitTrack = false;
    // Set while the track reads its own states from a file.
    bool m_bLinksSuspended = false;
};
