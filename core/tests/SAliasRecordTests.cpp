/*
 * Feeds alias records built byte by byte to the parser, then to SQuickTime::SetAlias. The first
 * two tests call Parse on plain bytes and look at which path and name win and which records are
 * refused. The third passes the bytes in a memory handle and checks the error code together with
 * the file spec, because a spec can be filled even when the file is missing.
 */
#include "SAliasRecord.h"
#include "SFileSpec.h"
#include "SMemoryHandle.h"
#include "SMovieErrors.h"
#include "SQuickTime.h"
#include "SString.h"

#include "AliasRecordSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using aliastest::AliasRecord;
using aliastest::Text;

namespace {

bool Parse(SAliasRecord& record, const std::vector<uint8_t>& bytes)
{
    return record.Parse(bytes.data(), bytes.size());
}

// A memory handle holding the bytes (the form the atom parameters give).
char** Handle(const std::vector<uint8_t>& bytes)
{
    // The bytes are copied, so the vector may go away; the caller must release the handle.
    char** handle = SMemoryHandle::New(bytes.size());
    std::memcpy(*handle, bytes.data(), bytes.size());
    return handle;
}

} // namespace

TEST(SAliasRecordTest, ReadsThePathAndTheNameItPrefers)
{
    // A two-byte count of 6, then six big-endian UTF-16 units. The unit 0x00E9 becomes the two
    // bytes C3 A9 in the expected UTF-8 name, which must win over the "Caf?.x" of the fixed part.
    const std::vector<uint8_t> unicodeName = {0, 6, 0, 'C', 0, 'a', 0, 'f', 0, 0xE9, 0, '.', 0, 'x'};
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        std::string path, name;
    } cases[] = {
        {"POSIX path", aliastest::PosixAlias("/media/old/cue.wav"), "/media/old/cue.wav", "cue.wav"},
        {"absolute path only", AliasRecord("cue.wav", {{2, Text("Audio:Cues:cue.wav")}}), "Audio:Cues:cue.wav",
         "cue.wav"},
        {"POSIX path before the absolute one",
         AliasRecord("a.wav", {{2, Text("Audio:a.wav")}, {18, Text("/srv/a.wav")}}), "/srv/a.wav", "a.wav"},
        {"name only, an odd item padded", AliasRecord("only.aif", {{0, Text("abc")}}), "", "only.aif"},
        {"Unicode name", AliasRecord("Caf?.x", {{14, unicodeName}}), "", "Caf\xC3\xA9.x"},
    };
    for (const Case& c : cases) {
        SAliasRecord record;
        ASSERT_TRUE(Parse(record, c.bytes)) << c.what;
        EXPECT_EQ(record.GetStoredPath().ToUTF8(), c.path) << c.what;
        EXPECT_EQ(record.GetFileName().ToUTF8(), c.name) << c.what;
        EXPECT_EQ(record.GetVolumeName().ToUTF8(), "Data") << c.what;
    }
}

TEST(SAliasRecordTest, DamagedRecordsAreRefused)
{
    const std::vector<uint8_t> good = aliastest::PosixAlias("/media/cue.wav");
    // Overwrites bytes in place, so the length stays the same. The offsets used below are 4 for
    // the record size, 6 for the version, 10 and 50 for the name lengths, and 152 for the length
    // of the first item, whose tag starts at 150.
    const auto with = [&](size_t at, std::vector<uint8_t> bytes) {
        std::vector<uint8_t> out = good;
        std::copy(bytes.begin(), bytes.end(), out.begin() + long(at));
        return out;
    };
    // Shortens the bytes but leaves the recorded size alone: cutting a single byte already makes
    // the record claim more than there is. A cut to 149 is one byte less than the fixed part.
    const auto cut = [&](size_t size) { return std::vector<uint8_t>(good.begin(), good.begin() + long(size)); };
    const struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"shorter than the fixed part", cut(149)},
        {"record size beyond the bytes", cut(good.size() - 1)},
        {"record size below the fixed part", with(4, {0, 149})},
        {"another version", with(6, {0, 3})},
        {"volume name longer than its field", with(10, {28})},
        {"file name longer than its field", with(50, {64})},
        {"item beyond the record", with(152, {0x7F, 0xFF})},
        {"item header cut", with(4, {0, 152})},
        {"Unicode name longer than its item", AliasRecord("a", {{14, {0, 9, 0, 'a'}}})},
        {"Unicode name without its count", AliasRecord("a", {{14, {0}}})},
    };
    for (const Case& c : cases) {
        SAliasRecord record;
        EXPECT_FALSE(Parse(record, c.bytes)) << c.what;
        // A refused record must not show a path or name picked up before the damage was met.
        EXPECT_TRUE(record.GetStoredPath().IsEmpty() && record.GetFileName().IsEmpty()) << c.what;
    }
}

TEST(SAliasRecordTest, SetAliasNamesTheStoredFileAndSaysWhetherItIsThere)
{
    tf::test::ScopedTempDir dir;
    const std::string present = (dir.path() / "present.wav").string();
    tf::test::WriteFileBytes(dir.path() / "present.wav", "RIFF");
    // The folder "gone" is never created, so the parent of this path is missing as well.
    const std::string missing = (dir.path() / "gone" / "missing.wav").string();

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        long code;
        std::string path;
    } cases[] = {
        {"present", aliastest::PosixAlias(present), SMovieErrors::kNoErr, present},
        {"missing: the stored path", aliastest::PosixAlias(missing), SMovieErrors::kFileNotFoundErr, missing},
        {"no path: the recorded name", AliasRecord("lost.wav", {}), SMovieErrors::kFileNotFoundErr, ""},
    };
    for (const Case& c : cases) {
        SFileSpec spec;
        char** handle = Handle(c.bytes);
        EXPECT_EQ(SQuickTime::SetAlias(spec, handle), c.code) << c.what;
        // The handle goes before the spec is examined, so the spec must not depend on its memory.
        SMemoryHandle::Release(handle);
        if (!c.path.empty()) {
            EXPECT_EQ(spec.GetPath().ToUTF8(), c.path) << c.what;
        }
        // The expected name is what follows the last slash, or the recorded name when the record
        // holds no path.
        EXPECT_EQ(spec.GetFileName().ToUTF8(), c.path.empty() ? "lost.wav" : c.path.substr(c.path.rfind('/') + 1))
            << c.what;
    }

    // A damaged record or none leaves the spec alone.
    SFileSpec spec(SString::FromUTF8(present));
    // 100 bytes are fewer than the 150 of the fixed part, so the record cannot be parsed.
    char** damaged = Handle(std::vector<uint8_t>(100, 0));
    EXPECT_EQ(SQuickTime::SetAlias(spec, damaged), SMovieErrors::kParamErr);
    SMemoryHandle::Release(damaged);
    EXPECT_EQ(SQuickTime::SetAlias(spec, nullptr), SMovieErrors::kParamErr);
    EXPECT_EQ(spec.GetPath().ToUTF8(), present);
}
