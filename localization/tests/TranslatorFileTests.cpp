#include "FileSpecSupport.h"
#include "LocalizationTestSupport.h"
#include "REVODatabase.h"
#include "TestSupport.h"

#include <fstream>
#include <sstream>

namespace {

std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

void WriteAll(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

using tf::test::Spec;

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The string line of an English text, as the export wrote it.
std::string LineOf(const std::vector<std::string>& lines, const std::string& english)
{
    for (const std::string& line : lines)
        if (line.rfind(english + "|", 0) == 0)
            return line;
    return std::string();
}

std::string Translated(const std::string& line, const std::string& translation)
{
    const size_t bar = line.find("||");
    return line.substr(0, bar) + "|" + translation + "|" + line.substr(bar + 2);
}

std::string Utf16LEWithMark(const std::u16string& text)
{
    std::string bytes("\xFF\xFE", 2);
    for (char16_t unit : text) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    return bytes;
}

} // namespace

TEST_F(StringDatabaseTest, TranslatorRoundTripSetsKeepsAndRefusesLines)
{
    SText* text = OpenFixture("translate.kxl");
    tf::test::ScopedTempDir dir;
    const auto exported = dir / "de.txt";

    // Every English string without German, in both packages; "Done" has German.
    EXPECT_EQ(text->ExportTranslatorFile(kPlatformNone, kLanguageGerman, {}, Spec(exported)), 6u);
    const std::string written = ReadAll(exported);
    EXPECT_EQ(written.find('\r'), std::string::npos);
    const auto lines = Lines(written);
    ASSERT_GT(lines.size(), 60u);
    // Every written line is followed by an empty one.
    EXPECT_EQ(lines[12], "***** SPECIAL INSTRUCTIONS FOR TRANSLATOR *****");
    EXPECT_EQ(lines[13], "");
    EXPECT_EQ(lines[16], "This file should be translated into 'de'");
    EXPECT_NE(written.find("Approximate number of words needing translation in this file: 13\n"), std::string::npos);
    EXPECT_NE(written.find("Number of lines needing translation in this file: 6\n"), std::string::npos);
    EXPECT_EQ(LineOf(lines, "Done"), "");
    const std::string hello = LineOf(lines, "Hello %s, welcome to #PRODUCT#");
    EXPECT_EQ(hello.substr(0, hello.rfind('|')), "Hello %s, welcome to #PRODUCT#||Shown at start-up");
    EXPECT_NE(LineOf(lines, "First line\\r\\nSecond line"), "") << "a line break stays on its line";

    // The translator fills some lines, in a file saved with "\r\n".
    std::string edited;
    for (const std::string& line : lines) {
        std::string out = line;
        if (line == hello)
            out = Translated(line, "Hallo %s, willkommen bei #PRODUCT#");
        else if (line == LineOf(lines, "%d files of %s copied"))
            out = Translated(line, "%s: %d Dateien kopiert"); // fields swapped
        else if (line == LineOf(lines, "Goodbye"))
            out = Translated(line, "Auf Wiedersehen %n");
        else if (line == LineOf(lines, "First line\\r\\nSecond line"))
            out = Translated(line, "Erste Zeile\\r\\nZweite Zeile");
        else if (line == LineOf(lines, "Hello world"))
            out = Translated(line, "Hallo Welt");
        edited += out + "\r\n";
    }
    edited += "Unknown text|Unbekannt||0BADBEEF\r\n";
    const auto returned = dir / "de-returned.txt";
    WriteAll(returned, edited);

    uint32_t set = 99, unusable = 99;
    ASSERT_TRUE(text->ImportTranslatorFile(Spec(returned), set, unusable));
    EXPECT_EQ(set, 3u);      // hello, two lines, hello world
    EXPECT_EQ(unusable, 3u); // swapped fields, "%n", unknown hash
    text->SetLanguage(kLanguageGerman);
    auto pak = text->GetStringPak("SGreeting");
    EXPECT_EQ(pak->GetString("HELLO", SString(u"Anna")).Find(SString(u"Hallo Anna, willkommen bei")), 0);
    EXPECT_EQ(pak->GetString("TWO_LINES"), SString(u"Erste Zeile\nZweite Zeile"));
    EXPECT_EQ(pak->GetString("FILES"), SString(u"FILES"));
    EXPECT_EQ(pak->GetString("BYE"), SString(u"BYE"));

    // A second export leaves out what is translated now.
    EXPECT_EQ(text->ExportTranslatorFile(kPlatformNone, kLanguageGerman, {}, Spec(exported)), 3u);
    EXPECT_EQ(text->ExportTranslatorFile(kPlatformNone, kLanguageEnglish, {}, Spec(exported)), 0u);
    EXPECT_EQ(text->ExportTranslatorFile(kPlatformNone, kLanguageGerman, {}, Spec(dir / "missing" / "de.txt")),
              SText::kExportFailed);
}

TEST_F(StringDatabaseTest, CompactTranslatorListEndsAtItsFirstEmptyLine)
{
    SText* text = OpenFixture("translate.kxl");
    auto greetings = text->GetPackageByName(SString(u"Greetings"));
    auto other = text->GetPackageByName(SString(u"Other"));
    const std::u16string bye = greetings->GetHash(SString(u"BYE")).Str();
    const std::u16string world = other->GetHash(SString(u"HELLO_WORLD")).Str();
    const std::u16string again = other->GetHash(SString(u"BYE_AGAIN")).Str();
    const std::u16string done = greetings->GetHash(SString(u"DONE")).Str();
    std::u16string withNul(u"Done|Fin i||");
    withNul[8] = 0; // a NUL would cut the text short, or break the saved file

    tf::test::ScopedTempDir dir;
    const auto file = dir / "fr.txt";
    WriteAll(file, Utf16LEWithMark(u"Translation\r\n"
                                   u"FR\r\n"
                                   u"// a comment | with | bars\r\n"
                                   u"Goodbye|Au revoir||" +
                                   bye +
                                   u"\r\n"
                                   u"Hello world||context|" +
                                   world +
                                   u"\r\n"
                                   u"Goodbye|Au revoir|" +
                                   again + u"\r\n" + withNul + done + u"\r\n" +
                                   u"no separators here\r\n"
                                   u"\r\n"
                                   u"Hello world|Bonjour le monde||" +
                                   world + u"\r\n"));
    uint32_t set = 0, unusable = 0;
    ASSERT_TRUE(text->ImportTranslatorFile(Spec(file), set, unusable));
    EXPECT_EQ(set, 1u);
    EXPECT_EQ(unusable, 2u); // the line without its context field, and the NUL
    EXPECT_EQ(greetings->GetString(SString(u"BYE"), kLanguageFrench), SString(u"Au revoir"));
    EXPECT_FALSE(other->StringExists(SString(u"HELLO_WORLD"), kLanguageFrench));
    EXPECT_FALSE(greetings->StringExists(SString(u"DONE"), kLanguageFrench));

    for (const char* content : {"Translation\nen\nGoodbye|x||0\n", "Translation\n\nGoodbye|x||0\n", "Translation\n",
                                "Translation\nxx\nGoodbye|x||0\n"}) {
        WriteAll(file, content);
        EXPECT_FALSE(text->ImportTranslatorFile(Spec(file), set, unusable)) << content;
    }
    EXPECT_FALSE(text->ImportTranslatorFile(Spec(dir / "none.txt"), set, unusable));
}

TEST_F(StringDatabaseTest, XMLExportInATestLanguage)
{
    SText* text = OpenFixture("translate.kxl");
    tf::test::ScopedTempDir dir;
    const auto file = dir / "pig.kxl";
    text->ExportUsingEOLMarkers(true);
    EXPECT_EQ(text->ExportXMLFile(kPlatformCross, kLanguagePigLatin, {}, Spec(file)), 1u);

    REVODatabase::InitializeXMLFramework();
    {
        REVODatabase exported;
        const SFileSpec spec = Spec(file);
        ASSERT_TRUE(exported.Open(&spec));
        EXPECT_EQ(exported.GetAttributeString(SString(u"language"), SString(u"/Strings")), SString(u"en"));
        EXPECT_EQ(exported.GetAttributeString(SString(u"name"), SString(u"/Strings/Package")), SString(u"Greetings"));
        EXPECT_EQ(exported.GetValueString(SString(u"/Strings/Package/File")), SString(u"Cross\\Main\\SGreeting.cpp"));
        EXPECT_EQ(exported.GetValueString(SString(u"/Strings/Package/Language[@type='en']/String[@ID='BYE']")),
                  SString(u"Oodbyega*"));
        EXPECT_EQ(exported.GetValueString(SString(u"/Strings/Package/Language[@type='en']/String[@ID='HELLO']")),
                  SString(u"Elloha %s, elcomewa ota #PRODUCT#*"));
        EXPECT_FALSE(exported.Exists(SString(u"//String[@hash or @context]")));
        EXPECT_FALSE(exported.Exists(SString(u"//Language[@type='de']")));
    }
    REVODatabase::TerminateXMLFramework();

    text->ExportUsingEOLMarkers(false);
    EXPECT_EQ(text->ExportXMLFile(kPlatformNone, kLanguageNone, {SString(u"Main"), SString(u"Extra")}, Spec(file)), 2u);
    const std::string all = ReadAll(file);
    EXPECT_NE(all.find("Fertig"), std::string::npos);
    EXPECT_EQ(all.find("Fertig*"), std::string::npos);
    EXPECT_EQ(text->ExportXMLFile(kPlatformMac, kLanguageNone, {}, Spec(file)), 0u);
    EXPECT_EQ(text->ExportXMLFile(kPlatformCross, kLanguagePigLatin, {}, Spec(dir / "missing" / "pig.kxl")),
              SText::kExportFailed);
}

TEST_F(StringDatabaseTest, DuplicateTextsAreCounted)
{
    SText* text = OpenFixture("translate.kxl");
    std::map<SString, long> duplicates{{SString(u"Held before"), 1}};
    EXPECT_EQ(text->GetDuplicateStrings(kPlatformCrossOrWin, kLanguageEnglish, {}, duplicates), 1u);
    ASSERT_EQ(duplicates.size(), 1u);
    EXPECT_EQ(duplicates[SString(u"Goodbye")], 2);
}
