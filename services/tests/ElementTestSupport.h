// Stand-ins for the element and track tests: an element of any type with no
// content of its own beyond evenly cut clips of its file (the real kinds come
// with their own classes), the factory set up to make it, and a track that
// records its change events.
#pragma once

#include "BroadcastTestSupport.h"
#include "SElementBase.h"
#include "SElementFactory.h"
#include "SSeqTrackEdit.h"

#include <boost/shared_ptr.hpp>

#include <vector>

class TestElement : public SElementBase {
public:
    explicit TestElement(eElementType type = kFileElement) : m_Type(type) {}

    SElementPtr MakeCopy() override
    {
        boost::shared_ptr<TestElement> copy(new TestElement(m_Type));
        copy->Copy(*this);
        return copy;
    }
    eElementType GetType() const override { return m_Type; }

    // The element plays its file from sourceStart on, in clipCount equal
    // clips (none by default).
    void SetClips(uint32_t clipCount, double sourceStart)
    {
        m_ClipCount = clipCount;
        m_SourceStart = sourceStart;
    }
    uint32_t GetNumSoundClips() override { return m_ClipCount; }
    STime GetSoundClipTimings(uint32_t n, SSoundClip& clip) override
    {
        const double part = GetDuration().GetDoubleValue() / m_ClipCount;
        clip.SetStart(STime(n * part));
        clip.SetSourceRange(STime(m_SourceStart + n * part), STime(m_SourceStart + (n + 1) * part));
        clip.SetSourceFile(GetSourceFile());
        return STime(part);
    }

    // Not on a track: start and duration (and length) as given.
    static boost::shared_ptr<TestElement> Make(double start, double duration, eElementType type = kFileElement)
    {
        boost::shared_ptr<TestElement> element(new TestElement(type));
        element->SetDuration(STime(duration));
        element->SetStart(STime(start));
        element->SetLength(STime(duration));
        return element;
    }

    using SElementBase::AddParticle;
    using SElementBase::CopyParticles;
    using SElementBase::RemoveParticle;

private:
    eElementType m_Type;
    uint32_t m_ClipCount = 0;
    double m_SourceStart = 0.0;
};

// The factory makes test elements of the five types while it lives; the
// makers it replaced (the real element kinds) come back afterwards.
class StTestElementKinds {
public:
    StTestElementKinds()
    {
        Replace<SElementBase::kVantrelElement>(0);
        Replace<SElementBase::kFileElement>(1);
        Replace<SElementBase::kBlockElement>(2);
        Replace<SElementBase::kMarkerElement>(3);
        Replace<SElementBase::kMoodMarkerElement>(4);
    }
    ~StTestElementKinds()
    {
        const uint32_t types[] = {1u, 2u, 4u, 8u, 16u};
        for (size_t i = 0; i < 5; ++i)
            SElementFactory::Register(types[i], m_Replaced[i]);
    }
    StTestElementKinds(const StTestElementKinds&) = delete;
    StTestElementKinds& operator=(const StTestElementKinds&) = delete;

private:
    template <SElementBase::eElementType T> static SElementPtr Make() { return SElementPtr(new TestElement(T)); }
    template <SElementBase::eElementType T> void Replace(size_t slot)
    {
        m_Replaced[slot] = SElementFactory::Register(T, &Make<T>);
    }
    SElementFactory::Maker m_Replaced[5] = {};
};

// Records the flags and the prior range (none: (-1,-1)) of each change event
// before passing them on.
class RecordingEditTrack : public SSeqTrackEdit {
public:
    using SSeqTrackEdit::SSeqTrackEdit;
    void HandleChange() override
    {
        handled.push_back(GetChangedFlags().GetFlags());
        priorRanges.push_back(HasOriginalRange() ? *GetOriginalRange() : SRangeTime(STime(-1.0), STime(-1.0)));
        SSeqTrackEdit::HandleChange();
    }
    std::vector<uint32_t> handled;
    std::vector<SRangeTime> priorRanges;
};
