// SViewExtrasBase: the view state that the timeline keeps for one track.
//
// Abstract: the program's document makes the implementation. The track owns
// its view extras; they point back to their track (not owned).
// Threads: the interface thread.
#pragma once

#include <xercesc/dom/DOMNode.hpp>

#include <cstdint>

class REVOBase;
class SSeqTrackBase;

class SViewExtrasBase {
public:
    SViewExtrasBase() = default;
    SViewExtrasBase(const SViewExtrasBase& other) = default;
    SViewExtrasBase& operator=(const SViewExtrasBase& other) = default;
    virtual ~SViewExtrasBase() = default;

    // Stores the track; an implementation also resets its values when asked.
    virtual void SetParentSeqTrack(SSeqTrackBase* track, bool /*reset*/) { m_pParentTrack = track; }
    // A new copy, owned by the caller.
    virtual SViewExtrasBase* Copy() const = 0;
    virtual void LogObject() = 0;
    // Writes a "ViewExtras" element under the node, or reads one.
    virtual bool Serialize(bool read, REVOBase* xml, xercesc::DOMNode* node, int32_t version) = 0;

    SSeqTrackBase* GetParentSeqTrack() const { return m_pParentTrack; }

private:
    SSeqTrackBase* m_pParentTrack = nullptr;
};
