/*
 * Keeps what a drag carries alive and lets it go in a fixed order: the track first, then the sound
 * files its elements refer to. Copying, assigning, refilling and destroying a payload all follow
 * that order.
 */
#include "SDragDropContainer.h"

#include "SElementBase.h"
#include "SSoundFileMgr.h"

#include <algorithm>

SDragDropContainer::SDragDropContainer(const SDragDropContainer& other)
    : juce::ReferenceCountedObject(), m_pObject(other.m_pObject), m_bInsertFlag(other.m_bInsertFlag),
      m_lCueID(other.m_lCueID), m_Kind(other.m_Kind), m_pSourceWindow(other.m_pSourceWindow),
      m_HeldFiles(other.m_HeldFiles), m_pHeldTrack(other.m_pHeldTrack)
{
}

SDragDropContainer& SDragDropContainer::operator=(const SDragDropContainer& other)
{
    if (this == &other)
        return *this;
    m_pObject = other.m_pObject;
    m_bInsertFlag = other.m_bInsertFlag;
    m_lCueID = other.m_lCueID;
    m_Kind = other.m_Kind;
    m_pSourceWindow = other.m_pSourceWindow;
    // The track before the files it may still count references on.
    SSeqTrackBasePtr previousTrack = std::move(m_pHeldTrack);
    std::vector<SSoundFilePtr> previousFiles = std::move(m_HeldFiles);
    m_HeldFiles = other.m_HeldFiles;
    m_pHeldTrack = other.m_pHeldTrack;
    // Locals are destroyed in reverse order, so without this reset the old files would go before
    // the old track.
    previousTrack.reset();
    return *this;
}

SDragDropContainer::~SDragDropContainer()
{
    m_pHeldTrack.reset();
    m_HeldFiles.clear();
}

void SDragDropContainer::SetTrack(const SSeqTrackBasePtr& track)
{
    // Replacing the track first releases the old one while its files are still held. The kind is
    // not set here: GetTrack returns null until SetKind(kKindTrack) is called.
    m_pHeldTrack = track;
    m_pObject = track.get();
    m_HeldFiles.clear();
    if (!track)
        return;
    // The files of the track's elements and of its layer tracks' elements.
    std::vector<SSeqTrackBase*> tracks{track.get()};
    // Only an SSeqTrack is searched for child tracks; another track type contributes just its own
    // elements.
    if (auto* sequence = dynamic_cast<SSeqTrack*>(track.get())) {
        SSeqTrackBaseVector children;
        sequence->GetChildTracks(children, SSeqTrackBase::kUsageAudio | SSeqTrackBase::kUsageGroup,
                                 SSeqTrackBase::kAnyTrack, true);
        for (const SSeqTrackBasePtr& child : children)
            tracks.push_back(child.get());
    }
    SSoundFileMgr* files = SSoundFileMgr::Get();
    for (SSeqTrackBase* each : tracks) {
        SElementVector elements;
        each->GetElements(elements, SElementBase::kAudioElements, SElementBase::kAnyElement);
        for (const SElementPtr& element : elements) {
            SSoundFilePtr file = files->GetSPtrSoundFile(element->GetSourceFile());
            // A file played by several elements is held once, and elements without a file are
            // skipped.
            if (file && std::find(m_HeldFiles.begin(), m_HeldFiles.end(), file) == m_HeldFiles.end())
                m_HeldFiles.push_back(std::move(file));
        }
    }
}

SDragDropContainer* SDragDropContainer::FromVar(const juce::var& description)
{
    // Null as well when the description holds plain text or an object of another class.
    return dynamic_cast<SDragDropContainer*>(description.getObject());
}
