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

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

int Usage()
{
    std::fprintf(stderr, "usage: rearrange_grid [--seed N] [--cues K] [--min BLOCKS] [--max BLOCKS] | --file FILE\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    tf::gen::GeneratedFileOptions options;
    options.cues = 4;
    options.maxBlocks = 60;
    const char* file = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--file") == 0 && i + 1 < argc)
            file = argv[++i];
        else if (!options.Take(argc, argv, i))
            return Usage();
    }
    if (!options.IsValid())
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
            const std::string xml = options.FileXML();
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
