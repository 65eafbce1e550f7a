// Feeds arbitrary bytes, as a project fragment, to the reading of stored
// arrangements ("KiruSlotArray" elements) against the first cue of the input:
// the slots are read, analysed, edited, searched on from their last slot and
// stored again. Besides not crashing or hanging, the used slots never exceed
// the slots stored, and a block record is only ever handed out for a block of
// the cue.
#include "FuzzDocument.h"
#include "KIRU_New.h"
#include "REVODatabase.h"
#include "SBlockInfo.h"
#include "SCueBlockingInfo.h"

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

void Exercise(REVODatabase& db, xercesc::DOMNode* node, const SCueBlockingInfo* cue)
{
    KIRU engine;
    if (cue)
        engine.SetBlocking(cue);
    // Each search run may take at most a couple of thousand steps.
    double now = 0.0;
    engine.SetSearchTimeSource([&now] { return now += 1.0; });
    REVOBase xml(&db, node);
    engine.Serialize(true, &xml, node, 0);
    const int32_t stored = static_cast<int32_t>(xml.GetCountOf(SString(u"KiruSlot"), node));
    Check(engine.GetSlotsUsed() >= 0 && engine.GetSlotsUsed() <= stored);
    engine.GetName();
    engine.AnalizeSlots();
    for (int32_t i = 0; i < engine.GetSlotsUsed(); ++i) {
        engine.IsSlotSameAsOriginal(i);
        engine.GetClipLayerUsageFlags(i);
        const SBlockInfo* block = engine.GetBlockInfoForSlot(i);
        const int32_t number = engine.GetSlotRef(i).m_BlockNum;
        Check(!block || (number >= 1 && number <= engine.GetBlockCount()));
    }
    const STime middle = engine.GetCurrLength() * STime(0.5);
    engine.FindSlotForTime(middle);
    engine.QuantizeToBeat(middle);
    engine.TrimSlotsAfterTime(middle, true, false);
    engine.ShortenSlot(0, STime(0.25));
    engine.RemoveOneSlot(1);
    KIRU copy(engine);
    if (cue && engine.GetSlotsUsed() > 0 && engine.GetSlotsUsed() < 64) {
        copy.SetCurrentSlot(copy.GetSlotsUsed() - 1);
        copy.BasicSegment(copy.GetSlotRef(copy.GetSlotsUsed() - 1).m_BlockNum, STime(1.0));
    }
    REVOBase out(&db, db.GetDocumentRootNode());
    engine.Serialize(false, &out, db.GetDocumentRootNode(), 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    REVODatabase db;
    if (!tf::fuzz::ImportDocument(db, data, size))
        return 0;
    std::unique_ptr<SCueBlockingInfo> cue;
    if (xercesc::DOMNode* node = db.FindOneOf(SString(u"//Cue"), db.GetDocument()))
        cue = std::make_unique<SCueBlockingInfo>(&db, node, nullptr);
    db.Query(SString(u"//KiruSlotArray"));
    std::vector<xercesc::DOMNode*> arrays;
    db.GetQueryResults(arrays);
    for (size_t i = 0; i < arrays.size() && i < 4; ++i)
        Exercise(db, arrays[i], cue.get());
    return 0;
}
