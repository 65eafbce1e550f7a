// SSeqElementBlock: an element that plays one stretch of one sound file:
// normally one block of a library cue, sometimes a hit file (a one-shot sound
// effect) with an anchor point.
//
// The block range is the stretch of the file that plays (file seconds); the
// element's duration is always its length. The vantrel index is the block's
// 1-based number in its cue's blocking (0: not a library block). The anchor
// is the hit point of a hit file, from the element's start (0: none).
//
// Block elements sit on ordinary tracks, on the layer tracks of a multi-layer
// cue (a block on a group track mirrors itself into each layer track, unless
// its block is silent in that layer) and inside file elements.
//
// Element flags: 0x10 a beginning block, 0x20 an ending or fadeable block,
// 0x10000 a hit file.
//
// Stored form: the group's "Element" node (type "ElementBlock") with the
// values "RangeStart", "RangeEnd", "VantrelIndex" and "Anchor" (only when
// above 0). Values read from a file are outside input: a range that is not a
// valid time span or an index below 0 is refused (the read fails).
//
// The element factory makes block elements for type 4.
//
// Threads: the interface thread, with the rest of the project model.
#pragma once

#include "SElementGroup.h"
#include "SRangeTime.h"

#include <boost/shared_ptr.hpp>

class SBlockInfo;
class SCueBlockingInfo;

class SSeqElementBlock : public SElementGroup {
public:
    enum : uint32_t { kBeginningBlock = 0x10, kEndingBlock = 0x20, kHitFileBlock = 0x10000 };
    // An anchor this close to the start is no anchor.
    static constexpr double kMinAnchor = 0.05;

    SSeqElementBlock();
    ~SSeqElementBlock() override;

    // A new element playing the range of the file (the flag is not used).
    static boost::shared_ptr<SSeqElementBlock> Make(const SRangeTime& range, SSoundFile* file, bool unused = false);
    static boost::shared_ptr<SSeqElementBlock> Make(const SBlockInfo& block, SSoundFile* file, bool unused = false);
    // Named and numbered after the block, with its beginning and ending
    // flags; with a mix track for the file when asked.
    static boost::shared_ptr<SSeqElementBlock> MakeFromBlock(const SBlockInfo& block, SSoundFile* file,
                                                             bool withMixTrack);
    // Null when the cue has no block of that number.
    static boost::shared_ptr<SSeqElementBlock> MakeFromCueBlocking(const SCueBlockingInfo& blocking,
                                                                   int32_t blockNumber, bool withMixTrack);
    // As MakeFromCueBlocking, playing the given part of the cue's file (a
    // slot of a version) with a fade-out of the given length (0: none).
    static boost::shared_ptr<SSeqElementBlock> MakeFromSlot(const SCueBlockingInfo& blocking, int32_t blockNumber,
                                                            const SRangeTime& played, const STime& fadeOut,
                                                            bool withMixTrack);
    // As MakeFromSlot without a mix track, made away from the interface
    // thread (a fit made ahead on a worker, over its own copy of the cue): it
    // has no sound file and records no change (it touches nothing shared)
    // until HandOver, on the interface thread, gives it the cue's file.
    static boost::shared_ptr<SSeqElementBlock> MakeAwayFromSlot(const SCueBlockingInfo& blocking, int32_t blockNumber,
                                                                const SRangeTime& played, const STime& fadeOut);
    void HandOver(SSoundFile* file);

    boost::shared_ptr<SElementBase> MakeCopy() override;
    eElementType GetType() const override { return kBlockElement; }
    bool HasOwnChangeTasks() const override { return false; }
    bool CanVantrelExtend() override;
    bool CanJoin(const SElementBase* other) override;
    bool IsCompatibleToElement(const SElementBase* other) override;
    bool JoinElement(SElementBase* other) override;
    STime GetDuration() const override { return m_BlockRange.GetLength(); }
    // Moves the block end: never before the block start nor beyond the end
    // of the file (when its length is known).
    bool SetDuration(const STime& duration) override;
    bool UserMayControlQuickFades() override;
    uint32_t GetNumSoundClips() override;
    void GetEnvelope(SEnvelope& envelope) override;
    bool IsHitFile() const override;
    bool Serialize(bool read, REVOBase* xml, xercesc::DOMNode* node, SSoundFileTable* files, int32_t version) override;
    // Moves the block start (not before 0, leaving at least one sample) and
    // the element's start with it; the anchor keeps its place in the file.
    bool ExtendLeft(const STime& delta) override;
    void GenerateParticles() override;
    void PropagateIntoLayer(uint32_t flags, SSeqTrackEdit* layerTrack, uint32_t layerNumber, bool makeCopies) override;
    STime GetSoundClipTimings(uint32_t n, SSoundClip& clip) override;

    // The block of the element in its file's blocking; null without a file,
    // blocking or index.
    SBlockInfo* LookupBlockInfo() const;
    // The anchor of a hit file when it lies strictly between kMinAnchor and
    // the element's length; otherwise 0.
    STime GetAnchorTime() const;
    int32_t GetVantrelIndex() const { return m_VantrelIndex; }
    void SetVantrelIndex(int32_t index) { m_VantrelIndex = index; }
    const SRangeTime& GetBlockRange() const { return m_BlockRange; }
    // Sets the stretch of the file that plays; the duration follows.
    void SetBlockRange(const STime& start, const STime& end);
    const STime& GetAnchor() const { return m_Anchor; }
    void SetAnchor(const STime& anchor);

    // The maker of the element factory.
    static boost::shared_ptr<SElementBase> Create();

private:
    // Brings the base's duration in line with the block range.
    bool SyncDuration();
    // The block range and the length of the range.
    void TakeRange(const SRangeTime& range);
    // The block's name, number and beginning and ending flags.
    void TakeBlockInfo(const SBlockInfo& block);
    // Plays the given part of the file with a fade-out of the given length (0: none).
    void TakeSlot(const SRangeTime& played, const STime& fadeOut);

    int32_t m_VantrelIndex = 0;
    SRangeTime m_BlockRange;
    STime m_Anchor;
};

using SSeqElementBlockPtr = boost::shared_ptr<SSeqElementBlock>;
