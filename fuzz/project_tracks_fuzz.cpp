// Feeds arbitrary bytes, as a project fragment, to the reading of track trees
// ("SeqTrack" elements with parameter points and child tracks), of mix
// tracks and of layer mixes ("Mix"). The file table holds a cue file with ten
// layer files whose blocking is the input's first "Cue", if any. Besides not
// crashing or hanging: a numeric track read keeps its point at 0, a mix track
// its first point at 0, no mix describes more than ten layers, every track of
// a tree is found again by its number, and what was read is written again.
#include "FuzzDocument.h"
#include "REVODatabase.h"
#include "SBroadcast.h"
#include "SCueBlockingInfo.h"
#include "SLayerMix.h"
#include "SMixTrack.h"
#include "SParamTrack.h"
#include "SSeqTrack.h"
#include "SSoundFile.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// Every track of the tree, in pre-order, and the point-at-0 rules.
void Walk(SSeqTrack& root, const SSeqTrackBasePtr& track)
{
    uint32_t number = 0;
    Check(root.FindTrackIndex(track.get(), number));
    if (number > 0) {
        uint32_t first = 1;
        Check(root.FindChildTrack(number, first) == track);
    }
    if (auto* param = dynamic_cast<SParamTrack*>(track.get())) {
        Check(param->GetNumParams() > 0 && param->GetParam(0)->GetStart(true) == STime());
        param->GetParamValue(STime(1.0), false);
    }
    if (auto* sequence = dynamic_cast<SSeqTrack*>(track.get())) {
        SLayerMix mix;
        sequence->GetLayerVolumeMixAtTime(mix, STime(0.5));
        for (const SSeqTrackBasePtr& child : sequence->GetChildTracks())
            Walk(root, child);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    REVODatabase db;
    if (!tf::fuzz::ImportDocument(db, data, size))
        return 0;
    std::unique_ptr<SCueBlockingInfo> blocking;
    if (xercesc::DOMNode* cue = db.FindOneOf(SString(u"//Cue"), db.GetDocument()))
        blocking = std::make_unique<SCueBlockingInfo>(&db, cue, nullptr);
    SSoundFile file;
    file.SetBlocking(blocking.get());
    SSoundFileTable files{{SString(u"0"), &file}};
    for (uint32_t i = 1; i <= SLayerMix::kMaxLayers; ++i) {
        auto layer = std::make_shared<SSoundFile>();
        layer->SetLayerNumber(i);
        file.GetCreateFileVector()->push_back(layer);
        files[SString::Formatted(u"0.%u", i)] = layer.get();
    }
    {
        REVOBase xml(&db, db.GetDocumentRootNode());
        if (blocking) {
            std::vector<SLayerMix> mixes;
            blocking->GetMixes(mixes, true);
            for (const SLayerMix& mix : mixes)
                Check(mix.GetLayersUsed() <= SLayerMix::kMaxLayers);
        }
        db.Query(SString(u"//SeqTrack"));
        std::vector<xercesc::DOMNode*> tracks;
        db.GetQueryResults(tracks);
        for (size_t i = 0; i < tracks.size() && i < 4; ++i) {
            boost::shared_ptr<SSeqTrack> root(new SSeqTrack());
            if (root->Serialize(true, &xml, tracks[i], &files, 101))
                Walk(*root, root);
            SMixTrack mixes(&file);
            if (mixes.Serialize(true, &xml, tracks[i], &files, 101)) {
                Check(mixes.GetNumParams() > 0 && mixes.GetParam(0)->GetStart(true) == STime());
                for (const SParamPtr& point : mixes.GetParams())
                    Check(static_cast<const SMixParam&>(*point).GetLayerMix().GetLayersUsed() <= SLayerMix::kMaxLayers);
                mixes.PropagateIntoLayer(root.get(), 10, true);
            }
            REVOBase out(&db, db.GetDocumentRootNode());
            root->Serialize(false, &out, db.GetDocumentRootNode(), &files, 101);
            mixes.Serialize(false, &out, db.GetDocumentRootNode(), &files, 101);
        }
    }
    SBroadcast::Get()->BroadcastAllWaiting();
    return 0;
}
