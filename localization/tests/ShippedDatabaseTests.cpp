// The string database that ships beside the program: every key that the code
// looks up has an English text there, and the file is consistent.
#include "LocalizationTestSupport.h"
#include "SStringFields.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace {

struct Lookups {
    std::vector<std::string> packs;    // source paths handed to GetStringPak
    std::set<std::string> keys;        // keys read from those packs
    std::set<std::string> messageKeys; // keys handed to the message box
};

std::string Unescape(const std::string& literal)
{
    std::string out;
    for (size_t i = 0; i < literal.size(); ++i) {
        if (literal[i] == '\\' && i + 1 < literal.size())
            ++i;
        out += literal[i];
    }
    return out;
}

Lookups ScanSource(const std::string& source)
{
    static const std::regex pack(R"re(GetStringPak\s*\(\s*"((?:[^"\\]|\\.)*)"\s*\))re");
    static const std::regex key(R"re(\bGet(?:Juce)?String\s*\(\s*"([A-Z][A-Z0-9_]*)")re");
    static const std::regex message(R"re(\b(?:ShowMessage|ShowMessageOnce|ShowError)\s*\(\s*"([A-Z][A-Z0-9_]*)")re");
    Lookups found;
    for (std::sregex_iterator it(source.begin(), source.end(), pack), end; it != end; ++it)
        found.packs.push_back(Unescape((*it)[1]));
    for (std::sregex_iterator it(source.begin(), source.end(), key), end; it != end; ++it)
        found.keys.insert((*it)[1]);
    for (std::sregex_iterator it(source.begin(), source.end(), message), end; it != end; ++it)
        found.messageKeys.insert((*it)[1]);
    return found;
}

// The product's sources by file, tests left out.
std::map<std::string, std::string> ProductSources()
{
    namespace fs = std::filesystem;
    std::map<std::string, std::string> sources;
    for (const char* deliverable : {"foundation", "localization", "core", "engine", "services", "interface",
                                    "hostbridge", "application", "studioplugin"}) {
        const fs::path root = fs::path(TF_SOURCE_DIR) / deliverable;
        if (!fs::exists(root))
            continue;
        for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
            if (it->is_directory() && it->path().filename() == "tests") {
                it.disable_recursion_pending();
                continue;
            }
            const std::string extension = it->path().extension().string();
            if (!it->is_regular_file() || (extension != ".cpp" && extension != ".h" && extension != ".mm"))
                continue;
            std::ifstream in(it->path(), std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            sources[fs::relative(it->path(), TF_SOURCE_DIR).string()] = text.str();
        }
    }
    return sources;
}

bool HasEnglishText(SText* text, const std::string& pack, const std::string& key)
{
    auto package = text->GetPackageByFile(SString::FromUTF8(pack));
    return package && package->StringExists(SString::FromUTF8(key), kLanguageEnglish);
}

bool HasEnglishTextAnywhere(SText* text, const std::string& key)
{
    return text->Exists(SString(u"/Strings/Package/Language[@type=\"en\"]/String[@ID=") +
                        REVOBase::MakeXPathLiteral(SString::FromUTF8(key)) + u"]");
}

const std::string kCommonStrings = "Common Strings";
const std::string kMessageBoxPack = "Cross\\Dialogs\\SMessageDialog";

} // namespace

TEST(ShippedDatabase, ScannerFindsPacksAndKeys)
{
    const Lookups found = ScanSource(R"src(
        auto strings = SText::Get()->GetStringPak("Cross\\Ogg\\SOggCodec");
        label = strings->GetString("TEXT_SAVING") + m_pPak->GetJuceString( "BUTTON_OK", a);
        crc.GetString(false); pak->GetString(key);
        SMessageDialog::Get()->ShowMessage("SM_CANT_SAVE_FILE", 1, a, b, c);
        SMessageDialog::Get()->ShowError(-43, "pdSF");
    )src");
    EXPECT_EQ(found.packs, std::vector<std::string>{"Cross\\Ogg\\SOggCodec"});
    EXPECT_EQ(found.keys, (std::set<std::string>{"BUTTON_OK", "TEXT_SAVING"}));
    EXPECT_EQ(found.messageKeys, std::set<std::string>{"SM_CANT_SAVE_FILE"});
}

TEST_F(StringDatabaseTest, EveryKeyLookedUpInTheCodeHasAnEnglishText)
{
    SText* text = SText::Get();
    ASSERT_TRUE(text->OpenApplicationStringDatabase(kLanguageEnglish, SString(u"TenorfieldPro.kxl")));
    for (const auto& [file, source] : ProductSources()) {
        const Lookups found = ScanSource(source);
        for (const std::string& key : found.keys) {
            bool known = HasEnglishText(text, kCommonStrings, key);
            for (const std::string& pack : found.packs)
                known = known || HasEnglishText(text, pack, key);
            if (found.packs.empty())
                known = known || HasEnglishTextAnywhere(text, key);
            EXPECT_TRUE(known) << file << " looks up \"" << key << "\"";
        }
        for (const std::string& key : found.messageKeys)
            EXPECT_TRUE(HasEnglishText(text, kMessageBoxPack, key) || HasEnglishText(text, kCommonStrings, key))
                << file << " shows the message \"" << key << "\"";
        for (const std::string& pack : found.packs)
            EXPECT_TRUE(text->ExistsPackageByFile(SString::FromUTF8(pack))) << file << " asks for " << pack;
    }
}

TEST_F(StringDatabaseTest, ShippedDatabaseIsConsistent)
{
    SText* text = SText::Get();
    ASSERT_TRUE(text->OpenApplicationStringDatabase(kLanguageEnglish, SString(u"TenorfieldPro.kxl")));
    std::vector<SStringPackage> packages;
    const uint32_t count = text->Query(SString(u"/Strings/Package"));
    ASSERT_GT(count, 0u);
    for (uint32_t i = 0; i < count; ++i)
        packages.emplace_back(text, text->GetAt(i), kLanguageEnglish);

    std::map<SString, SString> fileOwners;
    for (SStringPackage& package : packages) {
        const SString name = package.GetName();
        EXPECT_FALSE(name.IsEmpty());
        EXPECT_NE(package.GetPlatform(), kPlatformNone) << name;
        EXPECT_TRUE(package.LanguageExists(kLanguageEnglish)) << name;
        std::vector<SString> files;
        EXPECT_GT(package.GetPackageFiles(files), 0u) << name;
        for (const SString& file : files) {
            const auto [owner, added] = fileOwners.emplace(SText::PackageFileKey(file), name);
            EXPECT_TRUE(added) << file << " is listed by " << owner->second << " and " << name;
        }
        std::vector<SString> codes;
        package.GetLanguages(codes);
        for (const SString& code : codes) {
            const eLanguageType language = StringToLanguage(code);
            EXPECT_NE(language, kLanguageNone) << name << ": " << code;
            std::vector<std::pair<SString, SString>> strings;
            package.GetStrings(strings, language);
            std::set<SString> ids;
            for (const auto& [id, value] : strings) {
                EXPECT_TRUE(ids.insert(id).second) << name << ": " << id << " twice in " << code;
                EXPECT_FALSE(value.IsEmpty()) << name << ": " << id;
                if (language != kLanguageEnglish) {
                    EXPECT_TRUE(SStringFields::SamePlaceholders(package.GetString(id, kLanguageEnglish), value))
                        << name << ": " << id << " in " << code;
                }
            }
        }
    }
}
