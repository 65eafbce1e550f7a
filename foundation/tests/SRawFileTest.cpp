#include "SRawFile.h"

#include "FileSpecSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sys/resource.h>

namespace {

namespace fs = std::filesystem;

using tf::test::Spec;

std::string Utf16(const std::u16string& text)
{
    std::string bytes;
    for (char16_t c : text) {
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>(c >> 8));
    }
    return bytes;
}

class SRawFileTest : public ::testing::Test {
protected:
    tf::test::ScopedTempDir m_Dir;
    fs::path Path(const char* name) const { return m_Dir / name; }
};

TEST_F(SRawFileTest, WritesTextInBothModes)
{
    SRawFile binary(Spec(Path("b.txt")));
    ASSERT_TRUE(binary.Open(kWritePermission, true));
    EXPECT_EQ(binary.Write(SString(u"abc")), 10);
    EXPECT_TRUE(binary.Close());
    EXPECT_EQ(tf::test::ReadFileBytes(Path("b.txt")), std::string("a\0b\0c\0\n\0\n\0", 10));

    SRawFile text(Spec(Path("t.txt")));
    text.SetExtraNewline(false);
    ASSERT_TRUE(text.Open(kWritePermission, false));
    EXPECT_EQ(text.Write(SString(u"abc")), 4);
    EXPECT_EQ(text.Write(SString(u"\u00E9")), 3);
    EXPECT_TRUE(text.Close());
    EXPECT_EQ(tf::test::ReadFileBytes(Path("t.txt")), "abc\n\xC3\xA9\n");
}

TEST_F(SRawFileTest, WholeFileWriteReplacesTheFile)
{
    tf::test::WriteFileBytes(Path("f.bin"), std::string(100, 'o'));
    SRawFile file(Spec(Path("f.bin")), kWritePermission);
    ASSERT_TRUE(file.Open(true));
    EXPECT_EQ(file.Write(SDataBlock("0123456789", 10, 0)), 10);
    // Until the file is closed the old contents stay in place.
    EXPECT_EQ(tf::test::ReadFileBytes(Path("f.bin")), std::string(100, 'o'));
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(tf::test::ReadFileBytes(Path("f.bin")), "0123456789");
    EXPECT_EQ(std::distance(fs::directory_iterator(m_Dir.path()), fs::directory_iterator()), 1);

    // A write given up on purpose replaces nothing and leaves no temporary file.
    ASSERT_TRUE(file.Open(true));
    EXPECT_EQ(file.Write(SDataBlock("abandoned", 9, 0)), 9);
    EXPECT_FALSE(file.Discard());
    EXPECT_EQ(tf::test::ReadFileBytes(Path("f.bin")), "0123456789");
    EXPECT_EQ(std::distance(fs::directory_iterator(m_Dir.path()), fs::directory_iterator()), 1);

    // A read-only file is not replaced.
    fs::permissions(Path("f.bin"), fs::perms::owner_read);
    EXPECT_FALSE(file.Open(true));
    EXPECT_FALSE(SRawFile(Spec(Path("missing/x.bin")), kWritePermission).Open(true));
}

TEST_F(SRawFileTest, FailedWriteLeavesTheOldFile)
{
    tf::test::WriteFileBytes(Path("keep.bin"), "previous contents");
    SRawFile file(Spec(Path("keep.bin")), kWritePermission);
    ASSERT_TRUE(file.Open(true));

    // Let the file system refuse the write half-way: a file size limit.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    rlimit limited = old;
    limited.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    const int32_t written = file.Write(SDataBlock(10000, 'x'));
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(written, -1);
    EXPECT_FALSE(file.Close());
    EXPECT_EQ(tf::test::ReadFileBytes(Path("keep.bin")), "previous contents");
    EXPECT_EQ(std::distance(fs::directory_iterator(m_Dir.path()), fs::directory_iterator()), 1);
}

TEST_F(SRawFileTest, ReadWriteModeUpdatesInPlace)
{
    tf::test::WriteFileBytes(Path("f.bin"), std::string(100, 'o'));
    SRawFile file(Spec(Path("f.bin")));
    ASSERT_TRUE(file.Open(kReadWritePermission, true));
    EXPECT_EQ(file.Write(SDataBlock("0123456789", 10, 0)), 10);
    EXPECT_EQ(file.GetFileSize(), 100);
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(tf::test::ReadFileBytes(Path("f.bin")), "0123456789" + std::string(90, 'o'));

    // Mode 3 creates a missing file.
    EXPECT_TRUE(SRawFile(Spec(Path("new.bin"))).Open(kReadWritePermission, false));
    EXPECT_TRUE(fs::exists(Path("new.bin")));
}

TEST_F(SRawFileTest, ChecksRequestsAgainstTheMode)
{
    tf::test::WriteFileBytes(Path("twelve.bin"), "0123456789AB");
    SRawFile file(Spec(Path("twelve.bin")));
    EXPECT_FALSE(file.Open(kNoPermission, true));
    EXPECT_FALSE(SRawFile(Spec(Path("none.bin"))).Open(kReadPermission, true));

    SDataBlock block;
    ASSERT_TRUE(file.Open(kReadPermission, false));
    EXPECT_EQ(file.Read(block, 20, true), 0); // blocks need binary mode
    EXPECT_EQ(file.Write(SString(u"x")), 0);
    EXPECT_EQ(file.Write(SDataBlock("x", 1, 0)), 0);

    ASSERT_TRUE(file.Open(kReadPermission, true));
    EXPECT_EQ(file.Read(block, 20, true), 12);
    EXPECT_EQ(block.GetSize(), 12u);
    EXPECT_EQ(file.Read(block, 20, true), 0);
    EXPECT_TRUE(file.SetPos(1000));
    EXPECT_EQ(file.GetFileSize(), 12);
    EXPECT_EQ(file.GetPos(), 1000);
    EXPECT_TRUE(file.Rewind());
    SDataBlock four(4, 0);
    EXPECT_EQ(file.Read(four, 20, false), 4); // into the present buffer
    EXPECT_EQ(std::string(reinterpret_cast<char*>(four.GetPtr()), 4), "0123");

    // A copy shares the open file; it stays open until both let go.
    SRawFile copy(file);
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(copy.Read(four, 4, true), 4);
    EXPECT_TRUE(copy.Close());
    EXPECT_FALSE(copy.Close());
    EXPECT_EQ(copy.GetPos(), 0);

    SRawFile writer(Spec(Path("w.bin")), kWritePermission);
    ASSERT_TRUE(writer.Open(true));
    EXPECT_EQ(writer.Read(block, 4, true), 0);
    SString text(u"unchanged");
    EXPECT_EQ(writer.Read(text, false), 0);
    EXPECT_EQ(text, u"unchanged");
}

TEST_F(SRawFileTest, OpensTheStoredOrAGivenSpec)
{
    tf::test::WriteFileBytes(Path("a.txt"), "first");
    tf::test::WriteFileBytes(Path("b.txt"), "second");
    SRawFile file(Spec(Path("a.txt")));
    SString text;
    ASSERT_TRUE(file.Open(kReadWritePermission, false, SFileSpec()));
    file.ReadWholeFile(text);
    EXPECT_EQ(text, u"first");
    ASSERT_TRUE(file.Open(kReadPermission, false, Spec(Path("b.txt"))));
    file.ReadWholeFile(text);
    EXPECT_EQ(text, u"second");
    EXPECT_EQ(file.GetSpec().GetFileName(), u"b.txt");
}

TEST_F(SRawFileTest, ReadsUtf16LinesInBinaryMode)
{
    const std::u16string longLine(5000, u'L');
    tf::test::WriteFileBytes(Path("u.txt"), Utf16(u"\uFEFFline one\r\n  line two \n" + longLine + u"\rline\u00E9four"));
    SRawFile file(Spec(Path("u.txt")));
    ASSERT_TRUE(file.Open(kReadPermission, true));
    SString line;
    EXPECT_EQ(file.Read(line, false), 9);
    EXPECT_EQ(line, u"\uFEFFline one"); // a byte-order mark stays part of line 1
    file.Read(line, false);
    EXPECT_EQ(line, u"line two");
    EXPECT_EQ(file.Read(line, false), 5000);
    EXPECT_EQ(line.Str(), longLine);
    file.Read(line, false);
    EXPECT_EQ(line, u"line\u00E9four");
    EXPECT_EQ(file.Read(line, false), 0);
}

TEST_F(SRawFileTest, ReadsTextLinesInTextMode)
{
    tf::test::WriteFileBytes(Path("t.txt"), "first\nsecond\r\n\xC3\xA9third");
    SRawFile file(Spec(Path("t.txt")));
    ASSERT_TRUE(file.Open(kReadPermission, false));
    SString line;
    file.Read(line, false);
    EXPECT_EQ(line, u"first");
    file.Read(line, false);
    EXPECT_EQ(line, u"second");
    file.Read(line, false);
    EXPECT_EQ(line, u"\u00E9third");
    EXPECT_EQ(file.Read(line, false), 0);
}

TEST_F(SRawFileTest, ReadsWholeTextFilesExactly)
{
    const auto letters = [](size_t size) {
        std::string bytes;
        for (size_t i = 0; i < size; ++i)
            bytes.push_back(static_cast<char>('a' + i % 26));
        return bytes;
    };
    SRawFile file;
    SString text;

    // Blanks at the 8192-byte boundary.
    std::string plain = letters(20000);
    plain[8191] = ' ';
    plain[8192] = ' ';
    tf::test::WriteFileBytes(Path("plain.txt"), plain);
    ASSERT_TRUE(file.Open(kReadPermission, false, Spec(Path("plain.txt"))));
    EXPECT_EQ(file.ReadWholeFile(text), 20000);
    EXPECT_EQ(text.ToUTF8(), plain);

    // A line end at a boundary, a whole piece of blanks, a two-byte character split
    // by a boundary, a carriage return and line feed.
    std::string bytes = letters(40000);
    bytes.replace(8191, 2, "\n ");
    bytes.replace(16000, 9000, std::string(9000, ' '));
    bytes.replace(32767, 2, "\xC3\xA9");
    bytes.replace(35000, 2, "\r\n");
    tf::test::WriteFileBytes(Path("mixed.txt"), bytes);
    ASSERT_TRUE(file.Open(kReadPermission, false, Spec(Path("mixed.txt"))));
    std::string expected = bytes;
    expected.replace(35000, 2, "\n");
    EXPECT_EQ(file.ReadWholeFile(text), static_cast<int32_t>(SString::FromUTF8(expected).Length()));
    EXPECT_EQ(text.ToUTF8(), expected);

    // The ends are trimmed, as every caller expects.
    tf::test::WriteFileBytes(Path("blank.txt"), std::string(8192, ' ') + "tail\n\n");
    ASSERT_TRUE(file.Open(kReadPermission, false, Spec(Path("blank.txt"))));
    file.ReadWholeFile(text);
    EXPECT_EQ(text, u"tail");

    // Older 8-bit files that are not UTF-8 are read as Latin-1.
    tf::test::WriteFileBytes(Path("latin.txt"), "caf\xE9");
    ASSERT_TRUE(file.Open(kReadPermission, false, Spec(Path("latin.txt"))));
    file.ReadWholeFile(text);
    EXPECT_EQ(text, u"caf\u00E9");

    tf::test::WriteFileBytes(Path("wide.txt"), Utf16(u" wide \u65E5\n"));
    ASSERT_TRUE(file.Open(kReadPermission, true, Spec(Path("wide.txt"))));
    file.ReadWholeFile(text);
    EXPECT_EQ(text, u"wide \u65E5");
}

} // namespace
