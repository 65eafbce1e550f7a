// SDragDropContainer: the payload of a drag from a panel to a timeline: a
// library cue (kind 0, object an SCueInfo), a sound file (kind 1, an
// SSoundFile) or a whole track (kind 2, an SSeqTrack), with the window the
// drag started in. JUCE's drag and drop carries it in its description (a
// juce::var holding the reference-counted object) and frees it when the last
// reference goes; the timeline that takes the drop reads the kind and hands
// object, time and (for a track) the insert flag to its command controller.
//
// A dragged track is held by shared pointer, and with it the sound files its
// elements play, for as long as the payload lives: the project it came from
// may be rebuilt while the drag is under way (the jukebox loads its next cue
// on a timer), and the drop must still find the track and its files whole.
//
// Copying copies every field (a copy starts with no references of its own).
// User-interface thread only.
#pragma once

#include "SSeqTrack.h"
#include "SSoundFile.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace juce {
class Component;
}

class SDragDropContainer : public juce::ReferenceCountedObject {
public:
    using Ptr = juce::ReferenceCountedObjectPtr<SDragDropContainer>;

    enum eKind : long { kKindCue = 0, kKindSoundFile = 1, kKindTrack = 2 };

    // No object, insert flag false, cue id 0; the maker sets kind and window.
    SDragDropContainer() = default;
    SDragDropContainer(const SDragDropContainer& other);
    SDragDropContainer& operator=(const SDragDropContainer& other);
    ~SDragDropContainer() override;

    // A cue or a sound file; the caller keeps it alive for the drag.
    void SetObject(void* object) { m_pObject = object; }
    // A track: held by the payload together with its elements' sound files.
    void SetTrack(const SSeqTrackBasePtr& track);
    void* GetObject() const { return m_pObject; }
    SSeqTrack* GetTrack() const { return m_Kind == kKindTrack ? static_cast<SSeqTrack*>(m_pObject) : nullptr; }

    void SetInsertFlag(bool insert) { m_bInsertFlag = insert; }
    bool GetInsertFlag() const { return m_bInsertFlag; }
    void SetCueID(long cueId) { m_lCueID = cueId; }
    long GetCueID() const { return m_lCueID; }
    void SetKind(long kind) { m_Kind = kind; }
    long GetKind() const { return m_Kind; }
    void SetSourceWindow(juce::Component* window) { m_pSourceWindow = window; }
    juce::Component* GetSourceWindow() const { return m_pSourceWindow; }

    // The payload a drag description holds, or null.
    static SDragDropContainer* FromVar(const juce::var& description);

private:
    void* m_pObject = nullptr;
    bool m_bInsertFlag = false;
    long m_lCueID = 0;
    long m_Kind = kKindCue;
    juce::Component* m_pSourceWindow = nullptr;
    // Declared before the track, so that the track (whose elements count
    // their references on these files) goes first.
    std::vector<SSoundFilePtr> m_HeldFiles;
    SSeqTrackBasePtr m_pHeldTrack;
};
