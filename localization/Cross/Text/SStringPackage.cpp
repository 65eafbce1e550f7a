/*
 * Reads and edits one Package element through XPath queries that run relative to it. Calls that
 * take a language pass through BuildStringQuery, which puts the language code into a query
 * template; an empty query is how "no language known" travels back to the caller. SetString builds
 * missing parts on demand, first the Language element and then the String element, and the rename,
 * move and hash operations are built on the same string calls. Hash and context are read and
 * written on the English string. The export calls fill a second package, which the caller supplies
 * and which must already be bound to an element.
 */
#include "SStringPackage.h"

#include "REVODatabase.h"
#include "SCRC.h"
#include "SText.h"

#include <set>

namespace {

// Queries relative to the Package element; "|LangScope|" is a language code.
const SString kLanguageQuery(u"Language[ @type=\"|LangScope|\" ]");
const SString kStringsQuery(u"Language[ @type=\"|LangScope|\" ]/String");
// Filled in two steps: BuildStringQuery replaces |LangScope|, then the %s takes the ID, either
// through ResolveQuery or as the extra argument of a base class call.
const SString kStringByIDQuery(u"Language[ @type=\"|LangScope|\" ]/String[ @ID=\"%s\"]");
// The %s stands without quotes because the predicate has to be a number. In XPath, String[ 3 ]
// selects by position, while a quoted "3" is a non-empty string and would hold for each element.
const SString kStringAtQuery(u"Language[ @type=\"|LangScope|\" ]/String[ %s ]");
const SString kStringByHashQuery(u"Language[ @type=\"|LangScope|\" ]/String[ @hash=\"%s\" ]");
// Without a language condition one query finds the ID in all Language children at once, as
// RemoveStringGlobal needs.
const SString kAllLanguagesStringQuery(u"Language/String[ @ID=\"%s\" ]");

const SString kNameAttribute(u"name");
const SString kGroupAttribute(u"group");
const SString kPlatformAttribute(u"platform");
const SString kTypeAttribute(u"type");
const SString kIDAttribute(u"ID");
const SString kHashAttribute(u"hash");
const SString kContextAttribute(u"context");

bool IsAsciiUpper(char16_t c)
{
    return c >= u'A' && c <= u'Z';
}

// Only A to Z change: 'Q' becomes 'q', while a digit or an accented letter comes back as it was.
char16_t AsciiLower(char16_t c)
{
    return IsAsciiUpper(c) ? char16_t(c - u'A' + u'a') : c;
}

char16_t AsciiUpper(char16_t c)
{
    return (c >= u'a' && c <= u'z') ? char16_t(c - u'a' + u'A') : c;
}

} // namespace

SStringPackage::SStringPackage(REVODatabase* database, xercesc::DOMNode* package, eLanguageType language)
    : REVOBase(database, package), m_Language(language)
{
}

SStringPackage::SStringPackage(const SStringPackage& other) : REVOBase(other), m_Language(other.m_Language) {}

SStringPackage& SStringPackage::operator=(const SStringPackage& other)
{
    if (this != &other) {
        REVOBase::operator=(other);
        m_Language = other.m_Language;
    }
    return *this;
}

SStringPackage::~SStringPackage() = default;

// Language 0 falls back to the package's own language; when that is 0 as well, the result is an
// empty query, which callers must not run. For a code such as "up", kLanguageQuery becomes
// Language[ @type="up" ]. A %s in the template is left for the later step.
SString SStringPackage::BuildStringQuery(const SString& query, eLanguageType language) const
{
    const eLanguageType effective = language != kLanguageNone ? language : m_Language;
    if (effective == kLanguageNone)
        return SString();
    SString result(query);
    result.ReplaceAll(SString(u"|LangScope|"), LanguageToString(effective));
    return result;
}

std::vector<xercesc::DOMNode*> SStringPackage::SelectAll(const SString& query) const
{
    std::vector<xercesc::DOMNode*> nodes;
    // Accepting an empty query lets callers pass the result of BuildStringQuery straight in:
    // without a language their loops simply run zero times.
    if (query.IsEmpty() || !IsValid())
        return nodes;
    // A copy of the binding keeps this object's query snapshot untouched.
    REVOBase view(*this);
    view.Query(query);
    view.GetQueryResults(nodes);
    return nodes;
}

// --- Package attributes ---------------------------------------------------------------

SString SStringPackage::GetName() const
{
    return GetAttributeString(kNameAttribute);
}

bool SStringPackage::SetName(const SString& name)
{
    return SetAttributeString(kNameAttribute, name);
}

SString SStringPackage::GetGroup() const
{
    return GetAttributeString(kGroupAttribute);
}

bool SStringPackage::SetGroup(const SString& group)
{
    return SetAttributeString(kGroupAttribute, group);
}

ePlatformType SStringPackage::GetPlatform() const
{
    return StringToPlatform(GetAttributeString(kPlatformAttribute));
}

bool SStringPackage::SetPlatform(ePlatformType platform)
{
    return SetAttributeString(kPlatformAttribute, PlatformToString(platform));
}

uint32_t SStringPackage::GetPackageFiles(std::vector<SString>& files) const
{
    return static_cast<uint32_t>(GetValueStrings(SString(u"File"), files));
}

bool SStringPackage::SetPackageFiles(const std::vector<SString>& files)
{
    return SetValueStrings(SString(u"File"), files);
}

uint32_t SStringPackage::GetLanguages(std::vector<SString>& codes) const
{
    return GetAttributeStrings(kTypeAttribute, SString(u"Language"), codes);
}

// --- Languages -----------------------------------------------------------------------

bool SStringPackage::LanguageExists(eLanguageType language) const
{
    const SString query = BuildStringQuery(kLanguageQuery, language);
    return !query.IsEmpty() && Exists(query);
}

bool SStringPackage::CreateLanguage(eLanguageType language)
{
    const eLanguageType effective = language != kLanguageNone ? language : m_Language;
    const SString code = LanguageToString(effective);
    // Testing the code instead of the enum value also turns away a language for which the table
    // yields no text, which would otherwise be stored with an empty type.
    if (code.IsEmpty() || !IsValid())
        return false;
    // An existing element counts as success, so SetString can call this each time without
    // producing a second Language element for the same code.
    if (LanguageExists(effective))
        return true;
    return CreateNodeWithAttribute(SString(u"Language"), kTypeAttribute, code) != nullptr;
}

bool SStringPackage::RemoveLanguage(eLanguageType language)
{
    const SString query = BuildStringQuery(kLanguageQuery, language);
    if (query.IsEmpty())
        return false;
    // Nothing to remove is a success. False means that no language was known or that the deletion
    // itself failed.
    xercesc::DOMNode* node = FindOneOf(query);
    return node ? Delete(node) : true;
}

uint32_t SStringPackage::GetNumStrings(eLanguageType language) const
{
    // Counts String elements whether or not they have an ID, so the number can be higher than what
    // GetStringIDs adds for the same language.
    const SString query = BuildStringQuery(kStringsQuery, language);
    return query.IsEmpty() ? 0 : GetCountOf(query);
}

uint32_t SStringPackage::GetStringIDs(std::vector<SString>& ids, eLanguageType language) const
{
    uint32_t added = 0;
    for (xercesc::DOMNode* node : SelectAll(BuildStringQuery(kStringsQuery, language))) {
        SString id = GetAttributeString(kIDAttribute, node);
        // A String without an ID could not be looked up again, so it is left out. The count covers
        // what this call added, not what the vector held before.
        if (!id.IsEmpty()) {
            ids.push_back(std::move(id));
            ++added;
        }
    }
    return added;
}

uint32_t SStringPackage::GetStrings(std::vector<std::pair<SString, SString>>& strings, eLanguageType language) const
{
    uint32_t added = 0;
    for (xercesc::DOMNode* node : SelectAll(BuildStringQuery(kStringsQuery, language))) {
        SString id = GetAttributeString(kIDAttribute, node);
        if (id.IsEmpty())
            continue;
        // An empty text is kept as a pair; only a missing ID drops an entry. The text is read from
        // the node at hand, which saves a query for each ID.
        strings.emplace_back(std::move(id), GetValueString(node));
        ++added;
    }
    return added;
}

// --- Strings -------------------------------------------------------------------------

SString SStringPackage::GetString(const SString& id, eLanguageType language) const
{
    // An empty answer can mean a missing string, an empty text or no language. StringExists tells
    // the first two apart.
    const SString query = BuildStringQuery(kStringByIDQuery, language);
    if (id.IsEmpty() || query.IsEmpty())
        return SString();
    return GetValueString(query, id);
}

bool SStringPackage::GetString(uint32_t index, SString& id, SString& text, eLanguageType language) const
{
    // Cleared first, so that a failed call leaves no values from an earlier one in the caller's
    // variables.
    id.Clear();
    text.Clear();
    const SString query = BuildStringQuery(kStringAtQuery, language);
    if (query.IsEmpty())
        return false;
    // XPath positions start at 1: index 0 asks for String[ 1 ] and index 4 for String[ 5 ]. The
    // largest index wraps to 0, a position no element has, and so finds nothing.
    xercesc::DOMNode* node = FindOneOf(ResolveQuery(query, SString(static_cast<uint32_t>(index + 1))));
    if (!node)
        return false;
    id = GetAttributeString(kIDAttribute, node);
    text = GetValueString(node);
    // False does not have to mean the end of the list: a String without an ID in the middle gives
    // false too, with its text already filled in. A loop over positions should therefore be
    // bounded by GetNumStrings.
    return !id.IsEmpty();
}

bool SStringPackage::StringExists(const SString& id, eLanguageType language) const
{
    const SString query = BuildStringQuery(kStringByIDQuery, language);
    if (id.IsEmpty() || query.IsEmpty())
        return false;
    return Exists(ResolveQuery(query, id));
}

bool SStringPackage::SetString(const SString& id, const SString& text, eLanguageType language)
{
    // Resolved once here, so that the existence test, the creation and the write below all work on
    // the same language.
    const eLanguageType effective = language != kLanguageNone ? language : m_Language;
    if (effective == kLanguageNone || id.IsEmpty())
        return false;
    // An existing String element is changed in place, which keeps its other attributes, such as
    // hash and context on the English string.
    if (StringExists(id, effective))
        return SetValueString(text, BuildStringQuery(kStringByIDQuery, effective), id);
    if (!CreateLanguage(effective))
        return false;
    // CreateLanguage reports only success, so the element has to be looked up before the new
    // String can be placed under it.
    xercesc::DOMNode* languageNode = FindOneOf(BuildStringQuery(kLanguageQuery, effective));
    if (!languageNode)
        return false;
    xercesc::DOMNode* stringNode = CreateNodeWithAttribute(SString(u"String"), kIDAttribute, id, languageNode);
    if (!stringNode)
        return false;
    return SetValueString(text, stringNode);
}

bool SStringPackage::RemoveString(const SString& id, eLanguageType language)
{
    const SString query = BuildStringQuery(kStringByIDQuery, language);
    if (id.IsEmpty() || query.IsEmpty())
        return false;
    // As in RemoveLanguage, a string that is not there counts as removed.
    xercesc::DOMNode* node = FindOneOf(ResolveQuery(query, id));
    return node ? Delete(node) : true;
}

bool SStringPackage::RemoveStringGlobal(const SString& id)
{
    if (id.IsEmpty())
        return false;
    // The matches are collected before the first deletion, so removing a node does not disturb the
    // walk. No match at all also ends in true.
    for (xercesc::DOMNode* node : SelectAll(ResolveQuery(kAllLanguagesStringQuery, id)))
        Delete(node);
    return true;
}

bool SStringPackage::ChangeStringID(const SString& oldID, const SString& newID)
{
    if (oldID.IsEmpty() || newID.IsEmpty())
        return false;
    std::vector<SString> codes;
    if (GetLanguages(codes) == 0)
        return false;
    for (const SString& code : codes) {
        const eLanguageType language = StringToLanguage(code);
        // An unknown code maps to 0, and the calls below would take 0 as the package's own
        // language and change the wrong strings.
        if (language == kLanguageNone)
            continue;
        // The text has to be read before RemoveString takes it out of the document.
        const SString text = GetString(oldID, language);
        if (text.IsEmpty())
            continue;
        RemoveString(oldID, language);
        SetString(newID, text, language);
    }
    return true;
}

bool SStringPackage::MoveStringGlobal(const SString& id, const SString& targetPackageName)
{
    SText* text = SText::Get();
    std::unique_ptr<SStringPackage> target = text->GetPackageByName(targetPackageName);
    if (!target)
        return false;
    // These codes come from the whole database and include the test languages, so StringExists
    // below picks out the ones this package really has. The final true says that the target was
    // found, not that a string was moved.
    std::set<SString> codes;
    text->GetLanguages(codes);
    for (const SString& code : codes) {
        const eLanguageType language = StringToLanguage(code);
        if (language == kLanguageNone || !StringExists(id, language))
            continue;
        // The string is removed here only after the target has accepted it, so a failed write
        // leaves it where it was.
        if (target->SetString(id, GetString(id, language), language))
            RemoveString(id, language);
    }
    return true;
}

// --- Context and hash ----------------------------------------------------------------

SString SStringPackage::GetContext(const SString& id) const
{
    if (id.IsEmpty())
        return SString();
    return GetAttributeString(kContextAttribute, BuildStringQuery(kStringByIDQuery, kLanguageEnglish), id);
}

bool SStringPackage::SetContext(const SString& id, const SString& context)
{
    if (id.IsEmpty())
        return false;
    return SetAttributeString(kContextAttribute, context, BuildStringQuery(kStringByIDQuery, kLanguageEnglish), id);
}

SString SStringPackage::GetHash(const SString& id)
{
    if (id.IsEmpty())
        return SString();
    const SString query = BuildStringQuery(kStringByIDQuery, kLanguageEnglish);
    // A stored hash wins over a new calculation, so it stays the same when SetName later changes
    // the package name that went into it.
    const SString stored = GetAttributeString(kHashAttribute, query, id);
    if (!stored.IsEmpty())
        return stored;
    SCRC crc;
    // The checksum covers name and ID together: package "Mixer" with ID "Gain" gives the checksum
    // of "Mixer:Gain". Equal IDs in different packages thus start from different input.
    crc.Calculate(GetName() + u":" + id);
    SString hash = crc.GetString(false);
    // XPath compares text with regard to case, and the hash lookups below pass their argument on
    // unchanged, so hashes must be kept and asked for in capitals.
    hash.MakeUpper();
    SetAttributeString(kHashAttribute, hash, query, id);
    return hash;
}

SString SStringPackage::GetEnglishStringByHash(const SString& hash) const
{
    if (hash.IsEmpty())
        return SString();
    return GetValueString(BuildStringQuery(kStringByHashQuery, kLanguageEnglish), hash);
}

bool SStringPackage::HashSetString(const SString& hash, const SString& text, eLanguageType language)
{
    // Unlike in SetString, language 0 does not fall back to the package's own language here, and
    // an empty text is refused.
    if (hash.IsEmpty() || text.IsEmpty() || language == kLanguageNone || language == kLanguageEnglish)
        return false;
    // The hash is searched on the English string, which yields the ID; the translation is then
    // written under that ID and carries no hash of its own.
    xercesc::DOMNode* english = FindOneOf(ResolveQuery(BuildStringQuery(kStringByHashQuery, kLanguageEnglish), hash));
    if (!english)
        return false;
    const SString id = GetAttributeString(kIDAttribute, english);
    if (id.IsEmpty())
        return false;
    return SetString(id, text, language);
}

// --- Export copies -------------------------------------------------------------------

bool SStringPackage::CopyHeaderTo(SStringPackage& target) const
{
    // The platform is copied as raw text and not through ePlatformType, so a code outside the
    // table survives the copy.
    if (!target.SetAttributeString(kNameAttribute, GetName()) ||
        !target.SetAttributeString(kGroupAttribute, GetGroup()) ||
        !target.SetAttributeString(kPlatformAttribute, GetAttributeString(kPlatformAttribute)))
        return false;
    std::vector<SString> files;
    if (GetPackageFiles(files) > 0 && !target.SetPackageFiles(files))
        return false;
    return true;
}

// The stored language says which strings are read and under which code they are written; the shown
// language only decides how the text is altered. For a test language the two differ, for example
// when English strings are written in capitals.
bool SStringPackage::CopyLanguageTo(eLanguageType stored, eLanguageType shown, SStringPackage& target,
                                    bool endMarkers) const
{
    if (!target.CreateLanguage(stored))
        return false;
    std::vector<std::pair<SString, SString>> strings;
    GetStrings(strings, stored);
    for (auto& [id, text] : strings) {
        SString out = ProcessStringForLanguage(text, shown);
        // The mark goes on after the conversion so that it stays last: "cat" in pig becomes "atca"
        // and then "atca*", whereas "cat*" would have become "at*ca".
        if (endMarkers)
            out += u"*";
        if (!target.SetString(id, out, stored))
            return false;
    }
    return true;
}

bool SStringPackage::SerializeLanguage(eLanguageType language, SStringPackage& target, bool endMarkers) const
{
    if (language == kLanguageNone || !target.IsValid())
        return false;
    if (!CopyHeaderTo(target))
        return false;
    return CopyLanguageTo(TranslateLanguage(language), language, target, endMarkers);
}

bool SStringPackage::SerializeAllLanguages(SStringPackage& target, bool endMarkers) const
{
    if (!target.IsValid() || !CopyHeaderTo(target))
        return false;
    std::vector<SString> codes;
    if (GetLanguages(codes) == 0)
        return false;
    for (const SString& code : codes) {
        const eLanguageType language = StringToLanguage(code);
        if (language == kLanguageNone)
            continue;
        // The first failure ends the export, and the languages copied before it remain in the
        // target.
        if (!CopyLanguageTo(TranslateLanguage(language), language, target, endMarkers))
            return false;
    }
    return true;
}

// --- Test languages ------------------------------------------------------------------

SString SStringPackage::ProcessStringForLanguage(const SString& text, eLanguageType language)
{
    if (language != kLanguageUpperCase && language != kLanguagePigLatin)
        return text;
    std::u16string out;
    const std::u16string_view view = text.View();
    size_t start = 0;
    // The loop includes start == size, so an empty text or one ending in a blank gets a last,
    // empty word; substr is still valid there. "a b" runs with start 0 and 2 and stops at 4.
    while (start <= view.size()) {
        size_t end = view.find(u' ', start);
        if (end == std::u16string_view::npos)
            end = view.size();
        std::u16string word(view.substr(start, end - start));
        // A word with a percent sign keeps its spelling, so that "%s" does not turn into "%S" and
        // a field can still be filled.
        const bool holdsPercent = word.find(u'%') != std::u16string::npos;
        if (!word.empty() && !holdsPercent) {
            const char16_t first = word.front();
            if (language == kLanguageUpperCase) {
                if (first != u'#') {
                    SString upper(word);
                    upper.MakeUpper();
                    word = upper.Str();
                }
            } else if (std::u16string_view(u"#*\"&aeiouAEIOU").find(first) == std::u16string_view::npos) {
                // Only the first character moves, in lower case, followed by "a": "Save" becomes
                // "ave", "aves", "avesa" and, with the capital restored, "Avesa". Words starting
                // with a vowel stay whole, and so do those starting with "#", such as "#VERSION#",
                // which ReplaceControlCodes in SStringPak must still recognize.
                const bool capital = IsAsciiUpper(first);
                word.erase(0, 1);
                word += AsciiLower(first);
                word += u'a';
                if (capital)
                    word[0] = AsciiUpper(word[0]);
            }
        }
        out += word;
        out += u' ';
        start = end + 1;
    }
    SString result(std::move(out));
    // Removes the blank added after the last word, along with blanks and line ends around the
    // original text. Runs of blanks inside the text survive, since each empty word adds its own
    // blank.
    result.Trim(u" \t\r\n");
    return result;
}
