// SSeqElementVantrel: the timeline element of a library cue fitted to the
// element's duration by the re-arrangement engine (element type 1,
// "VantrelBlock").
//
// Its sound file is the cue's audio file; the cue's blocks come from that
// file's blocking. The arrangement (versions, the shown version, the custom
// variation, slots, sections, focus and lock) is SVantrelArrangement's; this
// class ties it to the element: the duration and the flags regenerate it, the
// change task instantiates it, its slots become the element's sound clips
// and particles, and the project file stores it in the element's node.
//
// Element flags: 0x10 beginning, 0x20 ending, 0x40 loopable (ending and
// loopable exclude each other). A new element has the beginning and ending
// flags.
//
// Ownership: tracks hold elements by shared pointer; the element holds one
// reference on its sound file, and its arrangement and custom variation.
//
// Layers: on a group track the arrangement is copied into each layer track
// as block elements of that layer's file (slots silent in the layer left
// out), beside the mixes of the group's mix track.
//
// Threads: the interface thread, with the rest of the project model.
#pragma once

#include "SElementGroup.h"
#include "SVantrelArrangement.h"

#include <boost/shared_ptr.hpp>

class SSeqElementVantrel : public SElementGroup, public SVantrelArrangement {
public:
    // Without timing control a razor keeps this far from either end.
    static constexpr double kRazorMargin = 2.5;

    SSeqElementVantrel();
    ~SSeqElementVantrel() override;

    // A new element for the file fitted to the length (under 1.0 s: the
    // user's default length), named after its type; with a mix track for
    // the file when asked.
    static boost::shared_ptr<SSeqElementVantrel> Make(const STime& length, SSoundFile* file, bool withMixTrack);
    // The maker of the element factory.
    static boost::shared_ptr<SElementBase> Create();

    boost::shared_ptr<SElementBase> MakeCopy() override;
    eElementType GetType() const override { return kVantrelElement; }
    bool CanRazor(const STime& t) override;
    bool CanVantrelRazor() override { return HasKiru(); }
    bool CanVantrelExtend() override { return true; }
    // The arrangement as block elements of the cue (layer 0).
    SSeqTrackEdit* VantrelRazor() override { return BustForLayers(0); }
    bool SetFlag(uint32_t mask, bool on) override;
    bool SetDuration(const STime& duration) override;
    bool UserMayControlQuickFades() override { return IsTimingControlAllowed(); }
    STime CalcRightFadeLength() override;
    uint32_t GetNumSoundClips() override { return static_cast<uint32_t>(GetArrangementClipCount()); }
    bool Serialize(bool read, REVOBase* xml, xercesc::DOMNode* node, SSoundFileTable* files, int32_t version) override;
    bool SlideParticle(const SParticle& particle, const STime& t, uint32_t modifiers) override;
    bool ClickParticle(const SParticle& particle, uint32_t modifiers) override;
    void GenerateParticles() override;
    void PerformElementChangedTasks() override;
    // With flag kPropagateEdit and a layer track that plays a file of its
    // own, the element's range of the layer track is cleared and, with
    // makeCopies, refilled with the arrangement's blocks of that layer; then
    // the group's propagation of the mixes.
    void PropagateIntoLayer(uint32_t flags, SSeqTrackEdit* layerTrack, uint32_t layerNumber, bool makeCopies) override;
    STime GetSoundClipTimings(uint32_t n, SSoundClip& clip) override;
    // With timing control and an arrangement the arrangement is cut at the
    // offset and no element is made; otherwise the element base's razor.
    boost::shared_ptr<SElementBase> Razor(const STime& offset, bool makeCopy) override;
    virtual bool AutoNameBlockAllowed() { return false; }

    // A new edit track holding the arrangement as block elements of the
    // layer (0: the cue itself) from time 0, owned by the caller; null
    // without an arrangement.
    SSeqTrackEdit* BustForLayers(int32_t layer);

protected:
    SCueBlockingInfo* ArrangementBlocking() const override;
    bool ArrangementHasSoundFile() const override { return GetSourceFile() != nullptr; }
    bool ArrangementIsPlaceHolder() const override { return IsPlaceHolder(); }
    STime ArrangementDuration() const override { return GetDuration(); }
    STime ArrangementLength() const override { return GetLength(); }
    bool ArrangementSetBaseDuration(const STime& duration) override { return SElementGroup::SetDuration(duration); }
    bool ArrangementIsFlagSet(uint32_t mask) const override { return GetFlags().IsAnyFlagSet(mask); }
    bool ArrangementSetBaseFlag(uint32_t mask, bool on) override { return SElementGroup::SetFlag(mask, on); }
    void ArrangementSetName(const SString& name) override { SetName(name); }
    void SetChangeFlags(uint32_t flags) override;
    void ArrangementParticlesStale() override { SetParticlesDirty(); }
};

using SSeqElementVantrelPtr = boost::shared_ptr<SSeqElementVantrel>;
