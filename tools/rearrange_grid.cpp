// rearrange_grid: runs the re-arrangement test harness over the cues of a
// block file and prints, per cue, its grid result and its one-line summary.
//
//   rearrange_grid [--seed N] [--cues K] [--min BLOCKS] [--max BLOCKS]
//   rearrange_grid --file BLOCKFILE.pwx
//
// Without --file the cues come from the seeded block file generator (the same
// seed gives the same cues). For each cue the harness tests every beginning
// block at every grid length (1 to 25 s, 30, 60, 120, 300 and 2000 s) and the
// tool prints one line "grid <uid>: <cells with a version>/<cells>
// (<changed>)" followed by the cue's tab-separated summary. Exit code 0 on
// success, 2 for bad arguments, 1 when the block file cannot be read.
#include "../testsupport/BlockFileGenerator.h"

#include "REVOBase.h"
#include "REVODatabase.h"
#include "SCueBlockingInfo.h"
#include "SFileSpec.h"
#include "SKiruTester.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

bool ParseNumber(const char* text, long long& value)
{
    const char* end = text + std::strlen(text);
    const auto result = std::from_chars(text, end, value);
    return result.ec == std::errc() && result.ptr == end;
}

int Usage()
{
    std::fprintf(stderr, "usage: rearrange_grid [--seed N] [--cues K] [--min BLOCKS] [--max BLOCKS] | --file FILE\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    long long seed = 1, cues = 4, minBlocks = 10, maxBlocks = 60;
    const char* file = nullptr;
    for (int i = 1; i < argc; ++i) {
        long long* target = nullptr;
        if (std::strcmp(argv[i], "--seed") == 0)
            target = &seed;
        else if (std::strcmp(argv[i], "--cues") == 0)
            target = &cues;
        else if (std::strcmp(argv[i], "--min") == 0)
            target = &minBlocks;
        else if (std::strcmp(argv[i], "--max") == 0)
            target = &maxBlocks;
        else if (std::strcmp(argv[i], "--file") == 0 && i + 1 < argc) {
            file = argv[++i];
            continue;
        } else
            return Usage();
        if (i + 1 >= argc || !ParseNumber(argv[++i], *target))
            return Usage();
    }
    if (cues < 1 || minBlocks < 1 || maxBlocks > 220 || minBlocks > maxBlocks)
        return Usage();

    if (!REVODatabase::InitializeXMLFramework())
        return 1;
    int status = 0;
    {
        std::unique_ptr<REVODatabase> db;
        if (file) {
            const SFileSpec spec(SString::FromUTF8(file));
            db = std::make_unique<REVODatabase>(&spec);
            if (!db->Open()) {
                std::fprintf(stderr, "cannot read %s\n", file);
                status = 1;
            }
        } else {
            tf::gen::BlockFileGenerator generator(static_cast<uint64_t>(seed));
            std::vector<tf::gen::GeneratedCue> made;
            for (long long c = 1; c <= cues; ++c)
                made.push_back(generator.MakeCue(static_cast<int32_t>(c), static_cast<int32_t>(minBlocks),
                                                 static_cast<int32_t>(maxBlocks)));
            const std::string xml = tf::gen::BlockFileGenerator::FileXML(made);
            db = std::make_unique<REVODatabase>();
            if (!db->ImportXMLString(reinterpret_cast<const uint8_t*>(xml.data()), static_cast<uint32_t>(xml.size())))
                status = 1;
        }
        if (status == 0) {
            std::vector<xercesc::DOMNode*> nodes;
            REVOBase root(db.get(), db->GetDocumentRootNode());
            root.Query(u"//Cue");
            root.GetQueryResults(nodes);
            for (xercesc::DOMNode* node : nodes) {
                SCueBlockingInfo cue(db.get(), node, nullptr);
                SKiruTester tester(&cue);
                tester.TestAllCells();
                int found = 0, cells = 0, changed = 0;
                for (const auto& [start, durations] : tester.GetTestCellMap())
                    for (const auto& [duration, cell] : durations) {
                        ++cells;
                        found += cell.VariationExists() ? 1 : 0;
                        changed += cell.GetChangedState() > kChangedUnchanged ? 1 : 0;
                    }
                SString line;
                tester.CueNutritionalValueTest(line);
                std::printf("grid %s: %d/%d (%d)\n%s\n", cue.GetID().ToUTF8().c_str(), found, cells, changed,
                            line.ToUTF8().c_str());
            }
        }
    }
    REVODatabase::TerminateXMLFramework();
    return status;
}
