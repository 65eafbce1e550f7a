// SElementGroup: the element that can carry a mix track, the base of the
// block and vantrel elements.
//
// The mix track (SMixTrack) records how the layers of a multi-layer cue are
// mixed over the element's time; its points are element-relative. An element
// gets one when it is placed on a group track (the track of a multi-layer
// cue), when it is made with one, or when a file gives it one. At each
// propagation into the layer tracks the mix track writes its mixes into the
// layers' volume tracks.
//
// Stored form: the element's "Element" node, with the mix track as a
// "SeqTrack" child when there is one.
//
// Ownership: the element holds its mix track by shared pointer and is its
// parent element; the mix track's parent track is the element's track (a
// plain pointer, cleared when the element leaves the track). The mix track
// hears of its end (change flag 0x1000, at once) when the element goes.
//
// Threads: the interface thread, with the rest of the project model.
#pragma once

#include "SElementBase.h"

#include <boost/shared_ptr.hpp>

class SMixTrack;
class SProjectData;

class SElementGroup : public SElementBase {
public:
    SElementGroup();
    ~SElementGroup() override;

    void SetTrack(SSeqTrackEdit* track) override;
    // With flag kPropagateValues the mix track writes its mixes into the
    // layer track's volume track.
    void PropagateIntoLayer(uint32_t flags, SSeqTrackEdit* layerTrack, uint32_t layerNumber, bool makeCopies) override;
    bool Serialize(bool read, REVOBase* xml, xercesc::DOMNode* node, SSoundFileTable* files, int32_t version) override;
    void Copy(const SElementBase& other) override;
    // The mix track shares the element's id.
    void SetMessageID(SMessageId* id) override;

    const boost::shared_ptr<SMixTrack>& GetMixTrackSPtr() const { return m_pMixTrack; }
    // Passes the project on to the mix track.
    void SetParentProject(SProjectData* project);

protected:
    // A new mix track for the file (any earlier one is let go); this element
    // becomes its parent element.
    void CreateMixTrack(SSoundFile* file);
    // Tells the mix track of its end; the pointer stays.
    void DeleteMixTrack();
    // The "Element" node that Serialize has just written under node; null
    // when there is none.
    static xercesc::DOMNode* WrittenElementNode(xercesc::DOMNode* node);

private:
    boost::shared_ptr<SMixTrack> m_pMixTrack;
};
