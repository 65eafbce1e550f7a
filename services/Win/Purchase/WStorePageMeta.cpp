/*
 * Pulls the name and content pairs out of a store page's HTML and answers questions about them.
 * The constructor parses the page once, walks the tree, keeps the raw pairs and frees the tree.
 * Get then searches the pairs and decodes the content it found on each call, so a page that could
 * not be read simply answers that nothing was found.
 */
#include "WStorePageMeta.h"

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <climits>
#include <mutex>

namespace {

// lower must already be in lower case; only name is folded. The last test rejects a mere prefix:
// "metadata" against "meta" stops at index 4 with a letter left over.
bool StoreMetaNameIs(const xmlChar* name, const char* lower)
{
    if (name == nullptr)
        return false;
    size_t i = 0;
    for (; name[i] != 0 && lower[i] != 0; ++i) {
        char c = static_cast<char>(name[i]);
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != lower[i])
            return false;
    }
    return name[i] == 0 && lower[i] == 0;
}

bool StoreMetaEqualNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

int StoreMetaHexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The value of an attribute of the element (the first of that name, without case), or false.
bool StoreMetaAttribute(xmlNode* element, const char* lowerName, std::string& value)
{
    for (xmlAttr* attribute = element->properties; attribute != nullptr; attribute = attribute->next) {
        if (!StoreMetaNameIs(attribute->name, lowerName))
            continue;
        value.clear();
        // libxml2 keeps a value as a list of child nodes, so the parts are joined. An attribute
        // without a value gives an empty string and still counts as found.
        for (xmlNode* text = attribute->children; text != nullptr; text = text->next)
            if (text->content != nullptr)
                value += reinterpret_cast<const char*>(text->content);
        return true;
    }
    return false;
}

} // namespace

WStorePageMeta::WStorePageMeta(std::string_view html)
{
    // The parser takes the length as an int, hence the second bound.
    if (html.empty() || html.size() > kMaxPageBytes || html.size() > static_cast<size_t>(INT_MAX))
        return;
    static std::once_flag once;
    std::call_once(once, [] { xmlInitParser(); });
    const int options = HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET |
                        HTML_PARSE_NOIMPLIED | HTML_PARSE_COMPACT;
    htmlDocPtr document = htmlReadMemory(html.data(), static_cast<int>(html.size()), nullptr, nullptr, options);
    if (document == nullptr)
        return;
    // Every element in document order, without recursion.
    xmlNode* node = document->children;
    while (node != nullptr) {
        if (node->type == XML_ELEMENT_NODE && StoreMetaNameIs(node->name, "meta")) {
            std::string name;
            std::string content;
            if (StoreMetaAttribute(node, "name", name) && StoreMetaAttribute(node, "content", content))
                m_Metas.emplace_back(std::move(name), std::move(content));
        }
        if (node->type == XML_ELEMENT_NODE && node->children != nullptr) {
            node = node->children;
            continue;
        }
        // At the last of its siblings the walk climbs until an ancestor has a next one: after the
        // last meta of a head it goes up to the head and on to the body. Top-level nodes have the
        // document as parent, which ends the walk.
        while (node != nullptr && node->next == nullptr)
            node = node->parent != reinterpret_cast<xmlNode*>(document) ? node->parent : nullptr;
        if (node != nullptr)
            node = node->next;
    }
    xmlFreeDoc(document);
}

std::string WStorePageMeta::Get(std::string_view name, bool& found) const
{
    for (const auto& [metaName, content] : m_Metas) {
        if (StoreMetaEqualNoCase(metaName, name)) {
            found = true;
            return DecodeContent(content);
        }
    }
    found = false;
    return std::string();
}

std::string WStorePageMeta::DecodeContent(std::string_view content)
{
    std::string decoded;
    decoded.reserve(content.size());
    // Decoded bytes are not examined again, so "a%2Bb+c" becomes "a+b c": the plus made from the
    // escape does not turn into a blank.
    for (size_t i = 0; i < content.size(); ++i) {
        const char c = content[i];
        if (c == '+') {
            decoded.push_back(' ');
            continue;
        }
        // A "%4" at the end lacks a digit and stays.
        if (c == '%' && i + 2 < content.size()) {
            const int high = StoreMetaHexDigit(content[i + 1]);
            const int low = StoreMetaHexDigit(content[i + 2]);
            if (high >= 0 && low >= 0 && (high != 0 || low != 0)) {
                decoded.push_back(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        decoded.push_back(c);
    }
    return decoded;
}
