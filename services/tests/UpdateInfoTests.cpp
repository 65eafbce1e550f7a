/*
 * Checks how SUpdateInfo turns the XML of an update record into typed values and back: its word
 * tables, its booleans, its defaults for what a record leaves out, its icons and its message
 * texts. UpdateRecords parses a few records into a document it owns and hands out SUpdateInfo
 * objects that work on that document, so what a setter writes is there for the getters called
 * afterwards. The message test also depends on the language held by the shared SText object, which
 * it switches and has to set back.
 */
#include "REVOCryptoBase.h"
#include "SStringPak.h"
#include "SUpdateInfo.h"
#include "UpdateTestSupport.h"

#include <gtest/gtest.h>

using namespace tf::test;

namespace {

// Records of one list, parsed from text.
class UpdateRecords {
public:
    // The parse is checked with EXPECT because gtest's ASSERT macros return from the function and
    // cannot be used in a constructor. Text that does not parse therefore marks the test as failed
    // but does not stop it.
    explicit UpdateRecords(const std::vector<std::string>& records)
    {
        const std::string text = UpdateList(records);
        EXPECT_TRUE(m_Document.ImportXMLString(reinterpret_cast<const uint8_t*>(text.data()),
                                               static_cast<uint32_t>(text.size())));
    }
    // Index counts from 0 in the order of the list. The query runs again on each call, so the pick
    // does not depend on what was selected in the document before. The record returned points to
    // m_Document and must not outlive this object.
    SUpdateInfo operator[](uint32_t index)
    {
        m_Document.Query(SString(u"/Updates/Update"));
        return SUpdateInfo(&m_Document, m_Document.GetAt(index));
    }

private:
    REVOCryptoBase m_Document;
};

class UpdateInfoTest : public ::testing::Test {
protected:
    // No test names this member. It works by its lifetime alone: gtest makes a new fixture object
    // for each test, so each one gets a home of its own.
    UpdateTestHome m_Home;
};

// Gives plain bytes, which compare with narrow literals and print readably when a check fails.
std::string U8(const SString& text)
{
    return text.ToUTF8();
}

TEST_F(UpdateInfoTest, EveryWordTableReadsAndWritesExactlyAndCaseSensitively)
{
    // The value is a plain int so that one table type serves four different enums; the lambdas
    // passed to check cast it back.
    struct Word {
        const char16_t* word;
        int value;
    };
    // Takes each word both ways. For "Ready" and 1, reading must give 1, writing 1 must give
    // "Ready", and reading "ready" must give 0. The converters are auto parameters because their
    // types differ from table to table.
    const auto check = [](const char* table, const std::vector<Word>& words, auto toString, auto fromString) {
        for (const Word& w : words) {
            SCOPED_TRACE(std::string(table) + " " + SString(w.word).ToUTF8());
            EXPECT_EQ(static_cast<int>(fromString(SString(w.word))), w.value);
            EXPECT_EQ(toString(w.value), SString(w.word));
            // Another case is another word, which matches nothing.
            SString lower(w.word);
            lower.MakeLower();
            // A word that is all lower case already would equal its own copy and rightly read as
            // its value, so the check for 0 must skip it.
            if (lower != SString(w.word)) {
                EXPECT_EQ(static_cast<int>(fromString(lower)), 0);
            }
        }
        // The trace of the loop ends with each pass, so the table's name is added here by hand.
        EXPECT_EQ(static_cast<int>(fromString(SString(u"Bogus"))), 0) << table;
    };
    // The numbers are written out instead of the enum names, so renumbering an enum fails here
    // even when reading and writing still agree with each other.
    check(
        "status", {{u"Ready", 1}, {u"Success", 3}, {u"Failed", 4}, {u"Discarded", 5}},
        [](int v) { return SUpdateInfo::UpdateStatusToString(static_cast<eUpdateStatus>(v)); },
        &SUpdateInfo::StringToUpdateStatus);
    // Move is left out because check demands both directions; its one direction is tested on its
    // own below.
    check(
        "mode", {{u"Replace", 1}, {u"Add", 2}, {u"Update", 3}, {u"Remove", 5}, {u"Install", 6}},
        [](int v) { return SUpdateInfo::UpdateTypeToString(static_cast<eUpdateType>(v)); },
        &SUpdateInfo::StringToUpdateType);
    check(
        "type",
        {{u"XML", 1},
         {u"HTTP", 2},
         {u"BIN", 4},
         {u"SEQ", 5},
         {u"WAV", 6},
         {u"OGG", 7},
         {u"OVUP", 8},
         {u"OVDB", 9},
         {u"OVDL", 10}},
        [](int v) { return SUpdateInfo::FileTypeToString(static_cast<eUpdateFileType>(v)); },
        &SUpdateInfo::StringToFileType);
    check(
        "location",
        {{u"Find", 1},
         {u"InstallDir", 2},
         {u"Libraries", 3},
         {u"SoundFiles", 4},
         {u"Documentation", 5},
         {u"News", 6},
         {u"Projects", 7},
         {u"Blocking", 8},
         {u"Exporters", 9},
         {u"UpdatePackages", 10},
         {u"HitFiles", 11},
         {u"Previews", 12}},
        [](int v) { return SUpdateInfo::LocationToString(static_cast<eUpdateLocation>(v)); },
        &SUpdateInfo::StringToLocation);

    // The words without a way back: 0 and 2 write nothing, Move reads but is not written.
    EXPECT_TRUE(SUpdateInfo::UpdateStatusToString(kUpdateStatusNone).IsEmpty());
    EXPECT_TRUE(SUpdateInfo::UpdateStatusToString(kUpdateStatusUnused).IsEmpty());
    EXPECT_EQ(SUpdateInfo::StringToUpdateType(SString(u"Move")), kUpdateTypeMove);
    EXPECT_TRUE(SUpdateInfo::UpdateTypeToString(kUpdateTypeMove).IsEmpty());
    // Empty text means News, while an unknown word such as "Bogus" gave 0 in the table check
    // above.
    EXPECT_EQ(SUpdateInfo::StringToLocation(SString()), kUpdateLocationNews);
    EXPECT_EQ(SUpdateInfo::StringToUpdatePlatform(SString(u"MAC")), kUpdatePlatformMac);
    EXPECT_EQ(SUpdateInfo::StringToUpdatePlatform(SString(u"WIN")), kUpdatePlatformWin);
    // For platform and product, a word in the wrong case falls back to Any, so it does not narrow
    // the target.
    EXPECT_EQ(SUpdateInfo::StringToUpdatePlatform(SString(u"win")), kUpdatePlatformAny);
    EXPECT_EQ(SUpdateInfo::StringToUpdateProduct(SString(u"TNR")), kUpdateProductTNR);
    EXPECT_EQ(SUpdateInfo::StringToUpdateProduct(SString(u"BV")), kUpdateProductBV);
    EXPECT_EQ(SUpdateInfo::StringToUpdateProduct(SString(u"HJ")), kUpdateProductHJ);
    EXPECT_EQ(SUpdateInfo::StringToUpdateProduct(SString(u"Tnr")), kUpdateProductAny);
}

TEST_F(UpdateInfoTest, OnlyTrueIsTrueExceptTheCopyOfAMove)
{
    const std::vector<std::pair<const char16_t*, bool>> table = {{u"True", true},   {u"true", false}, {u"TRUE", false},
                                                                 {u"False", false}, {u"1", false},    {u"", false}};
    for (const auto& [word, value] : table)
        EXPECT_EQ(SUpdateInfo::StringToBoolean(SString(word)), value) << SString(word).ToUTF8();
    EXPECT_EQ(SUpdateInfo::BooleanToString(true), SString(u"True"));
    EXPECT_EQ(SUpdateInfo::BooleanToString(false), SString(u"False"));

    // Spellings are mixed on purpose: of the flags on Update and Source, just the two written
    // "True" may read as set, while "true", "TRUE" and "1" must not.
    UpdateRecords records({R"(<Update restart="true" rebuilddb="True" mergedb="TRUE"><Move Source="/a" copy="TRUE"/>
                                <Source local="TRUE" compressed="True" encrypted="1">x</Source></Update>)",
                           R"(<Update><Move Source="/b" copy="yes"/></Update>)"});
    SUpdateInfo record = records[0];
    EXPECT_FALSE(record.UpdateRequiresRestart());
    EXPECT_TRUE(record.UpdateRequiresDBRebuild());
    EXPECT_FALSE(record.UpdateRequiresDBMerge());
    EXPECT_FALSE(record.IsUpdateFileLocal());
    EXPECT_TRUE(record.IsUpdateFileCompressed());
    EXPECT_FALSE(record.IsUpdateFileEncrypted());
    // The Move child is wrapped as a record of its own over the same database. Its GetSource then
    // gives the Source attribute "/a", not the text "x" of the Source element beside it.
    SUpdateInfo move(record.GetDatabase(), record.FindOneOf(SString(u"Move")));
    EXPECT_TRUE(move.ShouldCopy());
    EXPECT_EQ(move.GetSource(), SString(u"/a"));
    SUpdateInfo other = records[1];
    // The looser reading of copy has its limit: "TRUE" counts, "yes" does not.
    EXPECT_FALSE(SUpdateInfo(other.GetDatabase(), other.FindOneOf(SString(u"Move"))).ShouldCopy());
}

TEST_F(UpdateInfoTest, RecordsReadTheirAttributesAndChildrenWithTheFormatsDefaults)
{
    // The first record fills nearly everything in, the second has a malformed date and a File
    // without text, and the third is bare, to show defaults and setters.
    UpdateRecords records({
        R"(<Update name="Strings" status="success" version="7" date="2015-07-29" platform="WIN" product="TNR"
                   product_gt="5.5" lang="en">
             <File type="OVDB" mode="Update" SubFolder="Extra" display="True">Strings.ovdb</File>
             <Source format="44k" autoown="48k" LibID="12" UID="345" sha256="ab">https://example.org/s.zip</Source>
             <NewVersion>3</NewVersion><producttag>edu</producttag><taskDesc>Fetching</taskDesc>
             <LocalPath>/tmp/packs/</LocalPath></Update>)",
        R"(<Update status="Success" date="07/29/2015"><Source>https://example.org/path/Brass.ovdb</Source>
             <File location="Libraries"/></Update>)",
        R"(<Update/>)",
    });
    SUpdateInfo first = records[0];
    EXPECT_EQ(first.GetUpdateStatus(), kUpdateStatusNone); // "success" is no word
    EXPECT_EQ(first.GetVersion(), 7);
    EXPECT_EQ(first.GetDate().GetDBDate(), SString(u"2015-07-29"));
    EXPECT_EQ(first.GetTargetPlatform(), kUpdatePlatformWin);
    EXPECT_EQ(first.GetTargetProduct(), kUpdateProductTNR);
    EXPECT_DOUBLE_EQ(first.GetTargetProductVersionGT(), 5.5);
    // The record sets a lower bound only, so the upper one takes its default of 999.
    EXPECT_DOUBLE_EQ(first.GetTargetProductVersionLT(), 999.0);
    EXPECT_EQ(first.GetTargetLanguage(), SString(u"en"));
    EXPECT_EQ(first.GetTargetProductTag(), SString(u"edu"));
    EXPECT_EQ(first.GetFile(), SString(u"Strings.ovdb"));
    // File has no location attribute here, which reads as News, and the icon follows from that.
    EXPECT_EQ(first.GetFileLocation(), kUpdateLocationNews);
    EXPECT_EQ(first.GetIcon(), kUpdateIconNews);
    EXPECT_EQ(first.GetFileType(), kUpdateFileOVDB);
    EXPECT_EQ(first.GetFileUpdateType(), kUpdateTypeUpdate);
    EXPECT_EQ(first.GetSubFolder(), SString(u"Extra"));
    EXPECT_TRUE(first.UpdateRequiresDisplay());
    EXPECT_EQ(first.GetFormat(), kFormat44k);
    EXPECT_EQ(first.GetAutoOwnFormat(), kFormat48k);
    EXPECT_EQ(first.GetLibID(), SString(u"12"));
    EXPECT_EQ(first.GetCueID(), SString(u"345"));
    EXPECT_EQ(first.GetUpdateFileSHA256(), SString(u"ab"));
    EXPECT_EQ(first.GetUpdateFileVersion(), 3);
    EXPECT_EQ(first.GetTaskText(), SString(u"Fetching"));
    EXPECT_EQ(first.GetLocalPath().GetPath(), SString(u"/tmp/packs/"));
    EXPECT_TRUE(first.GetUpdateFile().IsRemote());

    // A date in a locale's form is no date; an empty File takes the source's name.
    SUpdateInfo second = records[1];
    EXPECT_EQ(second.GetUpdateStatus(), kUpdateStatusSuccess);
    EXPECT_FALSE(second.GetDate().IsValid());
    // The name is the last part of the address: ".../path/Brass.ovdb" gives "Brass.ovdb".
    EXPECT_EQ(second.GetFile(), SString(u"Brass.ovdb"));
    EXPECT_EQ(second.GetIcon(), kUpdateIconLibrary);

    // Setters: the status and the format change attributes of existing elements only,
    // the texts make their element.
    SUpdateInfo empty = records[2];
    EXPECT_FALSE(empty.HasFileUpdate());
    EXPECT_FALSE(empty.HasInstruction());
    // The format belongs to the Source element, and this record has none, so the setter must
    // report false.
    EXPECT_FALSE(empty.SetFormat(kFormat22k));
    // This succeeds although the attribute is new, because the Update element that carries it
    // exists.
    EXPECT_TRUE(empty.SetUpdateStatus(kUpdateStatusDiscarded));
    EXPECT_EQ(empty.GetAttributeString(SString(u"status")), SString(u"Discarded"));
    EXPECT_TRUE(empty.SetInstruction(SString(u"Download")));
    EXPECT_TRUE(empty.HasInstruction());
    EXPECT_EQ(empty.GetInstruction(), SString(u"Download"));
    EXPECT_TRUE(empty.SetCleanupPath(SFileSpec(SString(u"/tmp/packs/work/"), true)));
    EXPECT_EQ(empty.GetCleanupPath().GetPath(), SString(u"/tmp/packs/work/"));
    EXPECT_TRUE(empty.SetCleanupFile(SFileSpec(SString(u"/tmp/packs/a.ovup"))));
    EXPECT_EQ(empty.GetCleanupFile().GetPath(), SString(u"/tmp/packs/a.ovup"));
    // The setters above added no File element, so the defaults must still hold.
    EXPECT_EQ(empty.GetFileLocation(), kUpdateLocationNews);
    EXPECT_DOUBLE_EQ(empty.GetTargetProductVersionLT(), 999.0);
}

TEST_F(UpdateInfoTest, IconsFollowTheLocation)
{
    // "Bogus" is no location word, yet it must show the News icon just as News itself does.
    const std::vector<std::pair<const char*, eUpdateIcon>> table = {
        {"News", kUpdateIconNews},           {"Bogus", kUpdateIconNews},       {"Libraries", kUpdateIconLibrary},
        {"UpdatePackages", kUpdateIconPack}, {"SoundFiles", kUpdateIconSound}, {"HitFiles", kUpdateIconSound},
        {"Previews", kUpdateIconSound},      {"InstallDir", kUpdateIconFile},  {"Blocking", kUpdateIconFile},
        {"Documentation", kUpdateIconFile}};
    for (const auto& [location, icon] : table) {
        UpdateRecords records({std::string("<Update><File location=\"") + location + "\">a.txt</File></Update>"});
        EXPECT_EQ(records[0].GetIcon(), icon) << location;
    }
}

TEST_F(UpdateInfoTest, MessagesAndTitlesFallBackInTurn)
{
    // Each record lacks one more source for the title: the first has a title, the second only a
    // name, the third only a file, and the fourth has no English message, name or file.
    UpdateRecords records({
        R"(<Update name="Named"><Message lang="en" title="Strings 2">New strings.</Message>
             <Message lang="de" title="Streicher 2">Neue Streicher.</Message><File>f.txt</File></Update>)",
        R"(<Update name="Named"><Message lang="en">Only text.</Message><File>f.txt</File></Update>)",
        R"(<Update><Message lang="en">Only text.</Message><File>f.txt</File></Update>)",
        R"(<Update><Message lang="fr">Texte.</Message></Update>)",
    });
    // The fallback texts come from the string pak, so rewording the title fallback does not break
    // the test; only the English "no information" text is pinned literally below.
    const auto strings = SText::Get()->GetStringPak("Cross\\UpdateMgr\\SUpdateInfo");
    const SString noInfo = strings->GetString("UPDATEINFO_NO_INFO");
    const SString defaultTitle = strings->GetString("UPDATEINFO_DEFAULT_MESSAGE");
    EXPECT_EQ(U8(noInfo), "No further information is available for this update.");

    EXPECT_EQ(U8(records[0].GetMessageW()), "New strings.");
    EXPECT_EQ(U8(records[0].GetMessageTitle()), "Strings 2");
    EXPECT_EQ(U8(records[1].GetMessageTitle()), "Named");
    EXPECT_EQ(U8(records[2].GetMessageTitle()), "f.txt");
    EXPECT_EQ(records[3].GetMessageW(), noInfo);
    EXPECT_EQ(records[3].GetMessageTitle(), defaultTitle);

    // In another language, a message of that language or nothing: English is not tried.
    SText::Get()->SetLanguage(kLanguageGerman);
    EXPECT_EQ(U8(records[0].GetMessageW()), "Neue Streicher.");
    EXPECT_EQ(U8(records[0].GetMessageTitle()), "Streicher 2");
    // Fetched again after the switch, since the expected text must now be the German one.
    const auto german = SText::Get()->GetStringPak("Cross\\UpdateMgr\\SUpdateInfo");
    EXPECT_EQ(records[1].GetMessageW(), german->GetString("UPDATEINFO_NO_INFO"));
    // A missing German message does not affect the title's fallback: the record's name still
    // serves.
    EXPECT_EQ(U8(records[1].GetMessageTitle()), "Named");
    SText::Get()->SetLanguage(kLanguageEnglish);
}

} // namespace
