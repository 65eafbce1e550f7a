#include "SFileSpec.h"
#include "SFileOps.h"
#include "SRawFile.h"
#include "SVolume.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

SString U(const std::string& utf8)
{
    return SString::FromUTF8(utf8);
}

std::set<std::string> Listing(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

TEST(SFileSpec, ClassifiesTexts)
{
    struct Case {
        const char16_t* text;
        bool folder;
        bool url;
        const char16_t* path;
    };
    const Case cases[] = {
        {u"http://x", false, true, u""},
        {u"HTTPS://Host/a?b=1", false, true, u""},
        {u"http://", false, false, u"http://"},
        {u"C:\\Music\\a b\\c.wav", false, false, u"/Music/a b/c.wav"},
        {u"/Music/Cues", true, false, u"/Music/Cues/"},
        {u"Disk2", false, false, u"Disk2"},
        // An old colon path on a volume that no mount carries stays relative, and
        // construction gives it the system's audio extension.
        {u"NoSuchVolumeXYZ:Cues:Rain", false, false, u"Cues/Rain.kds"},
        {u"NoSuchVolumeXYZ:Cues:Rain.wav", false, false, u"Cues/Rain.wav"},
        {u"NoSuchVolumeXYZ:Cues:", true, false, u"Cues/"},
        {u"NoSuchVolumeXYZ", true, false, u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(SString(c.text).ToUTF8());
        SFileSpec spec(SString(c.text), c.folder);
        EXPECT_EQ(spec.IsRemote(), c.url);
        EXPECT_EQ(spec.GetPath(), c.path);
        EXPECT_EQ(spec.IsValid(), c.url || !SString(c.path).IsEmpty());
    }
    SFileSpec set;
    set.SetPath(SString(u"NoSuchVolumeXYZ:Cues:Rain"));
    EXPECT_EQ(set.GetPath(), u"Cues/Rain");
    EXPECT_FALSE(SFileSpec().IsValid());
}

TEST(SFileSpec, ResolvesTextsAgainstTheProgramFolder)
{
    SFileSpec app;
    app.SetToApplicationPath();
    SFileSpec exe;
    exe.SetToApplicationLocation();
    EXPECT_TRUE(app.IsFolder());
    EXPECT_TRUE(exe.IsFile());
    EXPECT_EQ(exe.GetPathNoFileName(), app.GetPath());
    EXPECT_TRUE(exe.Exists());

    SFileSpec data(SString(u".\\Data\\x.xml"));
    EXPECT_EQ(data.GetPath(), app.GetPath() + SString(u"./Data/x.xml"));
    SFileSpec up(SString(u"../Shared"), true);
    EXPECT_EQ(up.GetPath(), app.GetPath() + SString(u"../Shared/"));
}

TEST(SFileSpec, DerivesNames)
{
    SFileSpec spec(SString(u"/Music/Cues/Rain.backup.wav"));
    EXPECT_EQ(spec.GetFileName(), u"Rain.backup.wav");
    EXPECT_EQ(spec.GetFileNameNoExtension(), u"Rain.backup");
    EXPECT_EQ(spec.GetFileNameExtension(), u"wav");
    EXPECT_EQ(spec.GetPathNoFileName(), u"/Music/Cues/");
    EXPECT_EQ(spec.GetSpecNoFileName().GetPath(), u"/Music/Cues/");
    EXPECT_TRUE(spec.GetSpecNoFileName().IsFolder());
    EXPECT_EQ(spec.GetParentName(), u"Cues");
    EXPECT_EQ(spec.GetGrandparentPath(), u"/Music");
    EXPECT_EQ(spec.GetURL(), u"file:///Music/Cues/Rain.backup.wav");
    EXPECT_EQ(spec.WriteToString(), spec.GetPath());

    SFileSpec longExt(SString(u"/a/Notes.backup"));
    EXPECT_EQ(longExt.GetFileNameExtension(), u"");
    EXPECT_EQ(longExt.GetLongExtension(), u"backup");
    EXPECT_EQ(SFileSpec(SString(u"/a/x.")).GetLongExtension(), u"");

    SFileSpec root(SString(u"/x.wav"));
    EXPECT_EQ(root.GetParentName(), u"/");
    EXPECT_EQ(root.GetGrandparentPath(), u"");

    SFileSpec url(SString(u"http://h/a/b.wav"));
    EXPECT_EQ(url.GetFileName(), u"b.wav");
    EXPECT_EQ(url.GetFileNameNoExtension(), u"b");
    EXPECT_EQ(url.GetFileNameExtension(), u"");
    EXPECT_EQ(url.GetURL(), u"http://h/a/b.wav");
    EXPECT_EQ(url.GetURLNoFileName(), u"http://h/a/b.wav");
    EXPECT_TRUE(url.IsFile());
    EXPECT_TRUE(url.Exists());
    EXPECT_FALSE(url.IsFolder());
    EXPECT_FALSE(url.IsLocal());
    EXPECT_FALSE(url.IsLocked());
    EXPECT_EQ(url.Size(), 0u);

    EXPECT_EQ(SFileSpecBase::String2ValidFileName(SString(u"AC/DC: Live?")), u"AC-DC- Live-");
    EXPECT_EQ(SFileSpecBase::String2ValidFileName(SString(u"a\\b*c\"d<e>f|g")), u"a-b-c-d-e-f-g");
}

TEST(SFileSpec, ComparesPathsAndURLs)
{
    EXPECT_TRUE(SFileSpec(SString(u"/A/b.wav")) == SFileSpec(SString(u"C:\\A\\b.wav")));
    EXPECT_TRUE(SFileSpec(SString(u"/A/b.wav")) != SFileSpec(SString(u"/a/b.wav")));
    EXPECT_TRUE(SFileSpec(SString(u"http://h/a")) == SFileSpec(SString(u"http://h/a")));
    EXPECT_TRUE(SFileSpec(SString(u"http://h/a")) != SFileSpec(SString(u"http://h/b")));
    EXPECT_TRUE(SFileSpec(SString(u"http://h/a")) != SFileSpec());
}

TEST(SFileSpec, ChangesPartsOfThePath)
{
    struct Case {
        const char16_t* start;
        bool startFolder;
        const char16_t* part;
        bool folder;
        const char16_t* result;
    };
    const Case cases[] = {
        {u"/A/f.wav", false, u"Sub", false, u"/A/Sub/f.wav"},
        {u"/A/f.wav", false, u"Sub", true, u"/A/Sub/f.wav/"},
        {u"/A/", true, u"Sub", true, u"/A/Sub/"},
        {u"/A/", true, u"Sub", false, u"/A/Sub"},
        {u"/A/", true, u"Sub\\Deep\\x.wav", false, u"/A/Sub/Deep/x.wav"},
    };
    for (const auto& c : cases) {
        SFileSpec spec(SString(c.start), c.startFolder);
        spec.AppendToPath(SString(c.part), c.folder);
        EXPECT_EQ(spec.GetPath(), c.result) << SString(c.start) << " + " << SString(c.part);
    }

    SFileSpec spec(SString(u"/A/f.wav"));
    spec.SetFileName(SString(u"g.aif"));
    EXPECT_EQ(spec.GetPath(), u"/A/g.aif");
    EXPECT_EQ(spec.SetFileNameExtension(SString(u"wav")), 0);
    EXPECT_EQ(spec.GetPath(), u"/A/g.wav");
    SFileSpec folder(SString(u"/A/"), true);
    EXPECT_EQ(folder.SetFileNameExtension(SString(u"wav")), -1);
    SFileSpec empty;
    EXPECT_EQ(empty.SetFileNameExtension(SString(u"wav")), -1);
    empty.SetFileName(SString(u"x.wav"));
    EXPECT_FALSE(empty.IsValid());

    spec.SetPathAndFileName(SString(u"D:\\Out"), SString(u"mix.wav"));
    EXPECT_EQ(spec.GetPath(), u"/Out/mix.wav");

    SFileSpec temp;
    temp.SetToTempFile(SString(u"t.wav"));
    EXPECT_EQ(temp.GetPath(), U((fs::temp_directory_path() / "t.wav").string()));
}

TEST(SFileSpec, TellsWhatLiesInAFolder)
{
    const SFileSpec folder(SString(u"/A/"), true);
    EXPECT_TRUE(SFileSpec(SString(u"/A/b.wav")).IsInFolder(folder));
    EXPECT_TRUE(SFileSpec(SString(u"/A/Sub/b.wav")).IsInFolder(folder));
    EXPECT_TRUE(folder.IsInFolder(folder));
    EXPECT_FALSE(SFileSpec(SString(u"/a/b.wav")).IsInFolder(folder));
    EXPECT_FALSE(SFileSpec(SString(u"/A/b.wav")).IsInFolder(SFileSpec(SString(u"/A/b.wav"))));
}

TEST(SFileSpec, AddsEscapedURLParameters)
{
    SFileSpec url(SString(u"http://h/s"));
    EXPECT_TRUE(url.AddURLParam(SString(u"q"), SString(u"a&b c%")));
    EXPECT_EQ(url.GetURL(), u"http://h/s?q=a%26b%20c%25");
    EXPECT_TRUE(url.AddURLParam(SString(u"n"), 5));
    EXPECT_EQ(url.GetURL(), u"http://h/s?q=a%26b%20c%25&n=5");
    EXPECT_FALSE(url.AddURLParam(SString(u""), SString(u"v")));
    EXPECT_FALSE(url.AddURLParam(SString(u"e"), SString(u"")));

    SFileSpec open(SString(u"http://h/s?"));
    EXPECT_TRUE(open.AddURLParam(SString(u"k"), SString(u"/:?#[]")));
    EXPECT_EQ(open.GetURL(), u"http://h/s?k=%2F%3A%3F%23%5B%5D");

    // Past 2080 characters nothing changes.
    const SString before = url.GetURL();
    EXPECT_FALSE(url.AddURLParam(SString(u"big"), SString(std::u16string(2100, u'x'))));
    EXPECT_EQ(url.GetURL(), before);
}

TEST(SFileSpec, MakesNamesUnique)
{
    tf::test::ScopedTempDir dir;
    for (const char* name : {"Take.wav", "Take (2).wav", "Mix (7).wav", "Mix (2).wav", "Notes"})
        tf::test::WriteFileBytes(dir / name, "x");

    struct Case {
        const char* name;
        const char* unique;
    };
    const Case cases[] = {
        {"Take.wav", "Take (3).wav"}, {"Take (2).wav", "Take (3).wav"}, {"Mix (7).wav", "Mix (3).wav"},
        {"Notes", "Notes (2)"},       {"Missing.wav", "Missing.wav"},
    };
    for (const auto& c : cases) {
        SFileSpec spec(U(dir.str() + c.name));
        spec.MakeUnique();
        EXPECT_EQ(spec.GetFileName(), U(c.unique)) << c.name;
    }

    SFileSpec folder(U(dir.str()), true);
    folder.MakeUnique();
    EXPECT_EQ(folder.GetPath(), U(dir.str()));

    // The base rule numbers without a blank.
    SFileSpec base(U(dir.str() + "Take.wav"));
    base.SFileSpecBase::MakeUnique();
    EXPECT_EQ(base.GetFileName(), u"Take(2).wav");

    // A URL always "exists": numbering it must not run forever.
    SFileSpec url(SString(u"http://h/a.wav"));
    url.MakeUnique();
    url.SFileSpecBase::MakeUnique();
    EXPECT_EQ(url.GetURL(), u"http://h/a.wav");
}

TEST(SFileSpec, ProbesFoldersForWritingWithoutLeavingAFile)
{
    tf::test::ScopedTempDir dir;
    tf::test::WriteFileBytes(dir / "SJSharksRule", "keep");
    const auto before = Listing(dir.path());

    SFileSpec folder(U(dir.str()), true);
    EXPECT_TRUE(folder.IsWritable());
    EXPECT_EQ(Listing(dir.path()), before);
    EXPECT_EQ(tf::test::ReadFileBytes(dir / "SJSharksRule"), "keep");

    EXPECT_FALSE(SFileSpec(U(dir.str() + "missing/"), true).IsWritable());

    const auto file = dir / "a.wav";
    tf::test::WriteFileBytes(file, "abc");
    SFileSpec spec(U(file.string()));
    EXPECT_TRUE(spec.IsWritable());
    EXPECT_FALSE(spec.IsLocked());
    EXPECT_EQ(spec.Size(), 3u);
    EXPECT_TRUE(spec.IsLocal());
    ::chmod(file.c_str(), 0444);
    EXPECT_FALSE(spec.IsWritable());
    EXPECT_TRUE(spec.IsLocked());
    EXPECT_FALSE(SFileSpec(U(dir.str() + "none.wav")).IsWritable());
    EXPECT_EQ(folder.Size(), 0u);
}

TEST(SFileSpec, RenamesFilesInOneStep)
{
    tf::test::ScopedTempDir dir;
    tf::test::WriteFileBytes(dir / "a.wav", "new");
    tf::test::WriteFileBytes(dir / "b.wav", "old");

    SFileSpec spec(U(dir.str() + "a.wav"));
    EXPECT_EQ(spec.Rename(SString(u"a.wav")), 0);
    EXPECT_EQ(spec.Rename(SString(u"b.wav")), 0);
    EXPECT_EQ(spec.GetFileName(), u"b.wav");
    EXPECT_FALSE(fs::exists(dir / "a.wav"));
    EXPECT_EQ(tf::test::ReadFileBytes(dir / "b.wav"), "new");

    // File names are case-sensitive here, so a change of case is a real rename.
    EXPECT_EQ(spec.Rename(SString(u"B.WAV")), 0);
    EXPECT_TRUE(fs::exists(dir / "B.WAV"));
    EXPECT_FALSE(fs::exists(dir / "b.wav"));

    // A move that fails changes nothing: the folder in the way stays, and so does the file.
    fs::create_directory(dir / "Busy.wav");
    tf::test::WriteFileBytes(dir / "Busy.wav" / "inside", "x");
    EXPECT_EQ(spec.Rename(SString(u"Busy.wav")), -1);
    EXPECT_EQ(spec.GetFileName(), u"B.WAV");
    EXPECT_TRUE(fs::exists(dir / "B.WAV"));
    EXPECT_TRUE(fs::exists(dir / "Busy.wav" / "inside"));

    EXPECT_EQ(SFileSpec(U(dir.str() + "none.wav")).Rename(SString(u"x.wav")), kFileNotFoundErr);
    EXPECT_EQ(SFileSpec(U(dir.str()), true).Rename(SString(u"x")), kFileNotFoundErr);
}

// Rename and DuplicateInPlace keep the file in its folder: a name that leads
// elsewhere is refused and nothing moves.
TEST(SFileSpec, NamesThatLeaveTheFolderAreRefused)
{
    tf::test::ScopedTempDir dir;
    fs::create_directories(dir / "a/b");
    tf::test::WriteFileBytes(dir / "a/b/take.wav", "take");
    SFileSpec spec(U((dir / "a/b/take.wav").string()));
    for (const char16_t* name :
         {u"../../out.wav", u"../out.wav", u"sub/out.wav", u"/tmp/out.wav", u"..", u".", u"", u"..\\out.wav"}) {
        EXPECT_EQ(spec.Rename(SString(name)), -1) << SString(name);
        EXPECT_EQ(SFileOps(spec).DuplicateInPlace(SString(name)), -1) << SString(name);
    }
    EXPECT_EQ(spec.GetFileName(), u"take.wav");
    std::vector<std::string> everything;
    for (const auto& entry : fs::recursive_directory_iterator(dir.path()))
        everything.push_back(fs::relative(entry.path(), dir.path()).string());
    std::sort(everything.begin(), everything.end());
    EXPECT_EQ(everything, (std::vector<std::string>{"a", "a/b", "a/b/take.wav"}));
    // Names with dots that stay in the folder are fine.
    EXPECT_EQ(spec.Rename(SString(u"..take..wav")), 0);
    EXPECT_TRUE(fs::exists(dir / "a/b/..take..wav"));
}

TEST(SFileSpec, HoldsFilesInExclusiveUse)
{
    tf::test::ScopedTempDir dir;
    tf::test::WriteFileBytes(dir / "a.wav", "abc");
    SFileSpec holder(U(dir.str() + "a.wav"));
    SFileSpec other(holder);
    EXPECT_FALSE(other.IsExclusiveUse());
    ASSERT_TRUE(holder.SetExclusiveUse());
    EXPECT_TRUE(other.IsExclusiveUse());
    EXPECT_FALSE(other.SetExclusiveUse());
    SRawFile file;
    EXPECT_FALSE(file.Open(kReadPermission, true, other));

    // A copy never takes the lock over; releasing frees the file.
    SFileSpec copy(holder);
    holder.ReleaseExclusiveUse();
    EXPECT_FALSE(other.IsExclusiveUse());
    EXPECT_TRUE(file.Open(kReadPermission, true, other));
    EXPECT_TRUE(holder.IsExclusiveUse());
    file.Close();

    // Any change of the path releases it too.
    ASSERT_TRUE(holder.SetExclusiveUse());
    holder.SetFileName(SString(u"a.wav"));
    EXPECT_FALSE(other.IsExclusiveUse());

    EXPECT_TRUE(SFileSpec(U(dir.str() + "none.wav")).SetExclusiveUse());
    EXPECT_FALSE(SFileSpec(SString(u"http://h/a")).SetExclusiveUse());
}

TEST(SFileSpec, MatchesVolumeNamesToLabels)
{
    struct Case {
        const char16_t* label;
        const char16_t* name;
        bool matches;
    };
    const Case cases[] = {
        {u"Sound Effects", u"Sound Effects Library", true},
        {u"MUSIC", u"MUSICLIB", false},
        {u"MUSICLIB2", u"MUSICLIB", true},
        {u"disk2", u" DISK2 ", true},
        {u"Disk2", u"Disk3", false},
        {u"", u"Disk2", false},
        {u"Disk2", u"  ", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SFileSpec::MatchesVolumeLabel(SString(c.label), SString(c.name)), c.matches)
            << SString(c.label) << " / " << SString(c.name);
}

TEST(SFileSpec, MovesPathsToTheVolumeThatCarriesAName)
{
    SFileSpec relative(SString(u"Library/x.kds"));
    EXPECT_FALSE(relative.ReplaceDriveLetter(SString(u"Disk2"), false));
    SFileSpec spec(SString(u"/Library/x.kds"));
    EXPECT_FALSE(spec.ReplaceDriveLetter(SString(u"NoSuchVolumeXYZ"), false));
    EXPECT_EQ(spec.GetPath(), u"/Library/x.kds");

    // With a labelled volume on this machine, a path moves below its mount point.
    std::vector<SVolume> volumes;
    SVolume::GetVolumes(volumes);
    for (const auto& volume : volumes) {
        const SString label = volume.GetName();
        if (label.IsEmpty())
            continue;
        SFileSpec moved(SString(u"/Library/x.kds"));
        ASSERT_TRUE(moved.ReplaceDriveLetter(label, false));
        EXPECT_EQ(moved.GetPath().View().substr(moved.GetPath().Length() - 14), u"/Library/x.kds");
        EXPECT_TRUE(SFileSpec::MatchesVolumeLabel(SVolume(moved).GetName(), label));
        // With the check, only a volume on which the path exists will do.
        SFileSpec checked(SString(u"/Library/NoSuchFileXYZ.kds"));
        EXPECT_FALSE(checked.ReplaceDriveLetter(label, true));
        EXPECT_EQ(checked.GetPath(), u"/Library/NoSuchFileXYZ.kds");
        break;
    }
}

} // namespace

namespace {

TEST(SFileSpec, ReadsTheLastWriteTimeInLocalTime)
{
    tf::test::ScopedTempDir dir;
    const auto file = dir / "a.wav";
    tf::test::WriteFileBytes(file, "x");
    const struct timespec times[2] = {{0, UTIME_OMIT}, {1234567890, 0}}; // 2009-02-13 23:31:30 UTC
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);

    tf::test::ScopedEnv zone("TZ", "CET-1");
    ::tzset();
    const SDateTime stamp = SFileSpec(SString::FromUTF8(file.string())).GetTimeStamp();
    ASSERT_TRUE(stamp.IsValid());
    EXPECT_EQ(stamp.GetDBDateTime(), u"2009-02-14 00:31:30");
    EXPECT_FALSE(SFileSpec(SString::FromUTF8(dir.str() + "none.wav")).GetTimeStamp().IsValid());
    EXPECT_FALSE(SFileSpec(SString(u"http://h/a")).GetTimeStamp().IsValid());
}

} // namespace
