// SText: translator files, XML exports and duplicate texts.
#include "SText.h"

#include "SRawFile.h"
#include "SStringFields.h"

#include <xercesc/dom/DOMElement.hpp>

namespace {

// Translator files come from outside; anything larger is no translation.
constexpr int64_t kMaxTranslatorFileBytes = 64ll * 1024 * 1024;

const char16_t* const kTrimUnits = u" \t\r\n";
const SString kTranslateIntoPrefix(u"This file should be translated into '");

const char16_t* const kContactLines[] = {
    u"Orvalon Software - Tenorfield Pro",
    u"Translation of the program's texts",
    u"Please send questions about this file, and the translated file itself,",
    u"to the person who sent it to you.",
    u"Keep the file as plain text (UTF-8 or Unicode) when you save it.",
};

const char16_t* const kInstructionLines[] = {
    u"",
    u"***** SPECIAL INSTRUCTIONS FOR TRANSLATOR *****",
    u"",
    nullptr, // the target language line
    u"",
    u"Each line needing translation in this file is in the following format:",
    u"",
    u"Original English String       Empty area for translated string    String Context (if any)   ID Number",
    u"",
    u"Do not change or remove the ID Number from each string.",
    u"",
    u"",
    u"The strings may contain tags which come in the form of the following:",
    u"",
    u"//        - THIS TAG IS THE COMMENT TAG, do not translate any lines starting with //",
    u"",
    u"#PRODUCT# - This tag means the product name gets inserted there.  Do not translate the",
    u"            text inside the tag, but make sure the translated strings reads properly when",
    u"            the product name would be inserted into the translated string.",
    u"",
    u"%d        - This means we're inserting a number into this tag.  Try to figure out the",
    u"            meaning of the sentence so it reads properly in the new language",
    u"",
    u"%f        - This means we're inserting a real number into this tag.  Try to figure out the",
    u"            meaning of the sentence so it reads properly in the new language.  Characters",
    u"            between % and f (example %.02f) are used for formatting and should not be touched",
    u"",
    u"%s        - This means we're inserting a string into this tag.  Try to figure out the",
    u"            meaning of the sentence so it reads properly.  If you're not sure what's",
    u"            getting inserted and the translation depends on it, please contact us.",
    u"",
    u"\\r\\n    - This means an intentional line break is occurring at this point in the string.",
    u"            Please try and preserve these during translation.",
    u"",
    u"&         - This character occurring before or inside a word signals a keyboard shortcut.",
    u"            If unsure what to do, just put this character in front of the first translated",
    u"            word.",
    u"",
};

SString Rule()
{
    return SString(std::u16string(88, u'-'));
}

// A text on one line of a translator file: line breaks and tabs are written as
// the escapes the string database reads back ("\r\n", "\t").
SString EscapeLineBreaks(const SString& text)
{
    SString out(text);
    out.ReplaceAll(SString(u"\r\n"), SString(u"\\r\\n"));
    out.ReplaceAll(SString(u"\n"), SString(u"\\r\\n"));
    out.ReplaceAll(SString(u"\r"), SString(u"\\r\\n"));
    out.ReplaceAll(SString(u"\t"), SString(u"\\t"));
    return out;
}

// UTF-16 with its byte-order mark (as editors save "Unicode" text), else UTF-8
// (with or without its mark), else Latin-1.
SString DecodeTranslatorFile(const std::string& bytes)
{
    std::string_view body(bytes);
    if (body.substr(0, 2) == "\xFF\xFE")
        return SString::FromUTF16Bytes(body.substr(2), false);
    if (body.substr(0, 2) == "\xFE\xFF")
        return SString::FromUTF16Bytes(body.substr(2), true);
    if (body.substr(0, 3) == "\xEF\xBB\xBF")
        body.remove_prefix(3);
    return SString::FromUTF8OrLatin1(body);
}

// Whether XML can hold the text: no control characters but the tab, no
// non-characters, no unpaired surrogates. Anything else would be cut short on
// reading or make the saved database unreadable.
bool IsStorableText(const SString& text)
{
    for (const char16_t unit : text.View())
        if ((unit < 0x20 && unit != u'\t') || unit == 0xFFFE || unit == 0xFFFF)
            return false;
    return text.IsWellFormed();
}

} // namespace

uint32_t SText::GetNumWordsInString(const SString& text)
{
    uint32_t words = 0;
    const std::u16string_view view = text.View();
    for (size_t start = 0; start <= view.size();) {
        size_t end = view.find(u' ', start);
        if (end == std::u16string_view::npos)
            end = view.size();
        const std::u16string_view word = view.substr(start, end - start);
        start = end + 1;
        if (!word.empty() && word.front() != u'#' && word.find(u'%') == std::u16string_view::npos)
            ++words;
    }
    return words;
}

uint32_t SText::ExportTranslatorFile(ePlatformType platform, eLanguageType language, const std::vector<SString>& groups,
                                     const SFileSpec& output)
{
    const SString code = LanguageToString(language);
    if (language == kLanguageEnglish || code.IsEmpty() || !output.IsValid())
        return 0;
    std::vector<SStringPackage> packages;
    if (SelectPackages(GetPackageQueryString(platform, groups, kLanguageEnglish), kLanguageEnglish, packages) == 0)
        return 0;

    SRawFile file;
    if (!file.Open(kWritePermission, false, output))
        return kExportFailed;
    for (const char16_t* line : kContactLines)
        file.Write(SString(line));
    for (const char16_t* line : kInstructionLines)
        file.Write(line ? SString(line) : kTranslateIntoPrefix + code + u"'");
    file.Write(Rule());
    file.Write(SString());
    file.Write(SString());

    uint32_t lines = 0;
    uint32_t words = 0;
    for (SStringPackage& package : packages) {
        std::vector<std::pair<SString, SString>> strings;
        package.GetStrings(strings, kLanguageEnglish);
        for (const auto& [id, text] : strings) {
            if (package.StringExists(id, language))
                continue;
            const SString context = package.GetContext(id);
            const SString hash = package.GetHash(id);
            words += GetNumWordsInString(text);
            file.Write(EscapeLineBreaks(text) + u"||" + EscapeLineBreaks(context) + u"|" + hash);
            ++lines;
        }
    }

    file.Write(SString());
    file.Write(SString());
    file.Write(Rule());
    file.Write(SString(u"Approximate number of words needing translation in this file: ") + SString(words));
    file.Write(SString(u"Number of lines needing translation in this file: ") + SString(lines));
    file.Write(Rule());
    if (!file.Close())
        return kExportFailed;
    return lines;
}

uint32_t SText::ReadTranslatorLines(const SFileSpec& input, std::vector<SString>& lines) const
{
    lines.clear();
    SRawFile file;
    if (!file.Open(kReadPermission, true, input))
        return 0;
    const int64_t size = file.GetFileSize();
    if (size <= 0 || size > kMaxTranslatorFileBytes) {
        file.Close();
        return 0;
    }
    SDataBlock block;
    const int32_t got = file.Read(block, static_cast<int32_t>(size), true);
    file.Close();
    if (got <= 0)
        return 0;
    const SString text = DecodeTranslatorFile(std::string(reinterpret_cast<const char*>(block.GetPtr()), got));
    const std::u16string_view view = text.View();
    for (size_t start = 0; start <= view.size();) {
        size_t end = view.find(u'\n', start);
        if (end == std::u16string_view::npos)
            end = view.size();
        SString line(view.substr(start, end - start));
        line.Trim(kTrimUnits);
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return static_cast<uint32_t>(lines.size());
}

bool SText::ImportTranslatorFile(const SFileSpec& input, uint32_t& set, uint32_t& unusable)
{
    set = 0;
    unusable = 0;
    std::vector<SString> lines;
    if (ReadTranslatorLines(input, lines) < 2)
        return false;

    // A compact list names the language on its second line and ends at its first
    // empty line. A file in the layout that ExportTranslatorFile writes names it in
    // its instructions, and its empty lines separate the lines.
    size_t first = 2;
    bool exportedLayout = false;
    SString code = lines[1];
    code.MakeLower();
    eLanguageType language = lines[0].IsEmpty() ? kLanguageNone : StringToLanguage(code);
    if (language == kLanguageNone) {
        for (size_t i = 0; i < lines.size(); ++i) {
            const SString& line = lines[i];
            if (line.Length() > kTranslateIntoPrefix.Length() + 1 && line.Find(kTranslateIntoPrefix) == 0 &&
                line.GetCharAtIndex(line.Length() - 1) == u'\'') {
                code = line.Middle(kTranslateIntoPrefix.Length(), line.Length() - kTranslateIntoPrefix.Length() - 1);
                code.MakeLower();
                language = StringToLanguage(code);
                first = i + 1;
                exportedLayout = true;
                break;
            }
        }
    }
    if (language == kLanguageNone || language == kLanguageEnglish)
        return false;

    for (size_t i = first; i < lines.size(); ++i) {
        SString line = lines[i];
        if (line.IsEmpty()) {
            if (exportedLayout)
                continue;
            break;
        }
        if (line.Find(SString(u"//")) == 0)
            continue;
        const std::u16string_view whole = line.View();
        const size_t afterEnglish = whole.find(u'|');
        const std::u16string_view rest =
            afterEnglish == std::u16string_view::npos ? whole : whole.substr(afterEnglish + 1);
        const size_t firstBar = rest.find(u'|');
        if (firstBar == std::u16string_view::npos)
            continue;
        const size_t lastBar = rest.rfind(u'|');
        if (firstBar == lastBar) {
            ++unusable;
            continue;
        }
        SString hash(rest.substr(lastBar + 1));
        hash.Trim(kTrimUnits);
        SString translation(rest.substr(0, firstBar));
        translation.Trim(kTrimUnits);
        if (translation.IsEmpty())
            continue;
        std::unique_ptr<SStringPackage> package = GetPackageByHash(hash);
        // The translation is filled by the same fields and control codes as its
        // English text, or it would show wrong values, or none.
        if (package && IsStorableText(translation) &&
            SStringFields::SamePlaceholders(package->GetEnglishStringByHash(hash), translation) &&
            package->HashSetString(hash, translation, language))
            ++set;
        else
            ++unusable;
    }
    return true;
}

uint32_t SText::ExportXMLFile(ePlatformType platform, eLanguageType language, const std::vector<SString>& groups,
                              const SFileSpec& output)
{
    std::vector<SStringPackage> packages;
    const eLanguageType stored = TranslateLanguage(language);
    if (SelectPackages(GetPackageQueryString(platform, groups, language), stored, packages) == 0)
        return 0;

    SText exported;
    if (!exported.CreateDocument(SString(u"Strings")))
        return kExportFailed;
    xercesc::DOMNode* root = exported.FindOneOf(SString(u"/Strings"));
    if (!root)
        return kExportFailed;
    if (language != kLanguageNone &&
        !exported.SetAttributeString(SString(u"language"), LanguageToString(stored), SString(u"/Strings")))
        return kExportFailed;
    exported.CreateModificationNode(root);

    for (const SStringPackage& package : packages) {
        std::unique_ptr<SStringPackage> target = exported.CreatePackage();
        if (!target)
            continue;
        if (language == kLanguageNone)
            package.SerializeAllLanguages(*target, m_bExportEndMarkers);
        else
            package.SerializeLanguage(language, *target, m_bExportEndMarkers);
    }
    // A file that was not written is no export, whatever was copied.
    const bool saved = exported.Save(&output, true, false);
    exported.Close();
    return saved ? static_cast<uint32_t>(packages.size()) : kExportFailed;
}

uint32_t SText::GetDuplicateStrings(ePlatformType platform, eLanguageType language, const std::vector<SString>& groups,
                                    std::map<SString, long>& duplicates)
{
    std::vector<SStringPackage> packages;
    if (SelectPackages(GetPackageQueryString(platform, groups, language), language, packages) == 0)
        return 0;
    for (const SStringPackage& package : packages) {
        std::vector<std::pair<SString, SString>> strings;
        package.GetStrings(strings, language);
        for (const auto& entry : strings)
            ++duplicates[entry.second];
    }
    for (auto it = duplicates.begin(); it != duplicates.end();)
        it = it->second < 2 ? duplicates.erase(it) : std::next(it);
    return static_cast<uint32_t>(duplicates.size());
}
