/*
 * Ties the life of a mix track to the element that carries it. SetTrack, Copy and a read through
 * Serialize can each bring one into being through CreateMixTrack, which links it to the element,
 * its message id and its track. Later changes of id, track or project are passed on to it. The
 * pointer may be null at any time before that, so each method tests it first.
 */
#include "SElementGroup.h"

#include "REVOBase.h"
#include "SMixTrack.h"
#include "SSeqTrack.h"

#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/util/XMLString.hpp>

SElementGroup::SElementGroup() = default;

SElementGroup::~SElementGroup()
{
    if (!m_pMixTrack)
        return;
    // The element is going: its mix track must not report back to it.
    m_pMixTrack->SetParentElement(nullptr);
    DeleteMixTrack();
    // DeleteMixTrack only sends a message, so the object still exists here. Others may hold the
    // shared pointer and outlive this element, hence both parent links are cleared.
    m_pMixTrack->SetParentTrack(nullptr);
}

void SElementGroup::CreateMixTrack(SSoundFile* file)
{
    if (m_pMixTrack) {
        // The old mix track is unlinked and told of its end before reset drops this element's hold
        // on it.
        m_pMixTrack->SetParentElement(nullptr);
        DeleteMixTrack();
    }
    m_pMixTrack.reset(new SMixTrack(file));
    m_pMixTrack->SetParentElement(this);
    m_pMixTrack->SetMessageID(GetMessageID());
    // A track that is not an SSeqTrack gives a null parent track.
    if (GetTrack() != nullptr)
        m_pMixTrack->SetParentTrack(dynamic_cast<SSeqTrack*>(GetTrack()));
}

void SElementGroup::DeleteMixTrack()
{
    if (m_pMixTrack)
        m_pMixTrack->Changed(SSeqTrackBase::kTrackLeftParent, false);
}

void SElementGroup::SetParentProject(SProjectData* project)
{
    if (m_pMixTrack)
        m_pMixTrack->SetParentProject(project);
}

void SElementGroup::SetMessageID(SMessageId* id)
{
    SElementBase::SetMessageID(id);
    if (m_pMixTrack)
        m_pMixTrack->SetMessageID(id);
}

void SElementGroup::SetTrack(SSeqTrackEdit* track)
{
    SElementBase::SetTrack(track);
    // An existing mix track is kept when the element moves. With a null track nothing is made, and
    // the line below clears the parent track.
    if (track != nullptr && track->IsUsage(SSeqTrackBase::kUsageGroup) && !m_pMixTrack)
        CreateMixTrack(GetSourceFile());
    if (m_pMixTrack)
        m_pMixTrack->SetParentTrack(dynamic_cast<SSeqTrack*>(track));
}

void SElementGroup::Copy(const SElementBase& other)
{
    SElementBase::Copy(other);
    const auto* group = dynamic_cast<const SElementGroup*>(&other);
    // When the source has no mix track, this element keeps its own instead of losing it.
    if (group == nullptr || !group->m_pMixTrack || group == this)
        return;
    if (!m_pMixTrack)
        CreateMixTrack(other.GetSourceFile());
    m_pMixTrack->CopyInternally(group->m_pMixTrack.get());
}

void SElementGroup::PropagateIntoLayer(uint32_t flags, SSeqTrackEdit* layerTrack, uint32_t layerNumber,
                                       bool /*makeCopies*/)
{
    if (m_pMixTrack && (flags & kPropagateValues) != 0)
        m_pMixTrack->PropagateIntoLayer(dynamic_cast<SSeqTrack*>(layerTrack), layerNumber, true);
}

xercesc::DOMNode* SElementGroup::WrittenElementNode(xercesc::DOMNode* node)
{
    if (node == nullptr)
        return nullptr;
    // Searches from the end, because the node just written is the last one; earlier siblings may
    // have the same name.
    for (xercesc::DOMNode* child = node->getLastChild(); child != nullptr; child = child->getPreviousSibling()) {
        if (child->getNodeType() == xercesc::DOMNode::ELEMENT_NODE &&
            SString(reinterpret_cast<const char16_t*>(child->getNodeName())) == u"Element")
            return child;
    }
    return nullptr;
}

bool SElementGroup::Serialize(bool read, REVOBase* xml, xercesc::DOMNode* node, SSoundFileTable* files, int32_t version)
{
    // The base goes first both ways: writing, it makes the node the mix track is stored in;
    // reading, the source file tested below is expected to be set by then.
    if (!SElementBase::Serialize(read, xml, node, files, version))
        return false;
    if (!read) {
        if (!m_pMixTrack)
            return true;
        xercesc::DOMNode* element = WrittenElementNode(node);
        return element != nullptr && m_pMixTrack->Serialize(false, xml, element, files, version);
    }
    // Without a source file a stored mix track is passed over, and the element still counts as
    // read.
    if (GetSourceFile() == nullptr)
        return true;
    xercesc::DOMNode* mixNode = xml->FindOneOf(SString(u"SeqTrack"), node);
    if (mixNode == nullptr)
        return true;
    CreateMixTrack(GetSourceFile());
    // A mix track that cannot be read keeps what it read; the element stays.
    m_pMixTrack->Serialize(true, xml, mixNode, files, version);
    return true;
}
