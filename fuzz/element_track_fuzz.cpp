// Feeds arbitrary bytes, as a project document, to the element and track
// readers: every "SeqTrack" element is read into an audio track and every
// "Element" into a lone element of its type, then the tracks are edited
// (razor, ripple delete, slides, compaction, trimming), their clips built and
// written back. Besides not crashing or hanging: no element range holds a
// value that is not finite, no start lies below 0 after reading, the elements
// stay in start order, and each names its track.
//
// Block elements are read as themselves (with their block range, index,
// anchor and mix track); one plain kind stands for the other four, so that
// the base's reading is what is exercised there. A block read from a file has
// a block range of finite, non-negative times, its end not before its start,
// and a duration equal to that range's length.
#include "FuzzDocument.h"
#include "REVODatabase.h"
#include "SBroadcast.h"
#include "SElementBase.h"
#include "SElementFactory.h"
#include "SSeqElementBlock.h"
#include "SSeqTrackEdit.h"
#include "SSoundFile.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

class PlainElement : public SElementBase {
public:
    explicit PlainElement(eElementType type) : m_Type(type) {}
    SElementPtr MakeCopy() override
    {
        boost::shared_ptr<PlainElement> copy(new PlainElement(m_Type));
        copy->Copy(*this);
        return copy;
    }
    eElementType GetType() const override { return m_Type; }
    uint32_t GetNumSoundClips() override { return 2; }
    STime GetSoundClipTimings(uint32_t n, SSoundClip& clip) override
    {
        const double half = GetDuration().GetDoubleValue() / 2;
        clip.SetStart(STime(n * half));
        clip.SetSourceRange(STime(n * half), STime((n + 1) * half));
        clip.SetSourceFile(GetSourceFile());
        return STime(half);
    }

private:
    eElementType m_Type;
};

template <SElementBase::eElementType T> SElementPtr Make()
{
    return SElementPtr(new PlainElement(T));
}

bool Finite(const SElementBase& element)
{
    return std::isfinite(element.GetStart().GetDoubleValue()) && std::isfinite(element.GetEnd().GetDoubleValue()) &&
           std::isfinite(element.GetDuration().GetDoubleValue()) &&
           std::isfinite(element.GetLeftFadeLength().GetDoubleValue()) &&
           std::isfinite(element.GetRightFadeLength().GetDoubleValue()) && std::isfinite(element.GetBlockVolume());
}

void CheckBlock(const SElementBase& element)
{
    const auto* block = dynamic_cast<const SSeqElementBlock*>(&element);
    if (block == nullptr)
        return;
    const double start = block->GetBlockRange().GetStart().GetDoubleValue();
    const double end = block->GetBlockRange().GetEnd().GetDoubleValue();
    Check(std::isfinite(start) && std::isfinite(end) && start >= 0.0 && end >= start);
    Check(block->GetVantrelIndex() >= 0);
    Check(block->GetDuration() == block->SElementBase::GetDuration());
}

void CheckTrack(const SSeqTrackEdit& track, bool fresh)
{
    double previous = -1.0;
    for (const SElementPtr& element : track) {
        Check(element->GetTrack() == &track);
        Check(Finite(*element));
        if (fresh)
            CheckBlock(*element);
        if (fresh)
            Check(element->GetStart().GetDoubleValue() >= 0.0);
        Check(element->GetStart().GetDoubleValue() >= previous - 1e-5);
        previous = element->GetStart().GetDoubleValue();
    }
}

void Edit(SSeqTrackEdit& track)
{
    if (track.IsEmpty() || track.GetNumElements() > 2000)
        return;
    const double end = track.GetLength().GetDoubleValue();
    track.RazorElements(STime(end / 3));
    track.DeleteAndSlideElements(SRangeTime(STime(end / 4), STime(end / 2)));
    track.SlideElements(STime(end / 5), STime(-end / 7));
    track.SlideElement(track.GetElement(0), STime(1.5));
    track.CompactElements(SRangeTime(STime(0.0), track.GetLength()));
    track.ElementExtendRight(track.GetElement(track.GetNumElements() / 2), STime(-0.25));
    SBroadcast::Get()->BroadcastAllWaiting();
    track.TrimRange(SRangeTime(STime(end / 10), STime(end * 0.9)));
    track.SlideElementsToStart();
    SBroadcast::Get()->BroadcastAllWaiting();
    track.BuildSoundClipVector();
    CheckTrack(track, false);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = [] {
        SElementFactory::Register(SElementBase::kVantrelElement, &Make<SElementBase::kVantrelElement>);
        SElementFactory::Register(SElementBase::kFileElement, &Make<SElementBase::kFileElement>);
        SElementFactory::Register(SElementBase::kMarkerElement, &Make<SElementBase::kMarkerElement>);
        SElementFactory::Register(SElementBase::kMoodMarkerElement, &Make<SElementBase::kMoodMarkerElement>);
        return true;
    }();
    (void)registered;

    REVODatabase db;
    if (!tf::fuzz::ImportDocument(db, data, size))
        return 0;
    // Files that were never opened: elements hold them, nothing plays them.
    SSoundFile first, second;
    SSoundFileTable files{{SString(u"1"), &first}, {SString(u"2"), &second}, {SString(u"2.1"), &second}};
    {
        REVOBase xml(&db, db.GetDocumentRootNode());
        xml.Query(SString(u"//SeqTrack"));
        std::vector<xercesc::DOMNode*> tracks;
        xml.GetQueryResults(tracks);
        for (size_t i = 0; i < tracks.size() && i < 8; ++i) {
            SSeqTrackEdit track(SSeqTrackBase::kUsageAudio);
            track.Serialize(true, &xml, tracks[i], &files, 0);
            SBroadcast::Get()->BroadcastAllWaiting();
            CheckTrack(track, true);
            Edit(track);
            REVODatabase out;
            if (out.CreateDocument(SString(u"Project"))) {
                REVOBase writer(&out, out.GetDocumentRootNode());
                track.Serialize(false, &writer, out.GetDocumentRootNode(), &files, 0);
            }
        }

        xml.SetDefaultNode(db.GetDocumentRootNode());
        xml.Query(SString(u"//Element"));
        std::vector<xercesc::DOMNode*> elements;
        xml.GetQueryResults(elements);
        for (size_t i = 0; i < elements.size() && i < 64; ++i) {
            const uint32_t type =
                SElementBase::StringToElementType(xml.GetAttributeString(SString(u"type"), elements[i]));
            SElementPtr element = SElementFactory::Create(type);
            if (!element)
                continue;
            if (element->Serialize(true, &xml, elements[i], &files, 0)) {
                Check(Finite(*element));
                CheckBlock(*element);
                Check(element->GetStart().GetDoubleValue() >= 0.0);
                Check(element->GetLeftFadeLength() + element->GetRightFadeLength() <= element->GetDuration() ||
                      element->GetDuration().GetDoubleValue() == 0.0);
                element->Razor(STime(element->GetDuration().GetDoubleValue() / 2), true);
                element->GetParticles();
            }
        }
    }
    SBroadcast::Destroy();
    Check(first.RefCount() == 0 && second.RefCount() == 0);
    return 0;
}
