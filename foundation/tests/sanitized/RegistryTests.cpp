/*
 * Checks a registry-like store that keeps keys as folders and their values as lines of a
 * values.txt file, and the typed preferences built on top of it. The tests write through a WRegKey
 * or an SPrefs object, then read back through a fresh object or look at the raw file, so both the
 * interface and the stored form are pinned. Each test first sets up a ScopedHome, because per-user
 * keys are resolved below its path. The machine-wide tree lies inside the per-user one unless an
 * environment variable places it elsewhere. Child processes stand in for concurrent programs and
 * for another user.
 */
#include "SPrefs.h"
#include "TestSupport.h"
#include "WRegKey.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using tf::test::ReadFileBytes;
using tf::test::ScopedEnv;
using tf::test::ScopedHome;
using tf::test::WriteFileBytes;

namespace {

// The first part, SOFTWARE, has no folder of its own: the rest of the path lies directly under
// .config. UserFolder spells out the same mapping, so the two must change together.
const char16_t* const kProductKey = u"SOFTWARE\\Orvalon Software\\Tenorfield6.1";

// The key path is set in the constructor, so an object is ready for use at once. Passing an empty
// path gives a store without a key.
class TestPrefs : public SPrefs {
public:
    explicit TestPrefs(ePrefDomain domain, const SString& path = SString(kProductKey)) : SPrefs(domain)
    {
        SetKeyPath(path);
    }
    void Purge() override {}
};

fs::path UserFolder(const ScopedHome& home)
{
    return home.path() / ".config/Orvalon Software/Tenorfield6.1";
}

// Create also opens a key that already exists, so tests may call this repeatedly. Domain 0 is the
// per-user tree and 1 the machine-wide one.
WRegKey OpenProductKey(int32_t domain = 0)
{
    WRegKey key;
    EXPECT_EQ(key.Create(WReg::RootForDomain(domain), kProductKey), WReg::kSuccess);
    return key;
}

// Runs fn in a child process and returns its exit status (0 when fn returned true).
template <typename Fn> int InChild(Fn fn)
{
    const pid_t pid = fork();
    // The child leaves through _exit, so it runs no destructors or exit handlers. The temporary
    // folders stay in the care of the parent.
    if (pid == 0)
        _exit(fn() ? 0 : 1);
    int status = 0;
    waitpid(pid, &status, 0);
    // A child that ended by a signal has no exit status. It is reported as 99, apart from the 0
    // and 1 that fn can produce.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 99;
}

} // namespace

TEST(WRegKeyTest, EveryValueTypeSurvivesTheFileAndAFreshOpen)
{
    ScopedHome home;
    std::u16string longText(300, u'x');
    // The tail holds characters that mean something in a file of name=value lines, such as the
    // equals sign and line breaks, and an emoji that takes two UTF-16 units.
    longText.append(u"=%\n\r\t äöü € 😀 end");
    const std::u16string broken = {u'a', 0xD800, u'b'}; // unpaired surrogate: kept as raw bytes
    const uint8_t blob[] = {0, 1, 2, 0xFE, 0xFF};
    {
        // The scope closes the key before the file is read, so the checks below see only what was
        // stored.
        WRegKey key = OpenProductKey();
        ASSERT_EQ(key.SetDWORDValue(u"n", 0xDEADBEEF), 0);
        ASSERT_EQ(key.SetQWORDValue(u"q", 0x0123456789ABCDEFull), 0);
        // The name itself contains the equals sign that separates names from values in the file,
        // so it must be stored in a form that can be told apart.
        ASSERT_EQ(key.SetStringValue(u"na=me#1", longText.c_str()), 0);
        ASSERT_EQ(key.SetStringValue(u"exp", u"%HOME%\\x", WReg::kTypeExpandSz), 0);
        ASSERT_EQ(key.SetStringValue(u"broken", broken.c_str()), 0);
        ASSERT_EQ(key.SetBinaryValue(u"blob", blob, sizeof blob), 0);
        // The literal ends with its own zero after the one written out, and that second zero is
        // what ends the list.
        ASSERT_EQ(key.SetMultiStringValue(u"multi", u"one\0two\0"), 0);
        // The empty name is the default value of the key. Type 42 is not one of the named types,
        // and its number and bytes must come back unchanged.
        ASSERT_EQ(key.SetValue(u"", 42u, "xy", 2), 0);
    }
    const std::string file = ReadFileBytes(UserFolder(home) / "values.txt");
    EXPECT_NE(file.find("n=dword:deadbeef\n"), std::string::npos) << file;
    EXPECT_NE(file.find("blob=hex:000102feff\n"), std::string::npos) << file;

    WRegKey key;
    ASSERT_EQ(key.Open(WReg::CurrentUser(), kProductKey, WReg::kKeyRead), 0);
    uint32_t n = 0;
    uint64_t q = 0;
    EXPECT_EQ(key.QueryDWORDValue(u"N", n), 0); // value names ignore ASCII case
    EXPECT_EQ(n, 0xDEADBEEFu);
    EXPECT_EQ(key.QueryQWORDValue(u"q", q), 0);
    EXPECT_EQ(q, 0x0123456789ABCDEFull);
    for (const auto& [name, text] : {std::pair<std::u16string, std::u16string>{u"na=me#1", longText},
                                     {u"exp", u"%HOME%\\x"},
                                     {u"broken", broken}}) {
        char16_t buffer[400] = {};
        uint32_t chars = 400;
        ASSERT_EQ(key.QueryStringValue(name.c_str(), buffer, &chars), 0);
        // On return chars includes the terminating zero, so the text is one unit shorter.
        EXPECT_EQ(std::u16string(buffer, chars - 1), text);
    }
    uint8_t bytes[8] = {};
    uint32_t size = sizeof bytes;
    ASSERT_EQ(key.QueryBinaryValue(u"blob", bytes, &size), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), size), std::string(reinterpret_cast<const char*>(blob), 5));
    char16_t multi[16] = {};
    uint32_t chars = 16;
    ASSERT_EQ(key.QueryMultiStringValue(u"multi", multi, &chars), 0);
    // The count for a list includes every zero: 4 units for one, 4 for two and 1 for the end of
    // the list, which makes 9.
    EXPECT_EQ(std::u16string(multi, chars), std::u16string(u"one\0two\0\0", 9));
    uint32_t type = 0;
    char raw[4] = {};
    size = 4;
    ASSERT_EQ(key.QueryValue(u"", &type, raw, &size), 0);
    EXPECT_EQ(type, 42u);
    EXPECT_EQ(std::string(raw, size), "xy");
}

TEST(WRegKeyTest, TypeChecksAndBufferRules)
{
    ScopedHome home;
    WRegKey key = OpenProductKey();
    ASSERT_EQ(key.SetStringValue(u"s", u"hello"), 0);
    ASSERT_EQ(key.SetDWORDValue(u"d", 1), 0);
    // Three raw bytes are not a whole number of two-byte characters and have no terminating zero,
    // so they cannot be handed out as text although the type says so.
    ASSERT_EQ(key.SetValue(u"nozero", WReg::kTypeSz, "a\0b", 3), 0);
    uint32_t d = 0;
    // A value of the wrong type and a value that is not there give different codes, so callers can
    // tell them apart.
    EXPECT_EQ(key.QueryDWORDValue(u"s", d), WReg::kInvalidData);
    EXPECT_EQ(key.QueryDWORDValue(u"missing", d), WReg::kNotFound);
    char16_t small[3];
    uint32_t chars = 3;
    EXPECT_EQ(key.QueryStringValue(u"s", small, &chars), WReg::kMoreData);
    // For a single text a buffer that is too small sets the count to 0. The needed size comes from
    // a call with a null buffer, here 5 letters and the zero, which is 6. Lists behave
    // differently, as shown below.
    EXPECT_EQ(chars, 0u);
    chars = 0;
    EXPECT_EQ(key.QueryStringValue(u"s", nullptr, &chars), 0);
    EXPECT_EQ(chars, 6u);
    EXPECT_EQ(key.QueryStringValue(u"d", nullptr, &chars), WReg::kInvalidData);
    EXPECT_EQ(key.QueryStringValue(u"nozero", nullptr, &chars), WReg::kInvalidData);
    // A short buffer for a list of texts is told the size it needs.
    ASSERT_EQ(key.SetMultiStringValue(u"list", u"one\0two\0"), 0);
    char16_t shortList[4];
    chars = 4;
    EXPECT_EQ(key.QueryMultiStringValue(u"list", shortList, &chars), WReg::kMoreData);
    EXPECT_EQ(chars, 9u);
    // A key that is not open answers every query so.
    const WRegKey closed;
    EXPECT_EQ(closed.QueryDWORDValue(u"d", d), WReg::kInvalidHandle);
    EXPECT_EQ(closed.QueryStringValue(u"s", nullptr, &chars), WReg::kInvalidHandle);
    EXPECT_EQ(closed.QueryValue(u"s", nullptr, nullptr, nullptr), WReg::kInvalidHandle);
    const WRegGuid guid{0x1234ABCD, 0x0102, 0xFFEE, {1, 2, 3, 4, 5, 6, 7, 0xAB}};
    ASSERT_EQ(key.SetGUIDValue(u"g", guid), 0);
    WRegGuid back;
    EXPECT_EQ(key.QueryGUIDValue(u"g", back), 0);
    EXPECT_TRUE(back == guid);
    EXPECT_EQ(key.QueryGUIDValue(u"s", back), WReg::kInvalidData);
    // A list without a length is refused. With the length it is accepted: ab, zero, c, zero and
    // the literal's own zero are 6 units.
    EXPECT_EQ(key.SetValue(u"ab\0c\0", u"m", true), WReg::kInvalidParameter);
    EXPECT_EQ(key.SetValue(u"ab\0c\0", u"m", true, 6), 0);
    char16_t texts[8];
    chars = 8;
    EXPECT_EQ(key.QueryValue(texts, u"m", &chars), 0);
    EXPECT_EQ(std::u16string(texts, chars), std::u16string(u"ab\0c\0\0", 6));
    // Deleting ignores case as well: S removes the value s, so the next call finds nothing.
    EXPECT_EQ(key.DeleteValue(u"S"), 0);
    EXPECT_EQ(key.DeleteValue(u"s"), WReg::kNotFound);
}

TEST(WRegKeyTest, KeysMapToTheirFoldersAndNothingElse)
{
    ScopedHome home;
    const tf::test::ScopedTempDir machine;
    // The variable names the folder of the product key itself, so the sub-key Sub lies directly
    // inside it with no vendor folders between.
    ScopedEnv machineEnv("TENORFIELD_MACHINE_CONFIG", machine.path().string());
    WRegKey key;
    uint32_t disposition = 0;
    ASSERT_EQ(key.Create(WReg::LocalMachine(), (std::u16string(kProductKey) + u"\\Sub").c_str(), WReg::kKeyAllAccess,
                         &disposition),
              0);
    EXPECT_EQ(disposition, WReg::kCreatedNewKey);
    ASSERT_EQ(key.SetDWORDValue(u"v", 7), 0);
    EXPECT_TRUE(fs::exists(machine.path() / "Sub/values.txt"));
    struct stat st {};
    ASSERT_EQ(stat((machine.path() / "Sub/values.txt").c_str(), &st), 0);
    // Machine-wide values are readable by everyone but writable only by the owner. Per-user
    // values, checked further down, are readable by the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    ASSERT_EQ(stat((machine.path() / "Sub").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u);

    // Sub-keys are found whatever the case of their letters.
    EXPECT_EQ(key.Open(WReg::LocalMachine(), u"software\\orvalon software\\tenorfield6.1\\SUB"), 0);
    uint32_t v = 0;
    EXPECT_EQ(key.QueryDWORDValue(u"v", v), 0);
    EXPECT_EQ(v, 7u);

    // Each of these would break the mapping from keys to folders: a step upwards, a slash inside a
    // name, the name of the value file itself, and an empty part.
    for (const char16_t* bad :
         {u"SOFTWARE\\Orvalon Software\\Tenorfield6.1\\..\\..\\x", u"SOFTWARE\\Orvalon Software\\Tenorfield6.1\\a/b",
          u"SOFTWARE\\Orvalon Software\\Tenorfield6.1\\values.txt", u"SOFTWARE\\\\x"})
        EXPECT_EQ(key.Create(WReg::CurrentUser(), bad), WReg::kInvalidParameter) << SString(bad);
    // The codes differ on purpose of the path: other machine-wide products and the class tree are
    // denied, while a key outside SOFTWARE is simply not found.
    EXPECT_EQ(key.Create(WReg::LocalMachine(), u"SOFTWARE\\Other\\Thing"), WReg::kAccessDenied);
    EXPECT_EQ(key.Open(WReg::CurrentUser(), u"SYSTEM\\Thing"), WReg::kNotFound);
    EXPECT_EQ(key.Create(WReg::CurrentUser(), u"Software\\Classes\\.seq"), WReg::kAccessDenied);
    // Refused calls must not leave folders behind, neither under .config nor directly in the home
    // folder.
    EXPECT_FALSE(fs::exists(home.path() / ".config/Classes"));
    EXPECT_FALSE(fs::exists(home.path() / "Thing"));

    // The per-user product key holds per-user values; the default machine folder is
    // inside it and is not a per-user key.
    ScopedEnv noMachineEnv("TENORFIELD_MACHINE_CONFIG", "");
    // With the variable empty, the machine-wide tree falls back to the machine folder inside the
    // per-user one. That name is therefore denied as a per-user sub-key, while domain 1 still
    // writes there.
    key = OpenProductKey(0);
    ASSERT_EQ(key.SetDWORDValue(u"u", 1), 0);
    ASSERT_EQ(stat((UserFolder(home) / "values.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(key.Create(WReg::CurrentUser(), (std::u16string(kProductKey) + u"\\machine").c_str()),
              WReg::kAccessDenied);
    key = OpenProductKey(1);
    ASSERT_EQ(key.SetDWORDValue(u"m", 1), 0);
    EXPECT_TRUE(fs::exists(UserFolder(home) / "machine/values.txt"));
}

TEST(WRegKeyTest, SubKeysAreListedAndDeleted)
{
    ScopedHome home;
    WRegKey key = OpenProductKey();
    // Missing keys along the path are created, so this makes both b and b\deep. The next call
    // gives no value name.
    EXPECT_EQ(key.SetKeyValue(u"b\\deep", u"text", u"name"), 0);
    EXPECT_EQ(key.SetKeyValue(u"a", u"text"), 0);
    char16_t name[257];
    uint32_t chars = 257;
    ASSERT_EQ(key.EnumKey(0, name, &chars), 0);
    // The count is the buffer size going in and the length without the zero coming out, so it is
    // set again before each call. Key a comes first although b was created earlier.
    EXPECT_EQ(std::u16string(name, chars), u"a");
    chars = 257;
    // Only direct sub-keys are counted. These are a and b at 0 and 1, and deep does not appear.
    EXPECT_EQ(key.EnumKey(2, name, &chars), WReg::kNoMoreItems);
    EXPECT_EQ(key.DeleteSubKey(u"b"), WReg::kAccessDenied); // it has a sub-key
    EXPECT_EQ(key.RecurseDeleteKey(u"b"), 0);
    EXPECT_FALSE(fs::exists(UserFolder(home) / "b"));
    EXPECT_EQ(key.DeleteSubKey(u"a"), 0);
    chars = 257;
    EXPECT_EQ(key.EnumKey(0, name, &chars), WReg::kNoMoreItems);
}

TEST(WRegKeyTest, LinesOfAnotherVersionAreKeptOnRewrite)
{
    ScopedHome home;
    WRegKey key = OpenProductKey();
    // The file is replaced behind the open key. The write that follows must read it again and
    // merge into it, or both lines would be lost. A line ending in CR LF is accepted too.
    WriteFileBytes(UserFolder(home) / "values.txt", "old=dword:00000001\r\nstrange=future:thing\n");
    ASSERT_EQ(key.SetDWORDValue(u"new", 2), 0);
    uint32_t v = 0;
    EXPECT_EQ(key.QueryDWORDValue(u"old", v), 0);
    EXPECT_EQ(v, 1u);
    EXPECT_NE(ReadFileBytes(UserFolder(home) / "values.txt").find("strange=future:thing\n"), std::string::npos);

    // A line that is no value only because of a second carriage return stays
    // none after rewrites, and the value of the same name before it is kept.
    WriteFileBytes(UserFolder(home) / "values.txt", "=sz:default\n=hex(0):\r\r");
    // Two rewrites are needed to show that the line is stable. If each one dropped a carriage
    // return, the second line would turn into a valid value and replace the first.
    for (uint32_t n = 1; n <= 2; ++n) {
        ASSERT_EQ(key.SetDWORDValue(u"new", n), 0);
        uint32_t type = 0, size = 0;
        ASSERT_EQ(key.QueryValue(u"", &type, nullptr, &size), 0) << n;
        EXPECT_EQ(type, WReg::kTypeSz);
        // The default value is still the text from the first line: 7 letters and a zero, at two
        // bytes each, are 16 bytes.
        EXPECT_EQ(size, 16u);
    }
    EXPECT_NE(ReadFileBytes(UserFolder(home) / "values.txt").find("=hex(0):\r\r\n"), std::string::npos);
}

TEST(WRegKeyTest, ReadersNeverSeeATornFileWhileOthersWrite)
{
    ScopedHome home;
    {
        // The key is created before the processes start, because they use Open, which expects it
        // to exist.
        OpenProductKey();
    }
    constexpr int kRounds = 150;
    auto writer = [](char16_t fill, int rounds) {
        WRegKey key;
        if (key.Open(WReg::CurrentUser(), kProductKey, WReg::kKeyAllAccess) != 0)
            return false;
        for (int i = 0; i < rounds; ++i) {
            // Length and letter both follow from the round, so a mixed value can be recognised.
            // Round 8 of the writer with a stores 21000 times the letter d.
            const std::u16string big(20000 + (i % 7) * 1000, static_cast<char16_t>(fill + i % 5));
            // Besides the shared value, each writer stores numbers under names of its own, such as
            // a0 or k149. They are counted at the end to show that no update was lost.
            if (key.SetStringValue(u"big", big.c_str()) != 0 ||
                key.SetDWORDValue((std::u16string(1, fill) + SString(int32_t(i)).Str()).c_str(), i) != 0)
                return false;
        }
        return true;
    };
    auto reader = [] {
        WRegKey key;
        if (key.Open(WReg::CurrentUser(), kProductKey, WReg::kKeyRead) != 0)
            return false;
        for (int i = 0; i < 300; ++i) {
            uint32_t chars = 0;
            if (key.QueryStringValue(u"big", nullptr, &chars) == WReg::kNotFound)
                continue; // not written yet
            std::u16string text(40000, 0);
            // A writer may replace the value between the two queries, so the size from the first
            // one is not used. 40000 units hold the longest value, which is 26000 and a zero.
            chars = 40000;
            if (key.QueryStringValue(u"big", text.data(), &chars) != 0)
                return false;
            text.resize(chars - 1);
            // Whole values only: one character throughout, a length a writer used.
            if (text.size() < 20000 || text.size() % 1000 != 0 ||
                text.find_first_not_of(text[0]) != std::u16string::npos)
                return false;
        }
        return true;
    };
    pid_t pids[4];
    pids[0] = fork();
    if (pids[0] == 0)
        _exit(writer(u'a', kRounds) ? 0 : 1);
    pids[1] = fork();
    if (pids[1] == 0)
        _exit(writer(u'k', kRounds) ? 0 : 1);
    for (int r = 2; r < 4; ++r) {
        pids[r] = fork();
        if (pids[r] == 0)
            _exit(reader() ? 0 : 1);
    }
    // All four processes must have ended before the values are counted. A child that was killed
    // counts as a failure too.
    for (pid_t pid : pids) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "process " << pid;
    }
    // The two writers changed one file at once; neither lost a value of the other.
    WRegKey key;
    ASSERT_EQ(key.Open(WReg::CurrentUser(), kProductKey, WReg::kKeyRead), 0);
    for (const char16_t fill : {u'a', u'k'}) {
        for (int i = 0; i < kRounds; ++i) {
            uint32_t v = 0;
            EXPECT_EQ(key.QueryDWORDValue((std::u16string(1, fill) + SString(int32_t(i)).Str()).c_str(), v), 0);
        }
    }
}

TEST(SPrefsTest, ValuesRoundTripAndMissingValuesGiveTheMarkers)
{
    ScopedHome home;
    TestPrefs prefs(kPrefDomainCurrentUser);
    // A missing value is reported through a marker within the normal return type: the largest
    // integer, -1 for a boolean, DBL_MAX, or an empty object. The boolean getter returns a number
    // to make room for its third state.
    EXPECT_EQ(prefs.GetIntegerValue(u"i"), 0x7FFFFFFF);
    EXPECT_EQ(prefs.GetBooleanValue(u"b"), -1);
    EXPECT_EQ(prefs.GetDoubleValue(u"d"), DBL_MAX);
    EXPECT_TRUE(prefs.GetStringValue(u"s").IsEmpty());
    EXPECT_TRUE(prefs.GetRectValue(u"r") == SRect());
    EXPECT_EQ(prefs.GetSColorValue(u"c").GetRed(), -1.0f);
    EXPECT_EQ(prefs.GetSColorValue(u"c").GetAlpha(), -1.0f);
    EXPECT_EQ(prefs.GetBinaryValue(u"x").GetSize(), 0u);

    const SString text(std::u16string(300, u'é').append(u"!"));
    ASSERT_TRUE(prefs.SetIntegerValue(u"i", -5));
    ASSERT_TRUE(prefs.SetBooleanValue(u"b", true));
    ASSERT_TRUE(prefs.SetDoubleValue(u"d", -0.1));
    ASSERT_TRUE(prefs.SetStringValue(u"s", text));
    ASSERT_TRUE(prefs.SetRectValue(u"r", SRect(-1, 2, 300, 400)));
    ASSERT_TRUE(prefs.SetSColorValue(u"c", SColor(0.25f, 0.5f, 0.75f, 1.0f)));
    ASSERT_TRUE(prefs.SetBinaryValue(u"x", SDataBlock("a\0b\xff", 4, 0)));

    // A second object on the same key reads the values back, so they must have reached the store.
    TestPrefs again(kPrefDomainCurrentUser);
    EXPECT_EQ(again.GetIntegerValue(u"i"), -5);
    EXPECT_EQ(again.GetBooleanValue(u"b"), 1);
    // -0.1 has no exact binary form, so plain equality holds only because the eight bytes of the
    // double are stored and not a rounded text.
    EXPECT_EQ(again.GetDoubleValue(u"d"), -0.1);
    EXPECT_EQ(again.GetStringValue(u"s"), text);
    EXPECT_TRUE(again.GetRectValue(u"r") == SRect(-1, 2, 300, 400));
    const SColor c = again.GetSColorValue(u"c");
    EXPECT_EQ(c.GetRed(), 0.25f);
    EXPECT_EQ(c.GetGreen(), 0.5f);
    EXPECT_EQ(c.GetBlue(), 0.75f);
    EXPECT_EQ(c.GetAlpha(), 1.0f);
    const SDataBlock bytes = again.GetBinaryValue(u"x");
    ASSERT_EQ(bytes.GetSize(), 4u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.GetPtr()), 4), std::string("a\0b\xff", 4));

    // The stored layouts other programs and older versions read.
    const std::string file = ReadFileBytes(UserFolder(home) / "values.txt");
    // Numbers are written as eight hex digits, so -5 is fffffffb and 300 is 0000012c. Doubles and
    // colours are raw bytes, lowest first. A rectangle is four values with suffixes, and a colour
    // is five floats: 1.0, the parts 0.25, 0.5 and 0.75, and 1.0 again.
    for (const char* line : {"i=dword:fffffffb\n", "b=dword:00000001\n", "d=hex:9a9999999999b9bf\n",
                             "r_left=dword:ffffffff\n", "r_top=dword:00000002\n", "r_right=dword:0000012c\n",
                             "r_bottom=dword:00000190\n", "c=hex:0000803f0000803e0000003f0000403f0000803f\n"})
        EXPECT_NE(file.find(line), std::string::npos) << line << file;
}

TEST(SPrefsTest, ForeignAndDamagedValuesReadAsMissing)
{
    ScopedHome home;
    TestPrefs prefs(kPrefDomainCurrentUser);
    WRegKey key = OpenProductKey();
    // Only the low 16 bits of a stored boolean count. 0x10001 leaves 1, which is true, while
    // 0xFFFF is -1 as a signed 16-bit number and so reads as missing.
    ASSERT_EQ(key.SetDWORDValue(u"b1", 0x10001), 0);
    ASSERT_EQ(key.SetDWORDValue(u"b2", 0xFFFF), 0);
    ASSERT_EQ(key.SetStringValue(u"i", u"12"), 0);
    // Nine bytes are one too many for a double. The colours of 16 and 24 bytes lie on either side
    // of the 20 that a stored colour takes, so an exact size is required.
    ASSERT_EQ(key.SetBinaryValue(u"d", "123456789", 9), 0);
    ASSERT_EQ(key.SetBinaryValue(u"c16", "0123456789abcdef", 16), 0);
    ASSERT_EQ(key.SetBinaryValue(u"c24", "0123456789abcdef01234567", 24), 0);
    EXPECT_EQ(prefs.GetBooleanValue(u"b1"), 1);
    EXPECT_EQ(prefs.GetBooleanValue(u"b2"), -1);
    // The text 12 is not converted to a number; a value of another type reads as missing.
    EXPECT_EQ(prefs.GetIntegerValue(u"i"), 0x7FFFFFFF);
    EXPECT_EQ(prefs.GetDoubleValue(u"d"), DBL_MAX);
    EXPECT_EQ(prefs.GetSColorValue(u"c16").GetRed(), -1.0f);
    EXPECT_EQ(prefs.GetSColorValue(u"c24").GetRed(), -1.0f);

    ASSERT_TRUE(prefs.SetRectValue(u"r", SRect(1, 2, 3, 4)));
    // The left edge decides whether a rectangle exists at all. Without it the result is a default
    // one, while with only the left edge present the other sides carry the integer marker.
    ASSERT_EQ(key.DeleteValue(u"r_left"), 0);
    EXPECT_TRUE(prefs.GetRectValue(u"r") == SRect());
    ASSERT_TRUE(prefs.SetIntegerValue(u"q_left", 1));
    EXPECT_EQ(prefs.GetRectValue(u"q").Bottom(), 0x7FFFFFFF);
}

TEST(SPrefsTest, AStoreWithoutAKeyOrWithoutWriteAccess)
{
    ScopedHome home;
    // Without a key path no key can be opened, so writes return false and reads give the same
    // markers as missing values.
    TestPrefs noPath(kPrefDomainCurrentUser, SString());
    EXPECT_FALSE(noPath.SetIntegerValue(u"i", 1));
    EXPECT_FALSE(noPath.SetRectValue(u"r", SRect(0, 0, 1, 1)));
    EXPECT_EQ(noPath.GetIntegerValue(u"i"), 0x7FFFFFFF);
    EXPECT_FALSE(noPath.RegistryPathExists(SString()));

    // A key that another user may read but not change: reads work, writes fail.
    {
        TestPrefs owner(kPrefDomainCurrentUser);
        ASSERT_TRUE(owner.SetIntegerValue(u"i", 3));
        EXPECT_TRUE(owner.RegistryPathExists(SString(kProductKey)));
        TestPrefs hidden(kPrefDomainCurrentUser, SString(kProductKey) + SString(u"\\Hidden"));
        ASSERT_TRUE(hidden.SetIntegerValue(u"i", 5));
    }
    // Every folder from the product key up to the home folder is opened for reading and passing
    // through, since another user needs the whole chain. The Hidden folder is not on that chain
    // and keeps its own permissions.
    for (fs::path p = UserFolder(home); p != home.path().parent_path(); p = p.parent_path())
        fs::permissions(p, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(UserFolder(home) / "values.txt",
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
    // A process cannot take back giving up its user, so this happens in a child and the parent
    // keeps its rights for the clean-up.
    const int status = InChild([&] {
        // The group is changed first, because after setuid the process no longer has the right to
        // do it.
        if (setgid(65534) != 0 || setuid(65534) != 0)
            return false;
        // For the other user RegistryPathExists gives false although the integer can be read, so
        // it is no test for read access.
        TestPrefs stranger(kPrefDomainCurrentUser);
        TestPrefs hidden(kPrefDomainCurrentUser, SString(kProductKey) + SString(u"\\Hidden"));
        // A rectangle that cannot be written is reported as such, not as written.
        return stranger.GetIntegerValue(u"i") == 3 && !stranger.SetIntegerValue(u"i", 4) &&
               !stranger.SetRectValue(u"r", SRect(1, 2, 3, 4)) && stranger.GetRectValue(u"r") == SRect() &&
               !stranger.RegistryPathExists(SString(kProductKey)) && hidden.GetIntegerValue(u"i") == 0x7FFFFFFF &&
               !hidden.SetIntegerValue(u"i", 6);
    });
    EXPECT_EQ(status, 0);
}

TEST(SPrefsTest, PermissionsTakeWriteAccessFromOtherUsers)
{
    ScopedHome home;
    const tf::test::ScopedTempDir machine;
    // The folder m does not exist yet. The first call has to create it, as the check after it
    // confirms.
    ScopedEnv machineEnv("TENORFIELD_MACHINE_CONFIG", (machine.path() / "m").string());
    ASSERT_TRUE(SPrefs::RecurseSetRegistryPermissions(kPrefDomainLocalMachine, SString(kProductKey),
                                                      WReg::kKeyAllAccess, 0x2001F, false));
    ASSERT_TRUE(fs::is_directory(machine.path() / "m"));
    TestPrefs prefs(kPrefDomainLocalMachine, SString(kProductKey) + SString(u"\\Sub"));
    ASSERT_TRUE(prefs.SetIntegerValue(u"x", 1));
    // The folder and the file are opened to everyone, so that the second call has something to
    // take back at both levels.
    fs::permissions(machine.path() / "m/Sub", fs::perms::all);
    fs::permissions(machine.path() / "m/Sub/values.txt", fs::perms::all);
    ASSERT_TRUE(SPrefs::RecurseSetRegistryPermissions(kPrefDomainLocalMachine, SString(kProductKey),
                                                      WReg::kKeyAllAccess, 0x2001F, false));
    // The top folder, the sub-key and its value file are checked in turn, which shows that the
    // change reaches files as well as folders.
    for (const fs::path& p : {machine.path() / "m", machine.path() / "m/Sub", machine.path() / "m/Sub/values.txt"}) {
        const auto perms = fs::status(p).permissions();
        EXPECT_EQ(perms & (fs::perms::group_write | fs::perms::others_write), fs::perms::none) << p;
    }
}

// The machine-wide tree lies inside the per-user one unless it is placed elsewhere: making the per-user tree
// private neither fails on it nor takes it for a per-user key, and a read-only machine-wide tree stays as it is.
TEST(SPrefsTest, PerUserPermissionsLeaveTheMachineTreeInsideAlone)
{
    ScopedHome home;
    TestPrefs machine(kPrefDomainLocalMachine);
    ASSERT_TRUE(machine.SetIntegerValue(u"is_first_run", 0));
    TestPrefs user(kPrefDomainCurrentUser, SString(kProductKey) + SString(u"\\Sub"));
    ASSERT_TRUE(user.SetIntegerValue(u"x", 1));
    const fs::path machineFolder = UserFolder(home) / "machine";
    ASSERT_TRUE(fs::is_directory(machineFolder));
    // The file is made read-only even for its owner, so any change to its permissions by the calls
    // below would show.
    fs::permissions(machineFolder / "values.txt",
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::permissions(UserFolder(home) / "Sub", fs::perms::all);

    // The second run meets a tree that is already private and must succeed just the same.
    for (int run = 0; run < 2; ++run)
        ASSERT_TRUE(SPrefs::RecurseSetRegistryPermissions(kPrefDomainCurrentUser, SString(kProductKey),
                                                          WReg::kKeyAllAccess, 0x2001F, false));
    EXPECT_EQ(fs::status(UserFolder(home) / "Sub").permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(fs::status(machineFolder / "values.txt").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    WRegKey key = OpenProductKey();
    char16_t name[64];
    uint32_t chars = 64;
    // Sub is the only sub-key listed. The machine folder lies beside it on disk but is not
    // reported as a per-user key.
    ASSERT_EQ(key.EnumKey(0, name, &chars), WReg::kSuccess);
    EXPECT_EQ(std::u16string(name), u"Sub");
    chars = 64;
    EXPECT_EQ(key.EnumKey(1, name, &chars), WReg::kNoMoreItems);
}
