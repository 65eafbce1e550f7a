/*
 * Checks how update stores are kept on disk, first through REVOCryptoBase alone and then through
 * SUpdateMgr. The file name decides the form: kxml is enciphered, xml stays plain. A store is
 * opened or created in memory, changed through its nodes, and reaches the disk with Save, so the
 * tests compare the document with the bytes and names in the packs folder. The manager adds one
 * store name per mode, the pairing of StartUpdateFile with EndUpdateFile, and the texts it keeps
 * for a run.
 */
#include "REVOCryptoBase.h"
#include "SFileDecrypt.h"
#include "SUpdateMgr.h"
#include "SUserPrefs.h"
#include "UpdateTestSupport.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <set>

using namespace tf::test;
namespace fs = std::filesystem;

namespace {

class UpdateStoreTest : public ::testing::Test {
protected:
    fs::path Packs() const { return m_Home.FolderPath(kFolderUpdatePacks); }
    static SFileSpec Spec(const fs::path& path) { return SFileSpec(SString::FromUTF8(path.string())); }
    // Comparing the whole set of names lets a test notice a leftover file it did not think to look
    // for.
    static std::set<std::string> Names(const fs::path& folder)
    {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.insert(entry.path().filename().string());
        return names;
    }
    // The plain text of an enciphered file.
    static std::string Decipher(const fs::path& file)
    {
        std::vector<uint8_t> plain;
        SFileDecrypt decrypt(Spec(file), SFileSpec());
        // ASSERT cannot be used here, as it needs a function returning void.
        EXPECT_TRUE(decrypt.DecryptToMemory(plain, 1 << 20));
        return std::string(plain.begin(), plain.end());
    }
    // The record goes under the root node, so the store must have been opened or created first.
    static void AddRecord(REVOCryptoBase& store, const char16_t* name)
    {
        xercesc::DOMNode* update = store.CreateNode(SString(u"Update"), store.GetDocumentRootNode());
        store.CreateAttribute(SString(u"name"), SString(name), update);
    }

    UpdateTestHome m_Home;
};

TEST_F(UpdateStoreTest, AMissingEncipheredStoreOpensEmptyAndSavesEncipheredLeavingNoPlainText)
{
    // The second name shows that the ending is recognised whatever its case.
    for (const char* name : {"Master Updates.kxml", "Shouting.KXML"}) {
        SCOPED_TRACE(name);
        const fs::path file = Packs() / name;
        const SFileSpec spec = Spec(file);
        REVOCryptoBase store;
        // Opening a missing file succeeds with a new document in memory; the disk is untouched
        // until Save.
        ASSERT_TRUE(store.Open(&spec));
        ASSERT_TRUE(store.GetDocumentRootNode());
        EXPECT_EQ(SString(store.GetDocumentRootNode()->getNodeName()), SString(u"Updates"));
        EXPECT_FALSE(fs::exists(file));
        AddRecord(store, u"Strings");
        ASSERT_TRUE(store.Save());

        ASSERT_TRUE(fs::exists(file));
        const std::string bytes = ReadFileBytes(file);
        EXPECT_EQ(bytes.find("Updates"), std::string::npos) << "stored in the clear";
        // Finding the record after deciphering shows that the search above failed because of the
        // cipher and not because the record was lost.
        EXPECT_NE(Decipher(file).find("<Update name=\"Strings\"/>"), std::string::npos);
        // The mask strips the bits that are not permissions, leaving exactly read and write for
        // the owner, 0600.
        EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
        store.Close();

        // Read back; nothing plain (".xml") or temporary (".tmp") ever lies beside it.
        REVOCryptoBase again;
        ASSERT_TRUE(again.Open(&spec));
        EXPECT_TRUE(again.IsEnciphered());
        EXPECT_EQ(again.GetCountOf(SString(u"/Updates/Update[@name='Strings']")), 1u);
        AddRecord(again, u"Brass");
        // This save replaces an existing file, where the first one created it, so both ways are
        // checked for leftovers.
        ASSERT_TRUE(again.Save());
        for (const std::string& entry : Names(Packs())) {
            EXPECT_EQ(entry.find(".xml"), std::string::npos) << entry;
            EXPECT_EQ(entry.find(".tmp"), std::string::npos) << entry;
        }
    }
    EXPECT_EQ(Names(Packs()), (std::set<std::string>{"Master Updates.kxml", "Shouting.KXML"}));
}

TEST_F(UpdateStoreTest, PlainStoresStayPlainAndBrokenStoresAreRefusedOrReplaced)
{
    // A plain list is read and written as XML, readable by its owner only.
    const fs::path plain = Packs() / "list.xml";
    WriteFileBytes(plain, UpdateList({"<Update name=\"One\"/>"}));
    const SFileSpec plainSpec = Spec(plain);
    REVOCryptoBase list;
    ASSERT_TRUE(list.Open(&plainSpec));
    EXPECT_FALSE(list.IsEnciphered());
    AddRecord(list, u"Two");
    ASSERT_TRUE(list.Save());
    EXPECT_NE(ReadFileBytes(plain).find("<Update name=\"Two\"/>"), std::string::npos);
    EXPECT_EQ(fs::status(plain).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    // A new document saved under an enciphered name is enciphered too.
    const fs::path converted = Packs() / "converted.kxml";
    const SFileSpec convertedSpec = Spec(converted);
    REVOCryptoBase fresh;
    ASSERT_TRUE(fresh.CreateDocument(SString(u"Updates")));
    // The document was never opened from a file, so the name given to Save is what selects the
    // cipher.
    ASSERT_TRUE(fresh.Save(&convertedSpec, false));
    EXPECT_EQ(ReadFileBytes(converted).find("Updates"), std::string::npos);
    EXPECT_NE(Decipher(converted).find("<Updates/>"), std::string::npos);

    // A file that is not a whole number of cipher blocks cannot be deciphered:
    // Open fails and keeps what was open.
    const fs::path torn = Packs() / "torn.kxml";
    WriteFileBytes(torn, "0123456789");
    const SFileSpec tornSpec = Spec(torn);
    EXPECT_FALSE(list.Open(&tornSpec));
    // The list still holds One from the file and Two added above, so the failed Open did not
    // disturb it.
    EXPECT_EQ(list.GetCountOf(SString(u"/Updates/Update")), 2u);
    EXPECT_EQ(ReadFileBytes(torn), "0123456789");

    // Garbage that deciphers but does not parse opens as a new store.
    const fs::path garbage = Packs() / "garbage.kxml";
    // 64 bytes make whole cipher blocks, where the 10 bytes above did not, so this file gets past
    // the deciphering and fails in the parser instead.
    WriteFileBytes(garbage, std::string(64, 'g'));
    const SFileSpec garbageSpec = Spec(garbage);
    REVOCryptoBase replaced;
    ASSERT_TRUE(replaced.Open(&garbageSpec));
    EXPECT_EQ(replaced.GetCountOf(SString(u"/Updates/Update")), 0u);

    // Closed: nothing to save, nothing written.
    replaced.Close();
    EXPECT_FALSE(replaced.Save(&garbageSpec, false));
    // The empty store that Open supplied existed in memory only; the file keeps its old bytes as
    // long as no save succeeds.
    EXPECT_EQ(ReadFileBytes(garbage), std::string(64, 'g'));
}

TEST_F(UpdateStoreTest, ASaveThatFailsHalfWayKeepsTheOldStore)
{
    const fs::path file = Packs() / "Master Updates.kxml";
    const SFileSpec spec = Spec(file);
    REVOCryptoBase store;
    ASSERT_TRUE(store.Open(&spec));
    AddRecord(store, u"Kept");
    ASSERT_TRUE(store.Save());
    const std::string before = ReadFileBytes(file);

    // Enough records that the enciphered store outgrows the file size limit.
    for (int i = 0; i < 4000; ++i)
        AddRecord(store, u"Filler record with a long name to grow the store");
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // By default SIGXFSZ ends the process. Ignored, it lets the write past the limit fail with an
    // error that Save can report.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = old;
    // 65,536 bytes, while the 4000 names of 48 characters come to 192,000 bytes before any markup.
    // Lowering just the soft limit lets it be raised again without privileges.
    limited.rlim_cur = 64 * 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    // The result is kept and checked further down, because an ASSERT here would leave the test
    // with the limit still lowered for the whole process.
    const bool saved = store.Save();
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(saved);
    EXPECT_EQ(ReadFileBytes(file), before);
    // The half-written data must not stay behind under another name either.
    EXPECT_EQ(Names(Packs()), std::set<std::string>{"Master Updates.kxml"});
    // The change is still due: the next save writes it.
    EXPECT_TRUE(store.IsDatabaseModified());
    ASSERT_TRUE(store.Save());
    REVOCryptoBase again;
    ASSERT_TRUE(again.Open(&spec));
    // The 4000 fillers and the one record saved before them.
    EXPECT_EQ(again.GetCountOf(SString(u"/Updates/Update")), 4001u);
}

TEST_F(UpdateStoreTest, TheManagerKeepsOneLocalStorePerModeAndDeletesOnlyAClosedOne)
{
    SUpdateMgr* manager = SUpdateMgr::Get();
    EXPECT_EQ(manager->GetMasterUpdatesFile().GetFileName(), SString(u"Master Updates.kxml"));
    EXPECT_TRUE(manager->EnterBackgroundMode());
    EXPECT_EQ(manager->GetMasterUpdatesFile().GetFileName(), SString(u"BG Updates.kxml"));
    // The store file follows the mode, so both names change together.
    EXPECT_EQ(manager->GetStoreFile(), manager->GetMasterUpdatesFile());
    EXPECT_TRUE(manager->ExitBackgroundMode());
    EXPECT_EQ(manager->GetMasterUpdatesFile().GetFileName(), SString(u"Master Updates.kxml"));
    EXPECT_EQ(manager->GetMasterUpdatesFile().GetPathNoFileName().ToUTF8(), Packs().string());

    // A missing store is made with its root, and written when the writer ends.
    bool opened = false;
    // Returns the root node and reports through its argument whether this call did the opening.
    xercesc::DOMNode* updates = manager->StartUpdateFile(opened);
    ASSERT_TRUE(updates);
    EXPECT_TRUE(opened);
    EXPECT_TRUE(manager->IsLocalStoreOpen());
    EXPECT_EQ(SString(updates->getNodeName()), SString(u"Updates"));
    manager->CreateNode(SString(u"Update"), updates);
    // Starts as true so that the false expected below must have been set by the call.
    bool openedAgain = true;
    EXPECT_EQ(manager->StartUpdateFile(openedAgain), updates);
    EXPECT_FALSE(openedAgain);

    // While it is open it is not deleted.
    manager->DeleteDatabase();
    // Handing back the true from the first call ends the writing: the store is saved and closed,
    // after which DeleteDatabase may remove it.
    manager->EndUpdateFile(opened);
    EXPECT_FALSE(manager->IsDatabaseOpen());
    const fs::path store = Packs() / "Master Updates.kxml";
    ASSERT_TRUE(fs::exists(store));
    manager->DeleteDatabase();
    EXPECT_FALSE(fs::exists(store));
}

TEST_F(UpdateStoreTest, TheFirstErrorOfARunWinsAndUnknownCheckDatesSaySo)
{
    SUpdateMgr* manager = SUpdateMgr::Get();
    manager->InitUpdateStrings(SString(u"Title"), SString(u"Text"));
    manager->SetErrorString(SString(u"first"), false);
    // Without the override flag a later error is dropped, so the first cause stays visible; true
    // replaces it, and starting a new run clears it.
    manager->SetErrorString(SString(u"second"), false);
    EXPECT_EQ(manager->GetErrorString(), SString(u"first"));
    manager->SetErrorString(SString(u"third"), true);
    EXPECT_EQ(manager->GetErrorString(), SString(u"third"));
    manager->InitUpdateStrings(SString(u"Title 2"), SString(u"Text 2"));
    EXPECT_TRUE(manager->GetErrorString().IsEmpty());
    EXPECT_EQ(manager->GetDialogTitle(), SString(u"Title 2"));
    manager->ResetUpdateStrings();
    EXPECT_TRUE(manager->GetDialogText().IsEmpty());

    // Holds while the preferences have no update time yet, so it must come before the time is set
    // below.
    EXPECT_EQ(manager->GetLastUpdateDate(), SString(u"Never"));
    EXPECT_EQ(manager->GetLastUpdateDateTime(), SString(u"Never"));
    SDateTime checked;
    checked.SetDateTime(2024, 3, 5, 14, 30, 0);
    SUserPrefs::Get()->SetLastUpdateTime(checked.GetDateTimeNative());
    // The expected text comes from the same date object, so the test does not depend on how the
    // locale writes dates.
    EXPECT_EQ(manager->GetLastUpdateDate(), checked.GetDateString());
    EXPECT_EQ(manager->GetLastUpdateDateTime(), checked.GetDateTimeString());
}

} // namespace
