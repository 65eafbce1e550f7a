/*
 * Reads and edits an XML DOM tree through XPath queries, starting from a default node. A path with
 * an argument goes through ResolveQuery, then FindOneOf or Query finds the nodes, and the text,
 * attribute and tree calls work on what was found. Edits run inside Guarded, so an exception from
 * the XML library comes back as false or null, and successful ones are reported through
 * CountModification. Query keeps one snapshot in the object, which GetAt and GetQueryResults read
 * until the next Query replaces it or a Delete by path drops it.
 */
#include "REVOBase.h"
#include "SXMLChars.h"

#include "REVODatabase.h"
#include "SDateTime.h"
#include "SXPathEvaluator.h"
#include "SXPathExpression.h"
#include "SXPathResult.h"

#include <xercesc/dom/DOM.hpp>
#include <xercesc/util/XMLException.hpp>

#include <charconv>
#include <exception>

using xercesc::DOMElement;
using xercesc::DOMNode;

namespace {

// Runs an operation that talks to the XML library; any exception it throws
// becomes the failure value.
template <typename T, typename F> T Guarded(T failure, F&& f) noexcept
{
    // The Xerces exception types do not derive from std::exception, so they need handlers of their
    // own. Because the function is noexcept, a type not caught here would end the program.
    try {
        return f();
    } catch (const SXPathError&) {
    } catch (const xercesc::DOMException&) {
    } catch (const xercesc::XMLException&) {
    } catch (const std::exception&) {
    }
    return failure;
}

DOMElement* AsElement(DOMNode* node)
{
    return node && node->getNodeType() == DOMNode::ELEMENT_NODE ? static_cast<DOMElement*>(node) : nullptr;
}

// The C library's decimal conversion (strtod) in the C locale: leading
// blanks, an optional sign, a decimal or exponent form; 0 when none.
double CDecimalValue(const SString& text)
{
    std::string narrow = text.ToUTF8();
    // from_chars accepts a minus sign but neither leading blanks nor a plus sign, so both are
    // skipped by hand.
    size_t i = 0;
    while (i < narrow.size() && (narrow[i] == ' ' || (narrow[i] >= '\t' && narrow[i] <= '\r')))
        ++i;
    if (i < narrow.size() && narrow[i] == '+')
        ++i;
    double value = 0.0;
    // When no number is found, from_chars leaves value untouched, which gives the 0. It ignores
    // the process locale, so the decimal sign is a dot, and it stops at the first character that
    // does not fit: "2.5dB" gives 2.5.
    std::from_chars(narrow.data() + i, narrow.data() + narrow.size(), value);
    return value;
}

// A name made of ASCII letters, digits and '_' that starts with a letter or
// '_': as a query it selects the child elements of that name and nothing else.
bool IsPlainName(const std::u16string& text)
{
    // A leading digit is refused because a query such as "12" is a number in XPath, not a child
    // name.
    if (text.empty() || (text[0] >= u'0' && text[0] <= u'9'))
        return false;
    for (char16_t c : text)
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_'))
            return false;
    return true;
}

// Nodes whose children a query's child steps look at.
bool HasElementChildren(const DOMNode* node)
{
    const auto type = node->getNodeType();
    return type == DOMNode::ELEMENT_NODE || type == DOMNode::DOCUMENT_NODE || type == DOMNode::DOCUMENT_FRAGMENT_NODE;
}

bool IsTrueText(const SString& text)
{
    // Anything but "true", in whichever case, counts as false, "1" and "yes" included.
    return text.CompareIgnoreCase(SString(u"true")) == 0;
}

// Fills values (a vector or a set) with the valid texts read from nodes.
template <typename Container, typename Read>
void CollectValidTexts(const std::vector<DOMNode*>& nodes, Container& values, Read&& read)
{
    values.clear();
    for (DOMNode* node : nodes) {
        SString text = read(node);
        // Inserting at end() suits both containers: a vector appends in the order of the nodes,
        // while a set takes the position as a hint and drops duplicates.
        if (text.IsValid())
            values.insert(values.end(), std::move(text));
    }
}

} // namespace

// --- Binding -----------------------------------------------------------------

REVOBase::REVOBase(REVODatabase* database, DOMNode* defaultNode, REVODatabase* alternate)
    : m_pDatabase(database), m_pAlternateDatabase(alternate), m_pDefaultNode(defaultNode)
{
}

// The query result is not copied: it has a single owner, so the copy has to run its own Query.
REVOBase::REVOBase(const REVOBase& other)
    : m_pDatabase(other.m_pDatabase), m_pAlternateDatabase(other.m_pAlternateDatabase),
      m_pDefaultNode(other.m_pDefaultNode)
{
}

REVOBase& REVOBase::operator=(const REVOBase& other)
{
    if (this != &other) {
        m_pDatabase = other.m_pDatabase;
        m_pAlternateDatabase = other.m_pAlternateDatabase;
        m_pDefaultNode = other.m_pDefaultNode;
        // A snapshot taken under the old binding must not be read through the new one.
        m_pQueryResult.reset();
        m_QueryCount = 0;
    }
    return *this;
}

// Defined here, where SXPathResult is a complete type, as deleting the held query result requires.
REVOBase::~REVOBase() = default;

bool REVOBase::IsValid() const
{
    return m_pDatabase && m_pDefaultNode;
}

// The base class has nothing to clear. Initialize, Reset and SetDefaultNode with a node call this
// after the pointers have changed, so an implementation sees the new binding.
void REVOBase::ResetObjectCache() {}

bool REVOBase::Serialize(bool, REVODatabase*, DOMNode*, REVODatabase*)
{
    return false;
}

void REVOBase::Initialize(REVODatabase* database, DOMNode* defaultNode, REVODatabase* alternate)
{
    m_pDatabase = database;
    m_pDefaultNode = defaultNode;
    m_pAlternateDatabase = alternate;
    ResetObjectCache();
}

void REVOBase::Reset()
{
    m_pDatabase = nullptr;
    m_pDefaultNode = nullptr;
    m_pAlternateDatabase = nullptr;
    ResetObjectCache();
}

void REVOBase::SetDefaultNode(DOMNode* node)
{
    m_pDefaultNode = node;
    if (node)
        ResetObjectCache();
}

bool REVOBase::IsBound() const
{
    // Asks for a document but not for a default node, so methods that fall back on m_pDefaultNode
    // check that pointer themselves.
    return m_pDatabase && m_pDatabase->GetDocument();
}

void REVOBase::CountModification() const
{
    if (m_pDatabase)
        m_pDatabase->SetDatabaseModified();
}

// --- Paths and expressions ---------------------------------------------------

SString REVOBase::MakeXPathLiteral(const SString& text)
{
    return SString(SXPathExpression::MakeLiteral(text.View()));
}

// Scans the path once, tracking whether it is inside a quoted XPath literal, because the argument
// must be written differently there. With argument 7, Track[%s] becomes Track[7], while in
// Track[@id="%s"] the whole quoted placeholder is replaced by a literal made from the argument.
// Only the first placeholder takes the argument.
SString REVOBase::ResolveQuery(const SString& path, const SString& argument)
{
    const std::u16string& p = path.Str();
    // This early return also skips the %% handling below, so a doubled percent sign then stays
    // doubled.
    if (argument.IsEmpty() || p.find(u"%s") == std::u16string::npos)
        return path;
    const std::u16string& arg = argument.Str();
    std::u16string out;
    bool first = true;
    char16_t quote = 0;        // the quote of the literal being copied, 0 outside literals
    size_t literalStart = 0;   // where that literal starts in out
    bool splitLiteral = false; // the literal was turned into a concat() around the argument
    for (size_t i = 0; i < p.size(); ++i) {
        const char16_t c = p[i];
        // Tested first, so that the second percent sign of %%s does not start a placeholder: %%s
        // comes out as the text %s.
        if (c == u'%' && i + 1 < p.size() && p[i + 1] == u'%') {
            out += u'%';
            ++i;
            continue;
        }
        if (!quote && (c == u'"' || c == u'\'')) {
            // A whole-literal placeholder ("%s" or '%s') becomes a literal of the argument.
            if (p.compare(i + 1, 3, std::u16string{u'%', u's', c}) == 0) {
                // MakeLiteral brings its own quotes, so the template's pair is dropped with the
                // placeholder. The skip of 3 plus the loop's own step lands behind the closing
                // quote.
                out += first ? SXPathExpression::MakeLiteral(arg) : std::u16string(u"\"\"");
                first = false;
                i += 3;
                continue;
            }
            quote = c;
            literalStart = out.size();
            out += c;
            continue;
        }
        if (quote && c == quote) {
            out += c;
            if (splitLiteral)
                out += u')';
            quote = 0;
            splitLiteral = false;
            continue;
        }
        if (c != u'%' || i + 1 >= p.size() || p[i + 1] != u's') {
            out += c;
            continue;
        }
        ++i;
        if (!first)
            continue; // further placeholders take an empty text
        first = false;
        if (quote && arg.find(quote) != std::u16string::npos) {
            // Inside a literal, an argument holding its quote would end it:
            // the literal becomes concat(prefix, argument, rest).
            out.insert(literalStart, u"concat(");
            // With an argument holding a double quote, "pre-%s-post" becomes concat("pre-", L,
            // "-post"), where L is MakeLiteral's form of the argument. The last quote written here
            // reopens the literal for the rest of the template, and the closing-quote branch above
            // adds the bracket that ends concat.
            out += quote;
            out += u", ";
            out += SXPathExpression::MakeLiteral(arg);
            out += u", ";
            out += quote;
            splitLiteral = true;
        } else {
            out += arg; // inside a literal it cannot end it; outside it is query text
        }
    }
    return SString(std::move(out));
}

// With the cache off, owned holds the expression and must stay alive while the result is used;
// with it on, the expression is handed to the database and owned stays empty. m_pDatabase must not
// be null, which the callers ensure through IsBound.
const SXPathExpression* REVOBase::CompiledExpression(const SString& xpath, std::unique_ptr<SXPathExpression>& owned,
                                                     bool useCache) const
{
    if (!useCache) {
        owned = SXPathExpression::Compile(xpath.Str());
        return owned.get();
    }
    if (SXPathExpression* cached = m_pDatabase->GetExpression(xpath))
        return cached;
    auto compiled = SXPathExpression::Compile(xpath.Str());
    const SXPathExpression* result = compiled.get();
    m_pDatabase->SetExpression(xpath, std::move(compiled));
    return result;
}

// A null context means the default node. The list is empty when the query cannot run or fails, so
// a caller cannot tell a failed query from one without matches.
std::vector<DOMNode*> REVOBase::SelectNodes(const SString& xpath, DOMNode* context, bool useCache) const
{
    if (!IsBound() || xpath.IsEmpty())
        return {};
    DOMNode* from = context ? context : m_pDefaultNode;
    if (!from)
        return {};
    return Guarded(std::vector<DOMNode*>(), [&] {
        std::unique_ptr<SXPathExpression> owned;
        const SXPathExpression* expr = CompiledExpression(xpath, owned, useCache);
        return m_pDatabase->GetXPath()->Evaluate(*expr, from, m_pDatabase->GetNodeOrderResultType())->GetNodes();
    });
}

DOMNode* REVOBase::FindOneOf(const SString& xpath, DOMNode* context) const
{
    if (!IsBound() || xpath.IsEmpty())
        return nullptr;
    DOMNode* from = context ? context : m_pDefaultNode;
    if (!from)
        return nullptr;
    // The most common query, a child element by its name, walks the children
    // (what the expression would select) without building a result.
    if (IsPlainName(xpath.Str()) && HasElementChildren(from)) {
        for (DOMNode* child = from->getFirstChild(); child; child = child->getNextSibling())
            if (child->getNodeType() == DOMNode::ELEMENT_NODE && xpath.Str() == XMLCharsView(child->getNodeName()))
                return child;
        // A miss is final: the expression would look at the same children.
        return nullptr;
    }
    return Guarded(static_cast<DOMNode*>(nullptr), [&] {
        std::unique_ptr<SXPathExpression> owned;
        const SXPathExpression* expr = CompiledExpression(xpath, owned, true);
        return m_pDatabase->GetXPath()
            ->Evaluate(*expr, from, SXPathEvaluator::kFirstOrderedNodeType)
            ->GetSingleNodeValue();
    });
}

bool REVOBase::Exists(const SString& xpath, DOMNode* context) const
{
    return FindOneOf(xpath, context) != nullptr;
}

uint32_t REVOBase::GetCountOf(const SString& xpath, DOMNode* context) const
{
    return static_cast<uint32_t>(SelectNodes(xpath, context, true).size());
}

DOMNode* REVOBase::FindNode(const SString& path, const SString& argument) const
{
    if (!IsBound())
        return nullptr;
    const SString query = ResolveQuery(path, argument);
    // An empty query stands for the default node itself, so GetValueString with an empty path
    // reads that node's own text.
    if (query.IsEmpty())
        return m_pDefaultNode;
    return FindOneOf(query, nullptr);
}

// Evaluates from the default node and keeps the result for GetAt and GetQueryResults. The old
// result is dropped before the evaluation, so after a failure the count is 0 and GetAt gives null
// instead of stale nodes.
uint32_t REVOBase::Query(const SString& xpath)
{
    if (!IsBound() || xpath.IsEmpty() || !m_pDefaultNode) {
        m_QueryCount = 0;
        return 0;
    }
    m_pQueryResult.reset();
    m_QueryCount = 0;
    m_pQueryResult = Guarded(std::unique_ptr<SXPathResult>(), [&] {
        std::unique_ptr<SXPathExpression> owned;
        const SXPathExpression* expr = CompiledExpression(xpath, owned, true);
        return m_pDatabase->GetXPath()->Evaluate(*expr, m_pDefaultNode, m_pDatabase->GetNodeOrderResultType());
    });
    m_QueryCount = m_pQueryResult ? m_pQueryResult->GetSnapshotLength() : 0;
    return m_QueryCount;
}

DOMNode* REVOBase::GetAt(uint32_t index) const
{
    if (!IsBound() || !m_pQueryResult || index >= m_QueryCount)
        return nullptr;
    return m_pQueryResult->SnapshotItem(index);
}

uint32_t REVOBase::GetQueryResults(std::vector<DOMNode*>& nodes) const
{
    // The copied pointers do not depend on the snapshot, which lets Delete by path edit the tree
    // without reading the result again.
    nodes.clear();
    for (uint32_t i = 0; i < m_QueryCount; ++i)
        nodes.push_back(GetAt(i));
    return static_cast<uint32_t>(nodes.size());
}

// --- Element text --------------------------------------------------------------

SString REVOBase::XMLStringToPlatformString(const SString& text) const
{
    SString out(text);
    // Widens bare line feeds only when the text has no CRLF yet; replacing the LF inside an
    // existing pair would give CR CR LF. Text that mixes both forms is therefore left as it is.
    if (out.IsFound(SString(u"\n")) && !out.IsFound(SString(u"\r\n")))
        out.ReplaceAll(SString(u"\n"), SString(u"\r\n"));
    // These are written-out escapes, backslashes followed by letters, not control characters. They
    // are expanded after the step above, so the line feed made here stays single.
    out.ReplaceAll(SString(u"\\r\\n"), SString(u"\n"));
    out.ReplaceAll(SString(u"\\t"), SString(u"\t"));
    return out;
}

SString REVOBase::PlatformStringToXMLString(const SString& text) const
{
    SString out(text);
    out.ReplaceAll(SString(u"\r\n"), SString(u"\n"));
    return out;
}

SString REVOBase::GetChildNodeText(DOMNode* node) const
{
    if (!node)
        return SString();
    // Only the first text child counts: for an element holding the text "one", a child element and
    // the text "two", the result is "one". CDATA sections have a node type of their own and are
    // passed over.
    for (DOMNode* child = node->getFirstChild(); child; child = child->getNextSibling()) {
        if (child->getNodeType() != DOMNode::TEXT_NODE)
            continue;
        SString text(child->getNodeValue());
        if (m_pDatabase && m_pDatabase->GetCarriageReturnTranslation())
            return XMLStringToPlatformString(text);
        return text;
    }
    return SString();
}

// Gives a childless node its text or replaces the first text child, leaving child elements alone.
// When there are children but no text among them, pathForm decides: the setter that takes a path
// fails, the one that takes a node appends a text node.
bool REVOBase::SetChildNodeText(DOMNode* node, const SString& text, bool pathForm)
{
    if (!node || !IsBound())
        return false;
    const bool translate = m_pDatabase->GetCarriageReturnTranslation();
    const SString stored = translate ? PlatformStringToXMLString(text) : text;
    return Guarded(false, [&] {
        if (!node->hasChildNodes()) {
            node->appendChild(m_pDatabase->GetDocument()->createTextNode(stored.c_str()));
        } else {
            DOMNode* textChild = nullptr;
            for (DOMNode* child = node->getFirstChild(); child && !textChild; child = child->getNextSibling())
                if (child->getNodeType() == DOMNode::TEXT_NODE)
                    textChild = child;
            if (textChild)
                textChild->setNodeValue(stored.c_str());
            else if (pathForm)
                return false;
            else
                node->appendChild(m_pDatabase->GetDocument()->createTextNode(text.c_str()));
        }
        CountModification();
        return true;
    });
}

SString REVOBase::GetValueString(const SString& path, const SString& argument) const
{
    // A path that finds nothing gives a null node and so empty text, which the numeric getters by
    // path turn into 0 and the bool getter into false.
    return GetChildNodeText(FindNode(path, argument));
}

SString REVOBase::GetValueString(DOMNode* node) const
{
    return GetChildNodeText(node);
}

int32_t REVOBase::GetValueLong(const SString& path, const SString& argument) const
{
    const SString text = GetValueString(path, argument);
    return text.IsEmpty() ? 0 : text.GetLongValue();
}

uint32_t REVOBase::GetValueUnsignedLong(const SString& path, const SString& argument) const
{
    const SString text = GetValueString(path, argument);
    return text.IsEmpty() ? 0 : text.GetUnsignedLongValue();
}

double REVOBase::GetValueDouble(const SString& path, const SString& argument) const
{
    const SString text = GetValueString(path, argument);
    return text.IsEmpty() ? 0.0 : text.GetDoubleValue();
}

bool REVOBase::GetValueBool(const SString& path, const SString& argument) const
{
    return IsTrueText(GetValueString(path, argument));
}

int32_t REVOBase::GetValueLong(DOMNode* node) const
{
    return GetValueString(node).GetLongValue();
}

uint32_t REVOBase::GetValueUnsignedLong(DOMNode* node) const
{
    return GetValueString(node).GetUnsignedLongValue();
}

double REVOBase::GetValueDouble(DOMNode* node) const
{
    return GetValueString(node).GetDoubleValue();
}

// Updates or creates: when the path finds no node, the path itself is taken as the name of a new
// child of the default node, without the argument filled in. A path with a predicate, such as
// Track[@id="%s"], can therefore update an element but not create one, and the call returns false.
bool REVOBase::SetValueString(const SString& value, const SString& path, const SString& argument)
{
    if (!IsBound())
        return false;
    if (DOMNode* node = FindNode(path, argument))
        return SetChildNodeText(node, value, true);
    if (!IsValidNodeName(path))
        return false;
    return CreateNodeWithValue(path, value, nullptr) != nullptr;
}

bool REVOBase::SetValueString(const SString& value, DOMNode* node)
{
    return node && SetChildNodeText(node, value, false);
}

bool REVOBase::SetValueLong(int32_t value, const SString& path, const SString& argument)
{
    return SetValueString(SString(value), path, argument);
}

bool REVOBase::SetValueUnsignedLong(uint32_t value, const SString& path, const SString& argument)
{
    return SetValueString(SString(value), path, argument);
}

bool REVOBase::SetValueDouble(double value, const SString& path, const SString& argument)
{
    return SetValueString(SString(value), path, argument);
}

bool REVOBase::SetValueBool(bool value, const SString& path, const SString& argument)
{
    return SetValueString(SString(value ? u"true" : u"false"), path, argument);
}

// --- Attributes ------------------------------------------------------------------

SString REVOBase::GetAttributeString(const SString& name, DOMNode* node) const
{
    DOMElement* element = AsElement(node);
    if (!element || !element->hasAttributes() || name.IsEmpty())
        return SString();
    const xercesc::DOMAttr* attribute = element->getAttributeNode(name.c_str());
    return attribute ? SString(attribute->getValue()) : SString();
}

SString REVOBase::GetAttributeString(const SString& name, const SString& path, const SString& argument) const
{
    return GetAttributeString(name, FindNode(path, argument));
}

int32_t REVOBase::GetAttributeLong(const SString& name, const SString& path, const SString& argument) const
{
    const SString text = GetAttributeString(name, path, argument);
    return text.IsEmpty() ? 0 : text.GetLongValue();
}

int32_t REVOBase::GetAttributeUnsignedLong(const SString& name, const SString& path, const SString& argument) const
{
    const SString text = GetAttributeString(name, path, argument);
    return text.IsEmpty() ? 0 : static_cast<int32_t>(text.GetUnsignedLongValue());
}

int32_t REVOBase::GetAttributeUnsignedLong(const SString& name, DOMNode* node) const
{
    return static_cast<int32_t>(GetAttributeString(name, node).GetUnsignedLongValue());
}

double REVOBase::GetAttributeDouble(const SString& name, const SString& path, const SString& argument) const
{
    const SString text = GetAttributeString(name, path, argument);
    return text.IsEmpty() ? 0.0 : CDecimalValue(text);
}

bool REVOBase::GetAttributeBool(const SString& name, const SString& path, const SString& argument) const
{
    return IsTrueText(GetAttributeString(name, path, argument));
}

bool REVOBase::SetAttributeString(const SString& name, const SString& value, const SString& path,
                                  const SString& argument)
{
    // Needs no IsBound check: an unbound accessor finds no node, and WriteAttribute refuses null.
    // An empty path writes to the default node.
    return WriteAttribute(FindNode(path, argument), name, value);
}

bool REVOBase::SetAttributeLong(const SString& name, int32_t value, const SString& path, const SString& argument)
{
    return SetAttributeString(name, SString(value), path, argument);
}

bool REVOBase::SetAttributeUnsignedLong(const SString& name, uint32_t value, const SString& path,
                                        const SString& argument)
{
    return SetAttributeString(name, SString(value), path, argument);
}

bool REVOBase::SetAttributeDouble(const SString& name, double value, const SString& path, const SString& argument)
{
    return SetAttributeString(name, SString(value), path, argument);
}

bool REVOBase::SetAttributeBool(const SString& name, bool value, const SString& path, const SString& argument)
{
    return SetAttributeString(name, SString(value ? u"true" : u"false"), path, argument);
}

bool REVOBase::RemoveAttribute(const SString& name, const SString& path, const SString& argument)
{
    if (!IsBound())
        return false;
    DOMNode* node = FindNode(path, argument);
    return node && RemoveAttribute(name, node);
}

bool REVOBase::RemoveAttribute(const SString& name, DOMNode* node)
{
    DOMElement* element = AsElement(node);
    // An absent attribute returns false before anything is touched, so no modification is counted
    // for it.
    if (!element || name.IsEmpty() || !element->hasAttributes() || !element->getAttributeNode(name.c_str()))
        return false;
    return Guarded(false, [&] {
        element->removeAttribute(name.c_str());
        CountModification();
        return true;
    });
}

// --- Lists -------------------------------------------------------------------------

int32_t REVOBase::GetValueStrings(const SString& path, std::vector<SString>& values) const
{
    CollectValidTexts(SelectNodes(path, nullptr, true), values,
                      [this](DOMNode* node) { return GetChildNodeText(node); });
    return static_cast<int32_t>(values.size());
}

// Compiles the expression for this call alone, whereas the vector form above goes through the
// database's cache. Equal texts count once: "a", "b", "a" gives 2.
int32_t REVOBase::GetValueStrings(const SString& path, std::set<SString>& values) const
{
    CollectValidTexts(SelectNodes(path, nullptr, false), values,
                      [this](DOMNode* node) { return GetChildNodeText(node); });
    return static_cast<int32_t>(values.size());
}

uint32_t REVOBase::GetAttributeStrings(const SString& name, const SString& path, std::vector<SString>& values) const
{
    CollectValidTexts(SelectNodes(path, nullptr, false), values,
                      [&](DOMNode* node) { return GetAttributeString(name, node); });
    return static_cast<uint32_t>(values.size());
}

uint32_t REVOBase::GetAttributeStrings(const SString& name, const SString& path, std::set<SString>& values) const
{
    CollectValidTexts(SelectNodes(path, nullptr, false), values,
                      [&](DOMNode* node) { return GetAttributeString(name, node); });
    return static_cast<uint32_t>(values.size());
}

// Deletes the matches one at a time until the path finds none, then appends one element per value
// under the default node, in the order given. The path serves both as the query and as the new
// element's name, so it should be a plain name. Nothing is rolled back: a false return can leave
// old values deleted and only some new ones written.
bool REVOBase::SetValueStrings(const SString& path, const std::vector<SString>& values)
{
    if (!IsBound())
        return false;
    while (DOMNode* old = FindOneOf(path, nullptr)) {
        if (!Delete(old))
            return false;
    }
    for (const SString& value : values)
        if (!CreateNodeWithValue(path, value, nullptr))
            return false;
    return true;
}

SString REVOBase::VectorToString(const std::vector<SString>& values, const SString& separator)
{
    SString out;
    for (size_t i = 0; i < values.size(); ++i) {
        if (i > 0)
            out += separator;
        out += values[i];
    }
    return out;
}

// --- Tree editing ------------------------------------------------------------------

bool REVOBase::IsValidNodeName(const SString& name)
{
    // Screens out query syntax rather than checking the XML name rules. A single slash, as in a/b,
    // passes here and is refused by createElement, whose exception Guarded turns into a failure.
    const std::u16string& text = name.Str();
    return text.find_first_of(u"\\[]<>") == std::u16string::npos && text.find(u"//") == std::u16string::npos;
}

DOMNode* REVOBase::AppendElement(const SString& name, DOMNode* parent, const std::function<void(DOMElement&)>& fill)
{
    if (!IsBound() || !IsValidNodeName(name))
        return nullptr;
    DOMNode* under = parent ? parent : m_pDefaultNode;
    if (!under)
        return nullptr;
    return Guarded(static_cast<DOMNode*>(nullptr), [&] {
        DOMElement* element = m_pDatabase->GetDocument()->createElement(name.c_str());
        // Filled before it is attached, so an exception from fill leaves the tree as it was,
        // without a half-made element in it.
        if (fill)
            fill(*element);
        under->appendChild(element);
        CountModification();
        return static_cast<DOMNode*>(element);
    });
}

DOMNode* REVOBase::CreateNode(const SString& name, DOMNode* parent)
{
    return AppendElement(name, parent, nullptr);
}

DOMNode* REVOBase::CreateNodeWithValue(const SString& name, const SString& text, DOMNode* parent)
{
    // Checked here as well as in AppendElement, because m_pDatabase is used on the next line.
    if (!IsBound())
        return nullptr;
    const SString stored = m_pDatabase->GetCarriageReturnTranslation() ? PlatformStringToXMLString(text) : text;
    return AppendElement(name, parent, [&](DOMElement& element) {
        element.appendChild(m_pDatabase->GetDocument()->createTextNode(stored.c_str()));
    });
}

DOMNode* REVOBase::CreateNodeWithAttribute(const SString& name, const SString& attributeName,
                                           const SString& attributeValue, DOMNode* parent)
{
    return AppendElement(name, parent, [&](DOMElement& element) {
        element.setAttribute(attributeName.c_str(), attributeValue.c_str());
    });
}

DOMNode* REVOBase::CreateNodeWithValueAtLocation(const SString& name, const SString& text, const SString& path,
                                                 const SString& argument)
{
    const SString query = ResolveQuery(path, argument);
    // An empty query is refused here, whereas FindNode takes it as the default node.
    if (query.IsEmpty())
        return nullptr;
    DOMNode* parent = FindOneOf(query, nullptr);
    return parent ? CreateNodeWithValue(name, text, parent) : nullptr;
}

bool REVOBase::CreateAttribute(const SString& name, const SString& value, DOMNode* node)
{
    if (!IsBound() || !IsValidNodeName(name))
        return false;
    return WriteAttribute(node ? node : m_pDefaultNode, name, value);
}

bool REVOBase::WriteAttribute(DOMNode* node, const SString& name, const SString& value)
{
    DOMElement* element = AsElement(node);
    if (!element)
        return false;
    return Guarded(false, [&] {
        // Adds the attribute or overwrites its value; either way a modification is counted, even
        // when the value stays the same.
        element->setAttribute(name.c_str(), value.c_str());
        CountModification();
        return true;
    });
}

DOMNode* REVOBase::InsertNode(const SString& name, DOMNode* reference)
{
    if (!IsBound())
        return nullptr;
    DOMNode* before = reference ? reference : m_pDefaultNode;
    // The new element becomes the sibling just before the reference, so the reference needs a
    // parent. For the root element that parent is the document, which may hold only one element;
    // insertBefore then throws and the result is null.
    DOMNode* parent = before ? before->getParentNode() : nullptr;
    if (!parent)
        return nullptr;
    return Guarded(static_cast<DOMNode*>(nullptr), [&] {
        DOMNode* element = parent->insertBefore(m_pDatabase->GetDocument()->createElement(name.c_str()), before);
        CountModification();
        return element;
    });
}

// Removed nodes are not released: the document keeps their memory until it
// goes, so nodes still held in a query snapshot never dangle.
bool REVOBase::Delete(DOMNode* node)
{
    if (!IsBound())
        return false;
    DOMNode* target = node ? node : m_pDefaultNode;
    if (!target || target->getNodeType() == DOMNode::DOCUMENT_NODE)
        return false; // the document itself cannot be removed
    return Guarded(false, [&] {
        // An attribute has no parent in the DOM, so it is taken off through its owner element.
        if (target->getNodeType() == DOMNode::ATTRIBUTE_NODE) {
            auto* attribute = static_cast<xercesc::DOMAttr*>(target);
            if (DOMElement* owner = attribute->getOwnerElement())
                owner->removeAttributeNode(attribute);
        } else if (DOMNode* parent = target->getParentNode()) {
            parent->removeChild(target);
        } else {
            // removeChild throws for a node that is not the document's child, so deleting an
            // already detached node ends as false.
            m_pDatabase->GetDocument()->removeChild(target);
        }
        CountModification();
        return true;
    });
}

// Tries to remove each match and returns true whether or not there was one. It runs through Query,
// so the snapshot of an earlier Query is lost. An empty path matches nothing here, whereas the
// overload above takes a null node as the default node.
bool REVOBase::Delete(const SString& path, const SString& argument)
{
    if (!IsBound())
        return false;
    const SString query = ResolveQuery(path, argument);
    if (Query(query) > 0) {
        std::vector<DOMNode*> nodes;
        GetQueryResults(nodes);
        for (DOMNode* node : nodes)
            Delete(node);
    }
    m_pQueryResult.reset();
    m_QueryCount = 0;
    return true;
}

DOMNode* REVOBase::ImportNode(DOMNode* node, const SString& path)
{
    if (!IsBound() || !node)
        return nullptr;
    DOMNode* under = path.IsEmpty() ? m_pDefaultNode : FindOneOf(path, nullptr);
    if (!under)
        return nullptr;
    return Guarded(static_cast<DOMNode*>(nullptr), [&] {
        // A node belongs to the document that made it, and appendChild refuses one from another
        // document. importNode makes a deep copy owned by this document and leaves the source tree
        // unchanged.
        DOMNode* copy = m_pDatabase->GetDocument()->importNode(node, true);
        under->appendChild(copy);
        CountModification();
        return copy;
    });
}

bool REVOBase::Import(const REVOBase& other, const SString& path)
{
    return ImportNode(other.GetDefaultNode(), path) != nullptr;
}

bool REVOBase::AddProcessingInstruction(const SString& target, const SString& data)
{
    if (!IsBound())
        return false;
    // Uses the database's default node rather than this accessor's m_pDefaultNode, which may point
    // deeper into the tree.
    DOMNode* under = m_pDatabase->GetDefaultNode();
    if (!under)
        return false;
    return Guarded(false, [&] {
        under->appendChild(m_pDatabase->GetDocument()->createProcessingInstruction(target.c_str(), data.c_str()));
        CountModification();
        return true;
    });
}

bool REVOBase::CreateModificationNode(DOMNode* parent)
{
    // Refused here because CreateNodeWithValue would take null as the default node. Each success
    // appends a further ModDate child; an existing one is neither looked for nor replaced.
    if (!parent)
        return false;
    SDateTime now;
    now.SetCurrentDateTime();
    return CreateNodeWithValue(SString(u"ModDate"), now.GetDateTimeString(), parent) != nullptr;
}

// --- Scope guard -----------------------------------------------------------------

SStDefaultNode::SStDefaultNode(REVOBase* accessor, DOMNode* node) : m_pAccessor(accessor)
{
    // Swaps in a temporary default node until the guard is destroyed. Guards on one accessor must
    // end in reverse order of creation, as nested scopes do, or the wrong node is left in place.
    // With a null accessor the guard does nothing.
    if (m_pAccessor) {
        m_pSavedNode = m_pAccessor->GetDefaultNode();
        m_pAccessor->SetDefaultNode(node);
    }
}

SStDefaultNode::~SStDefaultNode()
{
    // Runs on early returns and caught exceptions too. The accessor has to outlive the guard.
    if (m_pAccessor)
        m_pAccessor->SetDefaultNode(m_pSavedNode);
}
