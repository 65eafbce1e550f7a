/*
 * Embeds a project's XML into WAV and AIFF files, reads it back, and checks that a refused or
 * failed embed leaves the file's bytes alone. A typical test writes a short audio file into the
 * fixture's temporary folder, builds a small project in a REVODatabase and hands both to
 * SEmbedProjectData. The result is judged through a second database that reads the project back
 * and by comparing raw file bytes. The XML framework must be up before a database is used, so the
 * fixture starts it before each test and ends it afterwards.
 */
#include "AudioTestFiles.h"
#include "FileAccessSupport.h"
#include "REVODatabase.h"
#include "SEmbedProjectData.h"
#include "SFileSpec.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace tf::test;

namespace {

// The tags are balanced, so the XML is well formed and only its depth can be a reason to refuse
// it. Nested(300) gives 300 opening tags of three characters and 300 closing tags of four, 2,100
// bytes in all.
std::string Nested(int depth)
{
    std::string xml;
    for (int i = 0; i < depth; ++i)
        xml += "<a>";
    for (int i = 0; i < depth; ++i)
        xml += "</a>";
    return xml;
}

class EmbedProjectTest : public ::testing::Test {
protected:
    // If the framework does not start, the failed assertion keeps the test body from running, so
    // no test works on a database without it.
    void SetUp() override { ASSERT_TRUE(REVODatabase::InitializeXMLFramework()); }
    void TearDown() override { REVODatabase::TerminateXMLFramework(); }

    // A short audio file of the format, 1,001 frames of mono 16-bit (odd
    // data size, so the chunk writer pads).
    SFileSpec Audio(const std::string& name, const std::string& format)
    {
        const auto path = m_Dir.path() / name;
        writeAudioFile(path, makeSine(1001, 44100, 440.0, 0.5), format);
        return SFileSpec(SString::FromUTF8(path.string()));
    }
    // Sets the two values that the round trip looks up again, and returns false at the first step
    // that fails. Callers assert on it, because an embed of a half-built project would prove
    // nothing.
    static bool MakeProject(REVODatabase& db, const char16_t* name)
    {
        if (!db.CreateDocument(SString(u"Project")))
            return false;
        REVOBase xml(&db, db.GetDocumentRootNode());
        return xml.SetAttributeString(SString(u"version"), SString(u"101")) &&
               xml.SetValueString(SString(name), SString(u"AdditionalInfo1"));
    }

    ScopedTempDir m_Dir;
};

TEST_F(EmbedProjectTest, WrittenIntoWavAndAiffAndReadBack)
{
    for (const char* format : {"wav", "aiff"}) {
        const SFileSpec audio = Audio(std::string("take.") + format, format);
        const std::string before = readBytes(audio.GetPath().ToUTF8());
        EXPECT_FALSE(SEmbedProjectData::HasEmbeddedProject(audio));

        REVODatabase project;
        // The accented letter shows that text outside ASCII survives the way into the file and
        // back.
        ASSERT_TRUE(MakeProject(project, u"Scene 12 \u00e9"));
        ASSERT_TRUE(SEmbedProjectData::WriteProject(project, audio)) << format;
        EXPECT_TRUE(SEmbedProjectData::HasEmbeddedProject(audio));

        // The audio stays as it was; the chunk follows it.
        const std::string after = readBytes(audio.GetPath().ToUTF8());
        ASSERT_GT(after.size(), before.size());
        // The first eight bytes are the container's id and its size. The size has to grow with the
        // added chunk, so the comparison starts at byte 8 and runs to the old end of the file.
        EXPECT_EQ(after.substr(8, before.size() - 8), before.substr(8));
        EXPECT_NE(after.find("TNR4"), std::string::npos);

        REVODatabase read;
        ASSERT_TRUE(SEmbedProjectData::ReadProject(read, audio)) << format;
        REVOBase xml(&read, read.GetDocumentRootNode());
        EXPECT_EQ(xml.GetValueString(SString(u"AdditionalInfo1")), SString(u"Scene 12 \u00e9"));
        EXPECT_EQ(xml.GetAttributeString(SString(u"version")), SString(u"101"));

        // A second embed is refused and the first project stays.
        REVODatabase second;
        ASSERT_TRUE(MakeProject(second, u"other"));
        EXPECT_FALSE(SEmbedProjectData::WriteProject(second, audio));
        // Compared with the bytes after the first embed, so a refusal that changed anything in the
        // file would show.
        EXPECT_EQ(readBytes(audio.GetPath().ToUTF8()), after);
    }
}

// An embed that the disk refuses part-way (the process's file size limit
// stands for a nearly full disk) leaves the file as it was, and the next
// embed into it succeeds.
TEST_F(EmbedProjectTest, AFailedEmbedLeavesTheFileAsItWas)
{
    for (const char* format : {"wav", "aiff"}) {
        SCOPED_TRACE(format);
        const SFileSpec audio = Audio(std::string("full.") + format, format);
        const std::string path = audio.GetPath().ToUTF8();
        const std::string before = readBytes(path);
        REVODatabase project;
        ASSERT_TRUE(MakeProject(project, u"Scene 12"));

        // Starts as true, so the check after the block passes only if WriteProject itself returned
        // false.
        bool written = true;
        {
            // Leaves room for 64 more bytes, so the write can begin but not complete. The block
            // ends the limit before the file is checked and embedded into again.
            const ScopedFileSizeLimit full(before.size() + 64);
            ASSERT_TRUE(full.IsSet());
            written = SEmbedProjectData::WriteProject(project, audio);
        }
        EXPECT_FALSE(written);
        EXPECT_EQ(readBytes(path), before);
        EXPECT_FALSE(SEmbedProjectData::HasEmbeddedProject(audio));

        // Uses the same project object as the failed attempt, so that attempt must not have
        // spoiled the database either.
        ASSERT_TRUE(SEmbedProjectData::WriteProject(project, audio));
        REVODatabase back;
        ASSERT_TRUE(SEmbedProjectData::ReadProject(back, audio));
    }
}

TEST_F(EmbedProjectTest, FilesWithoutAReadableProjectAreRefused)
{
    REVODatabase read;
    const SFileSpec plain = Audio("plain.wav", "wav");
    EXPECT_FALSE(SEmbedProjectData::ReadProject(read, plain));
    EXPECT_FALSE(SEmbedProjectData::ReadProject(read, SFileSpec(SString(u"/no/such/file.wav"))));

    const auto text = m_Dir.path() / "notes.wav";
    // The name says WAV but the contents do not, so the refusal has to come from looking at the
    // bytes.
    writeBytes(text, "just some text, no container");
    EXPECT_FALSE(SEmbedProjectData::HasEmbeddedProject(SFileSpec(SString::FromUTF8(text.string()))));
    REVODatabase project;
    ASSERT_TRUE(MakeProject(project, u"x"));
    EXPECT_FALSE(SEmbedProjectData::WriteProject(project, SFileSpec(SString::FromUTF8(text.string()))));
    EXPECT_EQ(readBytes(text), "just some text, no container");

    // A chunk whose XML is hostile or broken is refused by the parse.
    const struct {
        const char* name;
        std::string xml;
    } rows[] = {
        {"entity.wav", "<!DOCTYPE P [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><Project>&x;</Project>"},
        {"broken.wav", "<Project><SeqTrack></Project>"},
        {"deep.wav", Nested(300)},
    };
    // The chunk is put together by hand because WriteProject takes a database and so cannot be
    // handed broken text.
    for (const auto& row : rows) {
        const std::string& xml = row.xml;
        const SFileSpec audio = Audio(row.name, "wav");
        std::string bytes = readBytes(audio.GetPath().ToUTF8());
        // RIFF chunks begin at even offsets, so a file of odd length needs a zero byte before the
        // next chunk id.
        if (bytes.size() % 2 != 0)
            bytes += '\0';
        const uint32_t size = static_cast<uint32_t>(xml.size());
        bytes += "TNR4";
        bytes.append(reinterpret_cast<const char*>(&size), 4);
        bytes += xml;
        // The container's size leaves out its own eight-byte header: a file grown to 4,000 bytes
        // stores 3,992. Without this update the new chunk would lie beyond the declared end.
        const uint32_t riff = static_cast<uint32_t>(bytes.size() - 8);
        bytes.replace(4, 4, reinterpret_cast<const char*>(&riff), 4);
        writeBytes(audio.GetPath().ToUTF8(), bytes);
        // Finding the chunk does not depend on its XML being valid, so this is true for each row,
        // and the refusal that follows comes from reading the contents.
        EXPECT_TRUE(SEmbedProjectData::HasEmbeddedProject(audio)) << row.name;
        EXPECT_FALSE(SEmbedProjectData::ReadProject(read, audio)) << row.name;
    }

    // A chunk that claims more bytes than the file holds.
    const SFileSpec cut = Audio("cut.wav", "wav");
    std::string bytes = readBytes(cut.GetPath().ToUTF8());
    if (bytes.size() % 2 != 0)
        bytes += '\0';
    // The size field promises 1,000,000 bytes, while only the ten characters of the XML follow.
    const uint32_t claimed = 1000000;
    bytes += "TNR4";
    bytes.append(reinterpret_cast<const char*>(&claimed), 4);
    bytes += "<Project/>";
    writeBytes(cut.GetPath().ToUTF8(), bytes);
    EXPECT_FALSE(SEmbedProjectData::ReadProject(read, cut));
}

} // namespace
