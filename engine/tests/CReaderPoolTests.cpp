/*
 * Checks how audio files are opened through a session's reader pool, both directly and by way of a
 * region. Paths are matched by exact case, files tagged "KDSS" must play just as "RIFF" ones do,
 * and input that cannot be read must give a null reader or an error code. Each test writes its own
 * files into a temporary directory, and a region reaches the pool through the session it was built
 * with. File bytes are compared before and after opening, which shows that reading never alters
 * them.
 */
#include "CAudioRegion.h"
#include "CAudioSession.h"
#include "AudioTestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace tf::test;
namespace fs = std::filesystem;

namespace {

// Reads all frames of a region at its file's rate.
std::vector<std::vector<float>> readWhole(CAudioRegion& region, int channels)
{
    std::vector<std::vector<float>> out(size_t(channels), std::vector<float>(region.len()));
    // These point into the inner vectors of out, so out must not be resized between here and the
    // read.
    std::vector<float*> ptrs;
    for (auto& ch : out)
        ptrs.push_back(ch.data());
    std::uint64_t advance = 0;
    int error = 0;
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value.
    EXPECT_EQ(region.readSamples(0, ptrs.data(), channels, (unsigned long)region.len(), advance, error), region.len());
    return out;
}

// Compares exactly, without a tolerance, and only over the frames in got. A mismatch ends this
// helper but not the calling test.
void expectSamples(const std::vector<std::vector<float>>& got, const AudioData& data)
{
    for (size_t c = 0; c < got.size(); ++c)
        for (size_t i = 0; i < got[c].size(); ++i)
            ASSERT_EQ(got[c][i], float(data.sample(int(c), i))) << "channel " << c << " frame " << i;
}

TEST(CReaderPoolTest, RegionsOfOnePathShareOneReaderAndPathsDifferingInCaseAreTwoFiles)
{
    ScopedTempDir dir;
    const auto lower = makeNoise(2, 500, 48000, 16, 1);
    // Another length and seed than the first file, so a mix-up shows in the length (700, not 500)
    // as well as in the samples. The two names need a case-sensitive file system to exist side by
    // side.
    const auto upper = makeNoise(2, 700, 48000, 16, 2);
    writeAudioFile(dir / "cue.wav", lower, "wav");
    writeAudioFile(dir / "CUE.wav", upper, "wav");

    CAudioSession session;
    CReaderPool& pool = session.readerPool();
    auto* a = pool.readerForFile(jpath(dir / "cue.wav"));
    auto* b = pool.readerForFile(jpath(dir / "cue.wav"));
    auto* c = pool.readerForFile(jpath(dir / "CUE.wav"));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    ASSERT_NE(c, nullptr);
    EXPECT_NE(a, c);
    EXPECT_EQ(pool.numReaders(), 2);

    CAudioRegion region(&session);
    int error = -1;
    ASSERT_TRUE(region.setFilepath(jpath(dir / "CUE.wav"), error));
    EXPECT_EQ(region.fileLength(), 700u);
    expectSamples(readWhole(region, 2), upper);
    // The region took the reader already open for this path, so the count stays at 2.
    EXPECT_EQ(pool.numReaders(), 2);
}

struct LibraryCase {
    const char* name;
    bool tagged; // "KDSS" on disk
    bool readOnly;
};

class LibraryFileTest : public ::testing::TestWithParam<LibraryCase> {};

TEST_P(LibraryFileTest, PlaysAsWaveAndIsNeverWritten)
{
    ScopedTempDir dir;
    const auto data = makeNoise(2, 1200, 44100, 16, 7);
    const auto path = dir / "cue.kds";
    if (GetParam().tagged)
        writeLibraryFile(path, data);
    else
        writeAudioFile(path, data, "wav");
    // Without write permission, opening cannot depend on changing the file's tag on disk.
    if (GetParam().readOnly)
        fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const std::string before = readBytes(path);

    {
        // The region and session are gone before the bytes are read again, so a write made while
        // closing would be noticed too.
        CAudioSession session;
        CAudioRegion region(&session);
        // Starts at a value other than 0, so the check below proves that success sets the code.
        int error = -1;
        ASSERT_TRUE(region.setFilepath(jpath(path), error));
        EXPECT_EQ(error, 0);
        EXPECT_EQ(region.sampleRate(), 44100);
        EXPECT_EQ(region.numChannels(), 2u);
        expectSamples(readWhole(region, 2), data);
    }
    EXPECT_EQ(readBytes(path), before);
    // Confirms the test file itself carried the intended tag.
    EXPECT_EQ(before.substr(0, 4), GetParam().tagged ? "KDSS" : "RIFF");
}

INSTANTIATE_TEST_SUITE_P(Tags, LibraryFileTest,
                         ::testing::Values(LibraryCase{"Tagged", true, false},
                                           LibraryCase{"TaggedReadOnly", true, true},
                                           LibraryCase{"AlreadyRiff", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CReaderPoolTest, FilesWithoutAReadableFormatGiveNoReaderAndStayUnchanged)
{
    ScopedTempDir dir;
    const auto data = makeNoise(1, 300, 48000, 16, 3);
    writeLibraryFile(dir / "good.kds", data);
    const std::string tagged = readBytes(dir / "good.kds");

    struct Case {
        const char* file;
        std::string bytes;
    };
    // The first entry gives its length of 4 explicitly, since the literal would otherwise end at
    // its zero byte. substr(4) keeps everything after the tag, so only the tag differs from a good
    // file.
    const std::vector<Case> cases = {
        {"zero.kds", std::string("KDS\0", 4) + tagged.substr(4)}, // tag cut short by a zero byte
        {"other.kds", "KDSX" + tagged.substr(4)},                 // last letter changed
        {"short.kds", "KD"},                                      // shorter than the tag
        {"text.wav", "not audio at all"},
    };
    // Shared by all cases, so the final count of 0 shows that no failed attempt left a reader in
    // the pool.
    CAudioSession session;
    for (const auto& c : cases) {
        writeBytes(dir / c.file, c.bytes);
        EXPECT_EQ(session.readerPool().readerForFile(jpath(dir / c.file)), nullptr) << c.file;
        EXPECT_EQ(readBytes(dir / c.file), c.bytes) << c.file;
    }
    EXPECT_EQ(session.readerPool().readerForFile(jpath(dir / "missing.wav")), nullptr);
    EXPECT_EQ(session.readerPool().readerForFile("relative.wav"), nullptr);
    EXPECT_EQ(session.readerPool().numReaders(), 0);

    CAudioRegion region(&session);
    int error = 0;
    EXPECT_FALSE(region.setFilepath(jpath(dir / "missing.wav"), error));
    EXPECT_EQ(error, 1);
    EXPECT_FALSE(region.setFilepath("", error));
    EXPECT_EQ(error, 2);
}

} // namespace
