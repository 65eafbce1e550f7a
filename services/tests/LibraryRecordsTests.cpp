// The value records of libraries, locations and purchases, and the names of the library formats.
#include "LibraryDatabaseTestSupport.h"
#include "SLibraryInfo.h"
#include "SLibraryXMLDefs.h"
#include "SLocationInfo.h"
#include "SPurchaseInfo.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace tf::test;

namespace {

TEST(LibraryInfoTest, DefaultsIdentityAndCopies)
{
    SLibraryInfo library;
    EXPECT_FALSE(library.IsValid());
    EXPECT_EQ(library.GetCachedNumCues(), -1);
    EXPECT_EQ(library.GetCachedNumCuesLocal(), -1);
    EXPECT_FALSE(library.IsOwned());

    library.SetID(5);
    library.SetName(u"Strings");
    library.SetCachedNumCues(10);
    library.SetOwnedNoDBUpdate(true);
    const SLibraryInfo copy = library;
    EXPECT_EQ(copy.GetEnablerName(), u"Strings");
    EXPECT_EQ(copy.GetCachedNumCues(), 10);
    EXPECT_TRUE(copy.IsOwned());
    EXPECT_TRUE(copy.IsRemovable());

    SLibraryInfo online, other;
    online.SetID(SLibraryInfo::kOnlinePurchaseLibrary);
    other.SetID(-1);
    other.SetName(u"different");
    EXPECT_TRUE(online.IsOnlinePurchaseLibrary());
    EXPECT_FALSE(online.IsRemovable());
    EXPECT_TRUE(online == other);
    EXPECT_TRUE(online < library);
}

TEST(LibraryFormatTest, StoredAndLocalizedNames)
{
    struct Case {
        eFormatType format;
        const char16_t* stored;
    };
    for (const Case& c : {Case{kFormatUndefined, u"Undefined"}, Case{kFormat22k, u"22k"}, Case{kFormat44k, u"44k"},
                          Case{kFormat48k, u"48k"}, Case{kFormatStreaming, u"Streaming"},
                          Case{kFormatLocalAndLocked, u"LocalAndLocked"}, Case{kFormatUserFile, u"User File"}}) {
        EXPECT_EQ(FormatToString(c.format), c.stored);
        if (c.format != kFormatUndefined) {
            EXPECT_EQ(StringToFormat(c.stored), c.format);
        }
    }
    EXPECT_EQ(StringToFormat(u"48K"), kFormatUndefined);
    EXPECT_EQ(StringToFormat(u"user file"), kFormatUndefined);
    EXPECT_TRUE(FormatToString(static_cast<eFormatType>(7)).IsEmpty());
    EXPECT_TRUE(FormatToFriendlyName(kFormatLocalAndLocked).IsEmpty());
    EXPECT_TRUE(TranslatedFormatToString(static_cast<eFormatType>(-1)).IsEmpty());
}

TEST(LocationInfoTest, DefaultFolderRulesAndIdentity)
{
    SLocationInfo common, temporary, writable, readOnly;
    SLocationInfoTestAccess::Set(common, 1, u"/c/", u"", true, false, false, false);
    SLocationInfoTestAccess::Set(temporary, 4, u"/t/", u"", true, true, false, true);
    SLocationInfoTestAccess::Set(writable, 5, u"/w/", u"", true, true, false, false);
    SLocationInfoTestAccess::Set(readOnly, 6, u"/r/", u"", true, false, false, false);
    EXPECT_TRUE(common.IsAcceptableAsDefaultFolder());
    EXPECT_FALSE(temporary.IsAcceptableAsDefaultFolder());
    EXPECT_TRUE(writable.IsAcceptableAsDefaultFolder());
    EXPECT_FALSE(readOnly.IsAcceptableAsDefaultFolder());

    SLocationInfo sameId;
    SLocationInfoTestAccess::Set(sameId, 5, u"/other/", u"x", false, false, true, false);
    EXPECT_TRUE(sameId == writable);
    EXPECT_TRUE(sameId == 5L);
}

TEST(LocationInfoTest, SetFolderAsksTheFileSystem)
{
    ScopedTempDir dir;
    SLocationInfo present, missing;
    SLocationInfoTestAccess::SetFolder(present, SString::FromUTF8(dir.str()));
    EXPECT_TRUE(present.IsOnline());
    EXPECT_TRUE(present.IsWritable());
    SLocationInfoTestAccess::SetFolder(missing, SString::FromUTF8(dir.str() + "missing/"));
    EXPECT_FALSE(missing.IsOnline());
    EXPECT_FALSE(missing.IsWritable());
}

} // namespace
