// The re-arrangement search compared with its recorded results.
//
// A seeded corpus of generated cues is searched with a clock that counts its
// readings (the search reads it once when it starts and once after every
// step, so the readings are the step count) and moves 0.4 ms per reading, so
// that a run gives up after a fixed number of steps instead of a time. Every
// request records what it found, the number of steps, whether it ran out of
// time, the used slots (their count and a hash of their block numbers), the
// length and the fade. The records in tests/data/kiru_recorded_results.txt
// were made by the search as it stood before its data layout was reworked
// for speed; any change of what the search finds, or of how many steps it
// takes to find it, shows up here.
//
// Set TF_RECORD_KIRU_RESULTS=1 to write the file anew (only after a change
// that is meant to change the results, such as a new block file generator).
#include "KiruTestSupport.h"

#include "KIRU_New.h"
#include "REVOBase.h"
#include "REVODatabase.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace kirutest;

namespace {

constexpr uint64_t kSeed = 2121;
// The block counts of the corpus's cues, from small to the largest a cue may
// be given by editing.
const std::pair<int32_t, int32_t> kCueSizes[] = {{10, 30},   {30, 60},   {40, 60},   {60, 100},
                                                 {100, 140}, {130, 200}, {150, 200}, {180, 220}};
const char* const kFileName = "kiru_recorded_results.txt";

// A clock that moves 0.4 ms per reading: a run gives up after 5,000 steps.
struct StepClock {
    int64_t reads = 0;
    STimer::TimeSource Source()
    {
        return [this] { return static_cast<double>(reads++) * 0.4; };
    }
};

uint32_t Hash(const std::vector<int32_t>& blocks)
{
    uint32_t h = 2166136261u; // FNV-1a
    for (int32_t b : blocks) {
        for (int k = 0; k < 4; ++k) {
            h ^= static_cast<uint8_t>(static_cast<uint32_t>(b) >> (8 * k));
            h *= 16777619u;
        }
    }
    return h;
}

// One line: the request, then what the search made of it.
std::string Outcome(const std::string& request, bool found, const StepClock& clock, const KIRU& engine)
{
    const std::vector<int32_t> blocks = SlotBlocks(engine);
    char line[256];
    std::snprintf(line, sizeof line, "%s : %d %d %" PRId64 " %d %.4f %g %08" PRIx32, request.c_str(), found ? 1 : 0,
                  engine.WasSearchTimedOut() ? 1 : 0, clock.reads, engine.GetSlotsUsed(),
                  engine.GetLength().GetDoubleValue(), engine.GetFadeableLength().GetDoubleValue(), Hash(blocks));
    return line;
}

class KiruRecordedResultsTest : public BlockFileTest {
protected:
    // Every request of the corpus, one line each, in a fixed order.
    std::vector<std::string> Run()
    {
        tf::gen::BlockFileGenerator generator(kSeed);
        std::vector<tf::gen::GeneratedCue> made;
        for (const auto& [low, high] : kCueSizes)
            made.push_back(generator.MakeCue(static_cast<int32_t>(made.size()) + 1, low, high));
        Parse(Gen::FileXML(made));

        const double lengths[] = {5, 17, 33, 61, 97, 151, 370};
        std::vector<std::string> lines;
        for (int32_t uid = 1; uid <= static_cast<int32_t>(made.size()); ++uid) {
            std::unique_ptr<SCueBlockingInfo> cue = Cue(std::to_string(uid));
            EXPECT_NE(cue, nullptr);
            if (!cue)
                return lines;
            const int32_t count = static_cast<int32_t>(cue->GetNumBlocks());
            for (int32_t start = 1; start <= count; ++start) {
                if (!cue->Get(static_cast<uint32_t>(start))->IsBeginning())
                    continue;
                for (double length : lengths) {
                    Fit(lines, *cue, start, length, 0.0, false, 0);
                    if (length == 33 || length == 97) {
                        Fit(lines, *cue, start, length, length + 3.0, false, 0);
                        Fit(lines, *cue, start, length, 0.0, true, 0);
                        Fit(lines, *cue, start, length, 0.0, false, count);
                    }
                }
            }
        }
        return lines;
    }

    void Fit(std::vector<std::string>& lines, SCueBlockingInfo& cue, int32_t start, double length, double upper,
             bool loop, int32_t end)
    {
        KIRU engine;
        StepClock clock;
        engine.SetSearchTimeSource(clock.Source());
        SKiruID id(&cue, start, STime(length));
        id.m_bLoopMode = loop;
        id.m_EndBlock = end;
        const bool found = engine.Initialize(id, STime(upper));
        char request[96];
        std::snprintf(request, sizeof request, "%s %d %g %g %d %d", cue.GetID().ToUTF8().c_str(), start, length, upper,
                      loop ? 1 : 0, end);
        lines.push_back(Outcome(request, found, clock, engine));
        const bool plain = upper == 0.0 && !loop && end == 0;
        if (!found || engine.GetSlotsUsed() < 4 || !plain || (length != 33 && length != 151))
            return;

        // Re-fill a found version from its third slot: to its last block, in
        // windows around where that block now begins, and as a basic segment.
        const int32_t last = engine.GetSlotsUsed() - 1;
        const int32_t from = engine.GetSlotRef(2).m_BlockNum;
        const int32_t to = engine.GetSlotRef(last).m_BlockNum;
        const double lastStart = engine.GetSlotRef(last).m_SlotRange.GetStart().GetDoubleValue();
        {
            KIRU segment(engine);
            StepClock segmentClock;
            segment.SetSearchTimeSource(segmentClock.Source());
            segment.SetCurrentSlot(2);
            const bool ok = segment.SegmentSearch(from, to, STime(lastStart - 2.0), STime(lastStart + 2.0), 1);
            lines.push_back(Outcome(std::string(request) + " segment", ok, segmentClock, segment));
        }
        {
            KIRU segment(engine);
            StepClock segmentClock;
            segment.SetSearchTimeSource(segmentClock.Source());
            segment.SetCurrentSlot(2);
            const bool ok = segment.BasicSegment(from, segment.GetSlotRef(2).m_SlotRange.GetStart());
            lines.push_back(Outcome(std::string(request) + " basic", ok, segmentClock, segment));
        }
    }
};

std::string DataPath()
{
    return std::string(TF_TEST_DATA_DIR) + kFileName;
}

} // namespace

TEST_F(KiruRecordedResultsTest, SearchFindsWhatItFoundWhenRecorded)
{
    const std::vector<std::string> lines = Run();
    ASSERT_GT(lines.size(), 500u);

    const char* record = std::getenv("TF_RECORD_KIRU_RESULTS");
    if (record && std::string(record) == "1") {
        std::ofstream out(DataPath(), std::ios::binary | std::ios::trunc);
        ASSERT_TRUE(out) << DataPath();
        out << "# request: cue start length upper loop end : found timed-out steps slots length fade hash\n";
        for (const std::string& line : lines)
            out << line << '\n';
        ASSERT_TRUE(out.good());
        GTEST_SKIP() << "recorded " << lines.size() << " results in " << DataPath();
    }

    std::ifstream in(DataPath(), std::ios::binary);
    ASSERT_TRUE(in) << DataPath();
    std::vector<std::string> recorded;
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#')
            recorded.push_back(line);
    ASSERT_EQ(recorded.size(), lines.size());
    int mismatches = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] == recorded[i])
            continue;
        if (++mismatches <= 20)
            ADD_FAILURE() << "recorded: " << recorded[i] << "\n   now:      " << lines[i];
    }
    EXPECT_EQ(mismatches, 0);
}

// The corpus reaches the corners the comparison is meant to cover.
TEST_F(KiruRecordedResultsTest, CorpusCoversFoundFailedAndTimedOutSearches)
{
    std::ifstream in(DataPath(), std::ios::binary);
    ASSERT_TRUE(in) << DataPath();
    int found = 0, failed = 0, timedOut = 0, faded = 0, segments = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line.substr(line.find(" : ") + 3));
        int ok = 0, limit = 0;
        long long steps = 0;
        int used = 0;
        double length = 0, fade = 0;
        fields >> ok >> limit >> steps >> used >> length >> fade;
        ASSERT_TRUE(fields) << line;
        (ok ? found : failed)++;
        timedOut += limit;
        faded += fade > 0 ? 1 : 0;
        segments += line.find("segment") != std::string::npos ? 1 : 0;
    }
    EXPECT_GT(found, 100);
    EXPECT_GT(failed, 10);
    EXPECT_GT(timedOut, 0);
    EXPECT_GT(faded, 10);
    EXPECT_GT(segments, 10);
}
