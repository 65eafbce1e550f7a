/*
 * Holds the string database of the application and hands out two kinds of access to it: packs,
 * which look texts up by source file, and packages, which can be edited. Opening or resetting
 * first runs ForgetDocument, which drops the pack cache and the file index and starts a new
 * generation; packs already handed out compare that number with their own and bind again. Packs
 * reach their package through GetPackageByFile and an index built on demand. The package searches
 * instead build an XPath query and wrap the nodes it selects.
 */
#include "SText.h"

#include "SAppInfo.h"
#include "SLog.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMNode.hpp>

namespace {

// Looked up like a source file name: PackageFileKey turns it into "COMMON STRINGS", so a Package
// needs a File entry that reduces to the same key.
const SString kCommonStrings(u"Common Strings");
const SString kRootQuery(u"/Strings");
const SString kPackageByNameQuery(u"/Strings/Package[ @name=\"%s\" ]");
const SString kPackageByHashQuery(u"/Strings/Package[ Language[ String[ @hash=\"%s\" ]]]");
// XPath 1.0 has no function for changing case, so translate() maps the 26 letters one by one.
// Other letters in the text stay as they are.
const SString kUpperCaseTranslate(u"translate(.,\"abcdefghijklmnopqrstuvwxyz\", \"ABCDEFGHIJKLMNOPQRSTUVWXYZ\")");

// Requests for one file name before its pack is loaded once and cached.
constexpr long kRequestsBeforeCaching = 5;

// Accepts null, so the result of a failed lookup can be passed in directly.
bool IsElementNamed(const xercesc::DOMNode* node, std::u16string_view name)
{
    return node && node->getNodeType() == xercesc::DOMNode::ELEMENT_NODE &&
           std::u16string_view(node->getNodeName()) == name;
}

SString FirstText(const xercesc::DOMNode* element)
{
    // Takes the first text node among the direct children; text inside nested elements or CDATA
    // sections is not seen. The element must not be null.
    for (const xercesc::DOMNode* child = element->getFirstChild(); child; child = child->getNextSibling())
        if (child->getNodeType() == xercesc::DOMNode::TEXT_NODE)
            return SString(child->getNodeValue());
    return SString();
}

void DefaultWarning(const SString& message)
{
    SLog::Get()->Log(message, kLogError);
    // Yields null when the program has no message manager, and does not create one, so a program
    // without a user interface only writes the log entry.
    auto* manager = juce::MessageManager::getInstanceWithoutCreating();
    if (manager && manager->isThisTheMessageThread()) {
        // Asynchronous: a lookup can happen in the middle of building a window,
        // where a nested modal loop would re-enter the caller.
        juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::WarningIcon,
                                               SAppInfo::Get()->GetName().GetJuceString(), message.GetJuceString());
    }
}

} // namespace

// Defined before the instance, so that it is destroyed after it at exit.
std::unique_ptr<SStringPak> SText::s_pCommonStringPak;
std::unique_ptr<SText> SText::s_pInstance;
SText::WarningHandler SText::s_WarningHandler;
// Shared by successive instances, so that an SText made after Destroy does not repeat a number
// that an old pack still holds. Counting starts at 1, which leaves 0 free to mean "none".
uint32_t SText::s_LastGeneration = 0;

SText* SText::Get()
{
    if (!s_pInstance)
        s_pInstance.reset(new SText());
    return s_pInstance.get();
}

// Pointers obtained from Get before this call are invalid afterwards; the next Get builds a new
// instance.
void SText::Destroy()
{
    s_pInstance.reset();
}

SText::SText() : REVODatabase(nullptr), m_Generation(++s_LastGeneration)
{
    // Made once and kept across Destroy, because packs hold a plain pointer to it as their
    // fallback.
    if (!s_pCommonStringPak)
        s_pCommonStringPak = std::make_unique<SStringPak>(kCommonStrings, nullptr);
    InitializeXMLFramework();
    SetCarriageReturnTranslation(true);
}

SText::~SText()
{
    // Its binding may point into this document: dropped while the XML library is up.
    s_pCommonStringPak->Unload();
    // The document consists of Xerces objects, which have to be released before the library is
    // shut down.
    Close();
    TerminateXMLFramework();
}

// An empty handler brings back DefaultWarning, since ReportMissingPackage tests it before the
// call.
void SText::SetWarningHandler(WarningHandler handler)
{
    s_WarningHandler = std::move(handler);
}

void SText::ReportMissingPackage(const SString& key) const
{
    SString message(u"The StringPak for \"");
    message += key;
    message += u"\" could not be found in the string database.";
    if (s_WarningHandler)
        s_WarningHandler(message);
    else
        DefaultWarning(message);
}

// --- Opening -------------------------------------------------------------------------

void SText::ForgetDocument()
{
    std::lock_guard<std::mutex> lock(m_HandOutLock);
    m_PackCache.clear();
    m_RequestCounts.clear();
    m_FileIndex.clear();
    m_FileIndexModifiedCount = -1;
    // No document has generation 0, so the next BuildFileIndex is certain to rebuild.
    m_FileIndexGeneration = 0;
    // Packs held by callers cannot be reached from here. The new number is what makes them drop
    // their old node pointers on the next lookup.
    m_Generation = ++s_LastGeneration;
    s_pCommonStringPak->Unload();
}

void SText::ResetCache()
{
    // The cached packs and the file index hold pointers to nodes, so they go before the base class
    // resets its own cache.
    ForgetDocument();
    REVODatabase::ResetCache();
}

bool SText::Open(const SFileSpec* file)
{
    ForgetDocument();
    bool opened;
    if (file) {
        opened = REVODatabase::Open(file);
    } else {
        SFileSpec own;
        own.SetToApplicationLocation();
        own.SetFileNameExtension(SString(u"kxl"));
        opened = REVODatabase::Open(&own);
    }
    // The root element names the language of the database. When opening fails, the language set
    // earlier stays in force.
    if (opened)
        m_Language = StringToLanguage(GetAttributeString(SString(u"language"), kRootQuery));
    return opened;
}

bool SText::OpenApplicationStringDatabase(eLanguageType language, SString fileName)
{
    SFileSpec spec;
    spec.SetToApplicationLocation();
    if (!fileName.IsEmpty())
        spec.SetFileName(fileName);
    spec.SetFileNameExtension(SString(u"kxl"));
    const bool opened = Open(&spec);
    // Replaces the language that Open has just taken from the document: the caller's choice wins,
    // and English stands in for 0. This happens even when opening failed.
    m_Language = language != kLanguageNone ? language : kLanguageEnglish;
    return opened;
}

// --- Packs ---------------------------------------------------------------------------

SString SText::SourceFileName(const SString& path)
{
    const std::u16string_view view = path.View();
    // Both separators count, so paths written on Windows and on macOS work alike: "ui\Mixer.cpp"
    // and "ui/Mixer.cpp" both give "Mixer.cpp". A path ending in a separator gives an empty name.
    const size_t slash = view.find_last_of(u"/\\");
    return SString(slash == std::u16string_view::npos ? view : view.substr(slash + 1));
}

SString SText::PackageFileKey(const SString& path)
{
    const SString file = SourceFileName(path);
    std::u16string_view name = file.View();
    const size_t dot = name.rfind(u'.');
    // Only the last extension goes, and a leading dot is not taken for one: "Mixer.cpp" and
    // "mixer.h" both give "MIXER", "a.b.cpp" gives "A.B", and ".abc" stays ".ABC".
    if (dot != std::u16string_view::npos && dot > 0)
        name = name.substr(0, dot);
    SString key(name);
    key.Trim(u" \t\r\n");
    key.MakeUpper();
    return key;
}

std::unique_ptr<SStringPak> SText::GetStringPak(const SString& sourcePath)
{
    const SString key = PackageFileKey(sourcePath);
    if (key.IsEmpty())
        return nullptr;
    // Held while a pack loads further down, which can run the warning handler. The mutex is not
    // recursive, so a handler must not ask for packs by source path or open a database.
    std::lock_guard<std::mutex> lock(m_HandOutLock);
    auto cached = m_PackCache.find(key);
    // The caller gets a copy that shares the binding. A cached pack whose binding is no longer
    // valid is passed over and replaced below.
    if (cached != m_PackCache.end() && cached->second.IsPakLoaded() && cached->second.IsValid())
        return std::make_unique<SStringPak>(cached->second);
    long& count = m_RequestCounts[key];
    ++count;
    // The first five requests return an unbound pack that loads itself on its first lookup; the
    // sixth loads here and fills the cache, and the seventh is answered by a copy.
    if (count > kRequestsBeforeCaching && IsDatabaseOpen()) {
        // The reference count points into this map and must not be used after the erase. For a
        // file without a package, counting starts again from zero.
        m_RequestCounts.erase(key);
        SStringPak pak(SourceFileName(sourcePath), s_pCommonStringPak.get());
        if (pak.LoadStringPak(SString(), s_pCommonStringPak.get())) {
            // An entry with a lost binding may still stand under this key, so it has to be
            // overwritten; a plain insert would keep it.
            auto stored = m_PackCache.insert_or_assign(key, pak).first;
            return std::make_unique<SStringPak>(stored->second);
        }
        // It has warned already; it answers from "Common Strings" or with keys.
        return std::make_unique<SStringPak>(pak);
    }
    return std::make_unique<SStringPak>(SourceFileName(sourcePath), s_pCommonStringPak.get());
}

std::unique_ptr<SStringPak> SText::GetStringPak(const char* sourcePath)
{
    SString path;
    if (sourcePath)
        path.AssignCString(sourcePath);
    return GetStringPak(path);
}

bool SText::GetStringPak(const SString& packageName, std::map<SString, SString>& strings)
{
    std::unique_ptr<SStringPackage> package = GetPackageByName(packageName);
    if (!package || !package->IsValid())
        return false;
    std::vector<std::pair<SString, SString>> read;
    package->GetStrings(read, m_Language);
    for (auto& [id, text] : read)
        strings[id] = std::move(text);
    return !strings.empty();
}

bool SText::GetStringPak(const char* packageName, std::map<SString, SString>& strings)
{
    SString name;
    if (packageName)
        name.AssignCString(packageName);
    return GetStringPak(name, strings);
}

// --- Packages ------------------------------------------------------------------------

void SText::BuildFileIndex()
{
    // The generation catches a newly opened document, the modified count an edit to the present
    // one, such as a changed File entry.
    if (m_FileIndexGeneration == m_Generation && m_FileIndexModifiedCount == GetDatabaseModifiedCount())
        return;
    m_FileIndex.clear();
    m_FileIndexGeneration = m_Generation;
    m_FileIndexModifiedCount = GetDatabaseModifiedCount();
    const xercesc::DOMElement* root = IsDatabaseOpen() ? GetDocumentRootNode() : nullptr;
    if (!IsElementNamed(root, u"Strings"))
        return;
    for (xercesc::DOMNode* package = root->getFirstChild(); package; package = package->getNextSibling()) {
        if (!IsElementNamed(package, u"Package"))
            continue;
        for (const xercesc::DOMNode* file = package->getFirstChild(); file; file = file->getNextSibling())
            if (IsElementNamed(file, u"File")) {
                const SString key = PackageFileKey(FirstText(file));
                // The first package in document order keeps a key. If one package lists
                // "Mixer.cpp" and a later one "Mixer.h", both names lead to the first.
                if (!key.IsEmpty())
                    m_FileIndex.try_emplace(key, package);
            }
    }
}

// The caller owns the returned object, but it points into this database and must not be used after
// the document is closed.
std::unique_ptr<SStringPackage> SText::GetPackageByName(const SString& name)
{
    xercesc::DOMNode* node = FindOneOf(ResolveQuery(kPackageByNameQuery, name));
    return node ? std::make_unique<SStringPackage>(this, node, m_Language) : nullptr;
}

std::unique_ptr<SStringPackage> SText::GetPackageByFile(const SString& file)
{
    const SString key = PackageFileKey(file);
    if (key.IsEmpty() || !IsDatabaseOpen())
        return nullptr;
    // The index is used instead of a query because File entries may differ from the request in
    // path, extension or case; both sides are reduced by PackageFileKey before they are compared.
    BuildFileIndex();
    const auto found = m_FileIndex.find(key);
    return found != m_FileIndex.end() ? std::make_unique<SStringPackage>(this, found->second, m_Language) : nullptr;
}

std::unique_ptr<SStringPackage> SText::GetPackageByHash(const SString& hash)
{
    if (hash.IsEmpty())
        return nullptr;
    xercesc::DOMNode* node = FindOneOf(ResolveQuery(kPackageByHashQuery, hash));
    return node ? std::make_unique<SStringPackage>(this, node, m_Language) : nullptr;
}

bool SText::ExistsPackageByName(const SString& name)
{
    // An empty name would otherwise match a package whose name attribute is present but empty.
    return !name.IsEmpty() && GetPackageByName(name) != nullptr;
}

bool SText::ExistsPackageByFile(const SString& file)
{
    return GetPackageByFile(file) != nullptr;
}

std::unique_ptr<SStringPackage> SText::CreatePackage()
{
    xercesc::DOMNode* root = FindOneOf(kRootQuery);
    if (!root)
        return nullptr;
    xercesc::DOMNode* node = CreateNode(SString(u"Package"), root);
    if (!node)
        return nullptr;
    auto package = std::make_unique<SStringPackage>(this, node, m_Language);
    package->CreateLanguage(kLanguageEnglish);
    return package;
}

bool SText::DeletePackage(SStringPackage& package)
{
    return package.IsValid() && package.Delete();
}

std::vector<xercesc::DOMNode*> SText::SelectAll(const SString& query)
{
    std::vector<xercesc::DOMNode*> nodes;
    if (query.IsEmpty() || !IsDatabaseOpen())
        return nodes;
    Query(query);
    GetQueryResults(nodes);
    return nodes;
}

uint32_t SText::SelectPackages(const SString& query, eLanguageType language, std::vector<SStringPackage>& packages)
{
    packages.clear();
    for (xercesc::DOMNode* node : SelectAll(query))
        packages.emplace_back(this, node, language);
    return static_cast<uint32_t>(packages.size());
}

// Joins the conditions that apply with "and". For kPlatformCrossOrWin, group "A" and language 0
// the result is /Strings/Package[(@platform="Cross" or @platform = "Win") and (@group="A")].
SString SText::GetPackageQueryString(ePlatformType platform, std::vector<SString> groups, eLanguageType language)
{
    std::vector<SString> conditions;
    switch (platform) {
    case kPlatformCross:
    case kPlatformWin:
    case kPlatformMac:
        conditions.push_back(SString(u"@platform=\"") + PlatformToString(platform) + u"\"");
        break;
    case kPlatformCrossOrWin:
        conditions.push_back(SString(u"(@platform=\"Cross\" or @platform = \"Win\")"));
        break;
    case kPlatformCrossOrMac:
        conditions.push_back(SString(u"(@platform=\"Cross\" or @platform = \"Mac\")"));
        break;
    // Any other platform value adds no condition and so accepts packages of every platform.
    default:
        break;
    }
    if (!groups.empty()) {
        // The brackets are needed because "and" binds more tightly than "or" in XPath.
        SString condition(u"(");
        for (size_t i = 0; i < groups.size(); ++i) {
            if (i > 0)
                condition += u" or ";
            // Group names are free text and may contain quotation marks, so they are turned into
            // literals; platform and language codes come from fixed tables.
            condition += SString(u"@group=") + MakeXPathLiteral(groups[i]);
        }
        condition += u")";
        conditions.push_back(condition);
    }
    if (language != kLanguageNone)
        conditions.push_back(SString(u"Language[@type=\"") + LanguageToString(TranslateLanguage(language)) + u"\"]");
    // No condition at all is no valid query: it selects nothing.
    if (conditions.empty())
        return SString();
    SString query(u"/Strings/Package[");
    query += REVOBase::VectorToString(conditions, SString(u" and "));
    query += u"]";
    return query;
}

uint32_t SText::GetPackages(std::vector<SStringPackage>& packages)
{
    std::vector<SString> groups;
    // An empty group scope stands for all groups. With no platform, group or language set, the
    // query is empty and no package is selected.
    if (!m_GroupScope.IsEmpty())
        groups.push_back(m_GroupScope);
    return SelectPackages(GetPackageQueryString(m_PlatformScope, groups, m_Language), m_Language, packages);
}

uint32_t SText::GetPackages(SString words, std::vector<SStringPackage>& packages)
{
    packages.clear();
    words.Trim(u" \t\r\n");
    // After this test at least one word is left, so the predicate built below cannot be empty.
    if (words.IsEmpty())
        return 0;
    std::vector<SString> conditions;
    const std::u16string_view view = words.View();
    for (size_t start = 0; start <= view.size();) {
        size_t end = view.find(u' ', start);
        if (end == std::u16string_view::npos)
            end = view.size();
        SString word(view.substr(start, end - start));
        // Moved on before the test for an empty word; otherwise two blanks in a row would keep the
        // loop in the same place for ever.
        start = end + 1;
        if (word.IsEmpty())
            continue;
        word.MakeUpper();
        // Each condition asks for some child element of the package whose whole text, nested
        // strings included, contains the word. "gain mixer" gives two conditions, which different
        // children may satisfy.
        conditions.push_back(SString(u"*[contains(") + kUpperCaseTranslate + u"," + MakeXPathLiteral(word) + u")]");
    }
    SString query(u"/Strings/Package[ ");
    query += REVOBase::VectorToString(conditions, SString(u" and "));
    query += u" ]";
    return SelectPackages(query, m_Language, packages);
}

uint32_t SText::GetGroups(std::set<SString>& groups)
{
    // Collected in a set of its own, so that groups the caller already had do not influence the
    // count.
    std::set<SString> found;
    const uint32_t count = GetAttributeStrings(SString(u"group"), SString(u"/Strings/Package"), found);
    groups.insert(found.begin(), found.end());
    return count;
}

uint32_t SText::GetLanguages(std::set<SString>& codes)
{
    std::set<SString> found;
    GetAttributeStrings(SString(u"type"), SString(u"/Strings/Package/Language"), found);
    codes.insert(found.begin(), found.end());
    // The test languages are derived from English and are offered even when no package stores
    // them, so the result is at least 2. Unlike in GetGroups, codes that were in the set before
    // are counted too.
    codes.insert(SString(u"up"));
    codes.insert(SString(u"pig"));
    return static_cast<uint32_t>(codes.size());
}
