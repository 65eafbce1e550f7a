/*
 * Checks how a path string is taken apart into folders, title and extension, put together again,
 * resolved against a base and looked up on disk, and how a command line is split into names and
 * values. The expectations for the text work are literal strings, while those for the disk come
 * from a temporary folder and from system calls made next to the class under test. Where a test
 * changes an object, the later checks build on the earlier ones, so their order matters.
 */
#include "WPathUtilities.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Folds the folder parts into one string, so that a single comparison covers their number, order
// and spelling. No folders gives an empty string.
SString Join(const WPathUtilities& p)
{
    SString out;
    for (int32_t i = 0; i < p.GetDirCount(); ++i) {
        if (i)
            out += u"|";
        out += p.GetDir(i);
    }
    return out;
}

TEST(WPathUtilities, SplitsPathsIntoParts)
{
    struct Case {
        const char16_t* text;
        // Passed on as the constructor's second argument. With 1 the last part is a folder even
        // without a closing slash: "/Music" gives the folder "Music" and no title.
        int folder;
        const char16_t* location;
        const char16_t* dirs;
        const char16_t* title;
        const char16_t* ext;
        // Not the opposite of local: the bare name "Rain.wav" and the "//srv" path have 0 in both
        // columns, while "Music\Rain.wav" is relative because a folder comes before the name.
        int relative;
        int local;
    };
    const Case cases[] = {
        {u"/Music/Cues/Rain.wav", 0, u"/Music/Cues/", u"Music|Cues", u"Rain", u"wav", 0, 1},
        // Windows form from stored files: drive letter dropped, backslashes become "/".
        {u"C:\\Music\\Cues\\Rain.wav", 0, u"/Music/Cues/", u"Music|Cues", u"Rain", u"wav", 0, 1},
        {u"C:/Music/Rain.wav", 0, u"/Music/", u"Music", u"Rain", u"wav", 0, 1},
        {u"d:\\", 1, u"/", u"", u"", u"", 0, 1},
        {u"Music\\Rain.wav", 0, u"Music/", u"Music", u"Rain", u"wav", 1, 0},
        {u"\\\\srv\\share\\dir\\a.wav", 0, u"//srv/share/dir/", u"srv|share|dir", u"a", u"wav", 0, 0},
        {u"Rain.wav", 0, u"", u"", u"Rain", u"wav", 0, 0},
        // Extensions hold at most four characters; longer ones stay in the title.
        {u"/a/b.aiff", 0, u"/a/", u"a", u"b", u"aiff", 0, 1},
        {u"/a/c.jpeg", 0, u"/a/", u"a", u"c", u"jpeg", 0, 1},
        {u"Notes.backup", 0, u"", u"", u"Notes.backup", u"", 0, 0},
        {u"archive.tar.gz", 0, u"", u"", u"archive.tar", u"gz", 0, 0},
        {u"x.", 0, u"", u"", u"x", u"", 0, 0},
        // A leading dot names a hidden file, not an extension.
        {u"/home/u/.asoundrc", 0, u"/home/u/", u"home|u", u".asoundrc", u"", 0, 1},
        {u"/Music", 1, u"/Music/", u"Music", u"", u"", 0, 1},
        {u"/Music/Take.01", 1, u"/Music/Take.01/", u"Music|Take.01", u"", u"", 0, 1},
        {u"Music", 1, u"Music/", u"Music", u"", u"", 1, 0},
        {u"\"/My Music/a.wav\"", 0, u"/My Music/", u"My Music", u"a", u"wav", 0, 1},
        {u"", 0, u"", u"", u"", u"", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(SString(c.text).ToUTF8());
        WPathUtilities p(SString(c.text), c.folder, 0);
        EXPECT_EQ(p.GetLocation(), c.location);
        EXPECT_EQ(Join(p), c.dirs);
        EXPECT_EQ(p.GetFileTitle(), c.title);
        EXPECT_EQ(p.GetExtName(), c.ext);
        EXPECT_EQ(p.IsRelativePath(), c.relative);
        EXPECT_EQ(p.IsLocalPath(), c.local);
        // Having a title is what makes a path a file path, so this expectation is derived from the
        // title column. Hence ".asoundrc" counts as a file and "/Music/Take.01" opened as a folder
        // does not.
        EXPECT_EQ(p.IsFilePath(), SString(c.title).IsEmpty() ? 0 : 1);
        EXPECT_EQ(p.GetDrive(), u"");
        // With 1 as second argument the text comes back as it was given, with its quotes, drive
        // letter and backslashes; with 0, as in the tests below, it is joined from the parts.
        EXPECT_EQ(p.GetPath(0, 1), c.text);
    }
}

TEST(WPathUtilities, JoinsPartsBackAndChangesNames)
{
    WPathUtilities p(SString(u"C:/Music/Rain.wav"));
    EXPECT_EQ(p.GetPath(0, 0), u"/Music/Rain.wav");
    EXPECT_EQ(p.GetFileName(), u"Rain.wav");
    EXPECT_EQ(p.GetExtension(), u".wav");
    EXPECT_EQ(SString(static_cast<const char16_t*>(p)), u"/Music/Rain.wav");

    // A folder inside the new name is added to the present location and does not replace it:
    // "/Music/" and "Sub\Snow.aif" give "/Music/Sub/Snow.aif".
    p.SetFileName(SString(u"Sub\\Snow.aif"));
    EXPECT_EQ(p.GetPath(0, 0), u"/Music/Sub/Snow.aif");
    // The extension is passed without its dot, which joining puts in. Only the last part changes;
    // title and folders stay.
    p.SetFileExtension(SString(u"wave"));
    EXPECT_EQ(p.GetPath(0, 0), u"/Music/Sub/Snow.wave");
    p.RemoveFileName();
    EXPECT_EQ(p.GetPath(0, 0), u"/Music/Sub/");
    EXPECT_EQ(p.IsFolderPath(), 1);

    // Too long a name leaves every part empty.
    WPathUtilities tooLong(SString(u"/a/" + std::u16string(300, u'n') + u".wav"));
    EXPECT_EQ(tooLong.GetPath(0, 0), u"");

    // Empty text stays empty; a slash added here would turn "no path" into the root folder.
    EXPECT_EQ(WPathUtilities::AddBackSlash(u"", 0), u"");
    EXPECT_EQ(WPathUtilities::AddBackSlash(u"/Music", 0), u"/Music/");
    EXPECT_EQ(WPathUtilities::AddBackSlash(u"/Music/", 1), u"/Music/");
    EXPECT_EQ(WPathUtilities::RemoveBackSlash(u"/Music/"), u"/Music");
    // These static helpers work on the bare text, so the drive letter survives here, unlike in a
    // parsed path.
    EXPECT_EQ(WPathUtilities::RemoveBackSlash(u"C:\\"), u"C:");
}

TEST(WPathUtilities, SplitsQuotedCommandLines)
{
    // The third argument says that arguments follow the path. The quotes keep the blank in "Prog
    // Files" from ending the path too early.
    WPathUtilities p(SString(u"\"C:\\Prog Files\\app.exe\" -x y"), 0, 1);
    EXPECT_EQ(p.GetPath(0, 0), u"/Prog Files/app.exe");
    EXPECT_EQ(p.GetArgument(-1, 0), u"-x y");
    // Path and arguments are joined without putting the quotes back, so this result cannot be
    // split again at the same place.
    EXPECT_EQ(p.GetPath(1, 0), u"/Prog Files/app.exe -x y");

    WPathUtilities args;
    args.SetArguments(SString(u"/in \"C:\\My File.wav\" -q 5 extra /flag"));
    // A name takes the word after it as its value: "/in" takes the quoted path and "-q" takes 5.
    // "extra" has no name before it and "/flag" no value after it, but each still counts, which
    // makes four. The second argument of GetArgument picks the name with 1 and the value with 0.
    ASSERT_EQ(args.GetArgCount(), 4);
    EXPECT_EQ(args.GetArgument(0, 1), u"in");
    EXPECT_EQ(args.GetArgument(0, 0), u"C:\\My File.wav");
    EXPECT_EQ(args.GetArgument(1, 1), u"q");
    EXPECT_EQ(args.GetArgument(1, 0), u"5");
    EXPECT_EQ(args.GetArgument(2, 1), u"");
    EXPECT_EQ(args.GetArgument(2, 0), u"extra");
    EXPECT_EQ(args.GetArgument(3, 1), u"flag");
    // An index past the last argument answers empty text.
    EXPECT_EQ(args.GetArgument(5, 1), u"");

    // An unterminated quote ends the parsing; what came before stays.
    WPathUtilities broken;
    broken.SetArguments(SString(u"-a 1 \"open"));
    EXPECT_EQ(broken.GetArgCount(), 1);

    WPathUtilities names;
    names.SetArguments(SString(u"/no-cache"));
    // The search ignores case and hyphens, so "NOCACHE" finds "no-cache" at index 0. A search text
    // of nothing but hyphens, or an empty one, matches no argument and gives -1.
    EXPECT_EQ(names.FindArgument(SString(u"NOCACHE")), 0);
    EXPECT_EQ(names.FindArgument(SString(u"--")), -1);
    EXPECT_EQ(names.FindArgument(SString(u"")), -1);
    EXPECT_EQ(names.GetArgument(-1, 0), u"/no-cache");
    names.RemoveArgument(0);
    EXPECT_EQ(names.GetArgCount(), 0);
    // Index -1 stands for the whole argument text, which has to follow the removal too.
    EXPECT_EQ(names.GetArgument(-1, 0), u"");

    WPathUtilities built;
    // A name without a prefix gets "/", while "-n" keeps its own. The value is quoted because it
    // holds a blank.
    built.AddSetArgument(SString(u"out"), SString(u"/A B/x.wav"));
    built.AddSetArgument(SString(u"-n"), SString(u"3"));
    EXPECT_EQ(built.GetArgument(-1, 0), u"/out \"/A B/x.wav\" -n 3");
    // "N" matches the existing "-n", so its value goes from 3 to 4 in place and the stored
    // spelling of the name stays.
    built.AddSetArgument(SString(u"N"), SString(u"4"));
    EXPECT_EQ(built.GetArgument(-1, 0), u"/out \"/A B/x.wav\" -n 4");
    // Removing an index that does not exist leaves both arguments alone.
    built.RemoveArgument(5);
    EXPECT_EQ(built.GetArgCount(), 2);
}

TEST(WPathUtilities, ResolvesAbsoluteAndRelativePaths)
{
    struct Case {
        const char16_t* path;
        const char16_t* base;
        const char16_t* absolute;
        const char16_t* relative;
    };
    // An empty expectation means that there is no answer: a path that is already rooted gets no
    // absolute form, and a relative path, or one on another share than the base, gets no relative
    // form. In the second row ".." takes "Sub" off the base and "." vanishes, leaving
    // "/Base/x/a.wav".
    const Case cases[] = {
        {u"Music\\Rain.wav", u"D:\\Base", u"/Base/Music/Rain.wav", u""},
        {u"../x/./a.wav", u"/Base/Sub/", u"/Base/x/a.wav", u""},
        {u"/Music/Cues/a.wav", u"/Music/", u"", u"Cues/a.wav"},
        {u"/Music/Cues/a.wav", u"/Other/Deep", u"", u"../../Music/Cues/a.wav"},
        {u"/Music/Cues/", u"/Music/", u"", u"Cues/"},
        {u"//srv/share/a.wav", u"/Music/", u"", u""},
        {u"//srv/share/d/a.wav", u"//srv/share/e/", u"", u"../d/a.wav"},
        {u"//srv/share/a.wav", u"//srv/other/", u"", u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(SString(c.path).ToUTF8());
        // Reading the last character needs a path that is not empty, which holds for every row.
        const bool folder = SString(c.path).View().back() == u'/';
        WPathUtilities p(SString(c.path), folder ? 1 : 0, 0);
        EXPECT_EQ(p.GetAbsolutePath(SString(c.base)), c.absolute);
        // One ".." is needed for each base folder that is not shared: "/Other/Deep" shares none
        // with "/Music/Cues/", so two are put in front.
        EXPECT_EQ(p.GetRelativePath(SString(c.base)), c.relative);
    }
}

TEST(WPathUtilities, AnswersFileSystemQuestions)
{
    tf::test::ScopedTempDir dir;
    const auto file = dir / "big.bin";
    {
        // A sparse file beyond 4 GiB checks the 64-bit size.
        const int fd = ::open(file.c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, 5000000000LL), 0);
        ::close(fd);
    }
    WPathUtilities p(SString::FromUTF8(file.string()));
    uint64_t size = 0;
    EXPECT_TRUE(p.GetFileSize(size));
    EXPECT_EQ(size, 5000000000ULL);
    EXPECT_EQ(p.Exists(), 1);
    EXPECT_EQ(p.ExistLocation(), 1);
    EXPECT_EQ(p.GetLongPath(), p.GetPath(0, 0));

    // The first entry is the access time and the second the modification time. They differ so that
    // mixing up the selectors 1 and 2 below would show.
    const struct timespec times[2] = {{1000000000, 0}, {1234567890, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    time_t written = 0, accessed = 0;
    EXPECT_TRUE(p.GetFileTime(written, 2));
    EXPECT_TRUE(p.GetFileTime(accessed, 1));
    EXPECT_EQ(written, 1234567890);
    EXPECT_EQ(accessed, 1000000000);

    EXPECT_EQ(p.IsFileReadOnly(), 0);
    ::chmod(file.c_str(), 0444);
    // The same object now gives another answer, so the file's mode must be read at each call and
    // not kept from the first.
    EXPECT_EQ(p.IsFileReadOnly(), 1);

    WPathUtilities missing(SString::FromUTF8(dir.str() + "none.wav"));
    EXPECT_EQ(missing.Exists(), 0);
    EXPECT_FALSE(missing.GetFileSize(size));
    // The size still held 5000000000 from the earlier call; a failed call has to reset it to 0.
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(missing.GetLongPath(), u"");

    // A folder is no file: its size cannot be read.
    WPathUtilities folder(SString::FromUTF8(dir.str()), 1);
    EXPECT_EQ(folder.Exists(), 1);
    EXPECT_EQ(folder.ExistFile(), 0);
    EXPECT_FALSE(folder.GetFileSize(size));
}

TEST(WPathUtilities, FindsTheVolumeThatHoldsAPath)
{
    tf::test::ScopedTempDir dir;
    WPathUtilities p(SString::FromUTF8(dir.str() + "a.wav"));
    const SString root = p.GetDrivePath();
    ASSERT_FALSE(root.IsEmpty());
    EXPECT_EQ(root.View().back(), u'/');
    // The volume's root must be a leading part of the path itself, closing slash included.
    EXPECT_EQ(p.GetPath(0, 0).View().substr(0, root.Length()), root.View());
    // The root lies on the same file system as the folder.
    struct stat a {
    }, b{};
    ASSERT_EQ(::stat(root.ToUTF8().c_str(), &a), 0);
    ASSERT_EQ(::stat(dir.path().c_str(), &b), 0);
    EXPECT_EQ(a.st_dev, b.st_dev);

    // A path without a root names no volume. For a share, the selector 1 gives the server's name
    // and 0 gives nothing.
    EXPECT_EQ(WPathUtilities(SString(u"Music/a.wav")).GetDrivePath(), u"");
    EXPECT_EQ(WPathUtilities(SString(u"//srv/share/a.wav")).GetDriveLabel(1), u"srv");
    EXPECT_EQ(WPathUtilities(SString(u"//srv/share/a.wav")).GetDriveLabel(0), u"");
}

TEST(WPathUtilities, KnowsTheRunningProgram)
{
    char buffer[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer);
    ASSERT_GT(n, 0);
    WPathUtilities exe(WPathUtilities::kExecutable);
    // readlink writes no closing zero, so the length must come from its result, which the check
    // above has shown to be positive.
    EXPECT_EQ(exe.GetPath(0, 0), SString::FromUTF8(std::string(buffer, static_cast<size_t>(n))));
    EXPECT_EQ(exe.IsFilePath(), 1);

    WPathUtilities line(WPathUtilities::kCommandLine);
    // Only the file names are compared, since a program may be started by a relative path while
    // the link holds the full one.
    EXPECT_EQ(line.GetFileName(), exe.GetFileName());
}

} // namespace
