#include "SXMLTextEscapes.h"

#include <xercesc/dom/DOM.hpp>

#include <functional>

using xercesc::DOMNode;

namespace {

bool XMLEscapeIsHighSurrogate(char16_t c)
{
    return c >= 0xd800 && c <= 0xdbff;
}

bool XMLEscapeIsLowSurrogate(char16_t c)
{
    return c >= 0xdc00 && c <= 0xdfff;
}

bool IsWritableControl(char16_t c)
{
    return c == u'\t' || c == u'\n' || c == u'\r';
}

// Whether the unit at i cannot be written: a control character, U+FFFE,
// U+FFFF, or a surrogate that is not one half of a pair.
bool IsUnwritableAt(std::u16string_view text, size_t i)
{
    const char16_t c = text[i];
    if (c < 0x20)
        return !IsWritableControl(c);
    if (c == 0xfffe || c == 0xffff)
        return true;
    if (XMLEscapeIsHighSurrogate(c))
        return i + 1 >= text.size() || !XMLEscapeIsLowSurrogate(text[i + 1]);
    if (XMLEscapeIsLowSurrogate(c))
        return i == 0 || !XMLEscapeIsHighSurrogate(text[i - 1]);
    return false;
}

int HexValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

std::u16string_view View(const XMLCh* text)
{
    return text ? std::u16string_view(text) : std::u16string_view();
}

// Calls visit with every text node and every attribute below (and of) the
// element, the marker aside.
void VisitValues(DOMNode& node, const std::function<void(DOMNode&)>& visit)
{
    if (xercesc::DOMNamedNodeMap* attributes = node.getAttributes()) {
        for (XMLSize_t i = 0; i < attributes->getLength(); ++i) {
            DOMNode* attribute = attributes->item(i);
            if (View(attribute->getNodeName()) != SXMLTextEscapes::kMarker)
                visit(*attribute);
        }
    }
    for (DOMNode* child = node.getFirstChild(); child; child = child->getNextSibling()) {
        const auto type = child->getNodeType();
        if (type == DOMNode::TEXT_NODE || type == DOMNode::CDATA_SECTION_NODE)
            visit(*child);
        else if (type == DOMNode::ELEMENT_NODE)
            VisitValues(*child, visit);
    }
}

} // namespace

bool SXMLTextEscapes::IsWritable(std::u16string_view text)
{
    for (size_t i = 0; i < text.size(); ++i)
        if (IsUnwritableAt(text, i))
            return false;
    return true;
}

std::u16string SXMLTextEscapes::EscapeText(std::u16string_view text)
{
    static constexpr char16_t kHex[] = u"0123456789ABCDEF";
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == u'\\') {
            out += u"\\\\";
        } else if (IsUnwritableAt(text, i)) {
            out += u"\\u";
            for (int shift = 12; shift >= 0; shift -= 4)
                out += kHex[(c >> shift) & 0xf];
        } else {
            out += c;
        }
    }
    return out;
}

std::u16string SXMLTextEscapes::UnescapeText(std::u16string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == u'\\' && i + 1 < text.size() && text[i + 1] == u'\\') {
            out += u'\\';
            ++i;
            continue;
        }
        if (c == u'\\' && i + 5 < text.size() && text[i + 1] == u'u') {
            int value = 0;
            bool hex = true;
            for (size_t k = i + 2; k < i + 6; ++k) {
                const int digit = HexValue(text[k]);
                hex = hex && digit >= 0;
                value = value * 16 + (digit >= 0 ? digit : 0);
            }
            // U+0000 cannot stand in a text of the document.
            if (hex && value != 0) {
                out += static_cast<char16_t>(value);
                i += 5;
                continue;
            }
        }
        out += c;
    }
    return out;
}

bool SXMLTextEscapes::EscapeIfNeeded(xercesc::DOMElement& root)
{
    bool needed = false;
    VisitValues(root, [&needed](DOMNode& node) { needed = needed || !IsWritable(View(node.getNodeValue())); });
    if (!needed)
        return false;
    try {
        VisitValues(root, [](DOMNode& node) {
            const std::u16string escaped = EscapeText(View(node.getNodeValue()));
            node.setNodeValue(escaped.c_str());
        });
        root.setAttribute(kMarker, u"true");
    } catch (...) {
        return false;
    }
    return true;
}

bool SXMLTextEscapes::Unescape(xercesc::DOMElement& root)
{
    if (!root.hasAttribute(kMarker))
        return false;
    try {
        VisitValues(root, [](DOMNode& node) {
            const std::u16string text = UnescapeText(View(node.getNodeValue()));
            node.setNodeValue(text.c_str());
        });
        root.removeAttribute(kMarker);
    } catch (...) {
        return false;
    }
    return true;
}
