// Feeds arbitrary bytes, as a library block file, to the cue-blocking and
// block records: every cue is read, its beats, tempo, sections, names, layer
// files and preview are computed, and blocks are inserted, split, merged and
// deleted. Besides not crashing or hanging, successor lists must only ever
// hold block numbers 1 to 220 in ascending order, and a cue never holds more
// blocks than a block file may.
#include "FuzzDocument.h"
#include "REVODatabase.h"
#include "SBlockInfo.h"
#include "SCueBeatInfo.h"
#include "SCueBlockingInfo.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void CheckCompats(const SBlockInfo& block)
{
    std::vector<int32_t> compats;
    block.GetCompats(compats);
    for (size_t i = 0; i < compats.size(); ++i) {
        Check(compats[i] >= 1 && compats[i] <= SBlockInfo::kMaxBlocks);
        Check(i == 0 || compats[i - 1] < compats[i]);
    }
}

void Exercise(REVODatabase& db, xercesc::DOMNode* node)
{
    SCueBlockingInfo cue(&db, node, nullptr);
    const uint32_t count = cue.GetNumBlocks();
    Check(count <= SCueBlockingInfo::kMaxStoredBlocks);
    cue.GetName();
    cue.GetBPM();
    cue.GetBeatsPerBar();
    cue.GetLength();
    cue.GetPreviewLength();
    cue.HasBlocking();
    for (uint32_t n = 1; n <= count; ++n) {
        SBlockInfo* block = cue.Get(n);
        Check(block && block->GetBlockNum() == static_cast<int32_t>(n));
        block->GetName();
        block->GetEnd();
        block->IsBeginning();
        block->IsLayerSilence(3);
        block->GetCompatApproval(static_cast<int32_t>(n));
        CheckCompats(*block);
        if (n <= 8) {
            std::vector<int32_t> refs;
            block->GetReferences(refs);
        }
    }
    cue.GetBlockAtTime(STime(1.0));
    cue.IdentifySections();
    cue.AutonameBlocks();
    cue.LoadBeatData(false);
    for (uint32_t n = 1; n <= count && n <= 4; ++n)
        cue.Get(n)->CalcBeatData();
    int32_t r1 = 0, r2 = 0;
    if (count <= 64) {
        cue.CalcOptimumBeatsPerBlock(0);
        cue.GuessBPMComparison(120, 120, r1, r2);
    }
    std::vector<SCueAudioFileInfo> files;
    cue.GetSoundFiles(files);

    const uint32_t before = cue.GetNumBlocks();
    if (SBlockInfo* inserted = cue.InsertBlock(2))
        Check(cue.GetNumBlocks() == before + 1 && inserted == cue.Get(before == 0 ? 1 : 2));
    cue.ChopBlock(1, STime(0.5));
    cue.MergeBlocks(2);
    cue.MoveBlockEndForward(1, STime(0.1));
    cue.MoveBlockStartReverse(2, STime(0.1));
    cue.DeleteBlock(1, true);
    cue.DeleteBlock(2, false);
    for (uint32_t n = 1; n <= cue.GetNumBlocks() && n <= 16; ++n)
        CheckCompats(*cue.Get(n));
    cue.RemoveUnusedBlocksExport();
    cue.ScaleBlockTimes(0.5f, true);
    cue.RemovePreview();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    REVODatabase db;
    if (!tf::fuzz::ImportDocument(db, data, size))
        return 0;
    db.Query(SString(u"//Cue"));
    std::vector<xercesc::DOMNode*> cues;
    db.GetQueryResults(cues);
    for (size_t i = 0; i < cues.size() && i < 8; ++i)
        Exercise(db, cues[i]);
    return 0;
}
