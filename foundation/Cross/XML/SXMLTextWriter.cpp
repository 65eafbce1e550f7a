#include "SXMLTextWriter.h"
#include "SXMLChars.h"

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/XMLFormatter.hpp>
#include <xercesc/util/XMLUni.hpp>

#include <memory>
#include <string_view>

using xercesc::DOMNode;

namespace {

template <typename T> struct XercesRelease {
    void operator()(T* p) const
    {
        if (p)
            p->release();
    }
};
template <typename T> using XercesPtr = std::unique_ptr<T, XercesRelease<T>>;

bool IsWhitespaceOnly(const XMLCh* text)
{
    for (const XMLCh* p = text; p && *p; ++p)
        if (*p != u' ' && *p != u'\t' && *p != u'\r' && *p != u'\n')
            return false;
    return true;
}

// Leaves out the whitespace text that sits between elements, so that pretty
// printing lays the tree out afresh instead of adding its indentation to the
// indentation read from the file (which would grow with every save). Text
// inside text-only elements and mixed content is written as it is.
class LayoutWhitespaceFilter : public xercesc::DOMLSSerializerFilter {
public:
    FilterAction acceptNode(const DOMNode* node) const override
    {
        if (node->getNodeType() != DOMNode::TEXT_NODE || !IsWhitespaceOnly(node->getNodeValue()))
            return FILTER_ACCEPT;
        const DOMNode* parent = node->getParentNode();
        if (!parent || parent->getNodeType() != DOMNode::ELEMENT_NODE)
            return FILTER_ACCEPT;
        for (const DOMNode* c = parent->getFirstChild(); c; c = c->getNextSibling()) {
            const auto t = c->getNodeType();
            if (t == DOMNode::ELEMENT_NODE || t == DOMNode::COMMENT_NODE || t == DOMNode::PROCESSING_INSTRUCTION_NODE)
                return FILTER_REJECT;
            if ((t == DOMNode::TEXT_NODE || t == DOMNode::CDATA_SECTION_NODE) && !IsWhitespaceOnly(c->getNodeValue()))
                return FILTER_ACCEPT;
        }
        return FILTER_ACCEPT;
    }
    ShowType getWhatToShow() const override { return xercesc::DOMNodeFilter::SHOW_TEXT; }
};

// Collects the serializer's bytes in a string that grows geometrically.
class StringFormatTarget : public xercesc::XMLFormatTarget {
public:
    explicit StringFormatTarget(SXMLTextWriter::Bytes& bytes) : m_Bytes(bytes) {}
    void writeChars(const XMLByte* const toWrite, const XMLSize_t count, xercesc::XMLFormatter* const) override
    {
        m_Bytes.append(reinterpret_cast<const char*>(toWrite), count);
    }

private:
    SXMLTextWriter::Bytes& m_Bytes;
};

// Writes element, attribute and text trees; Refused() once it met anything else.
class DirectWriter {
public:
    explicit DirectWriter(SXMLTextWriter::Bytes& out) : m_Out(out) {}

    bool Refused() const { return m_bRefused; }

    void Document(const DOMNode& document)
    {
        const auto& doc = static_cast<const xercesc::DOMDocument&>(document);
        const std::u16string_view version = XMLCharsView(doc.getXmlVersion());
        if (!version.empty() && version != u"1.0") {
            m_bRefused = true;
            return;
        }
        m_Out += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"";
        m_Out += doc.getXmlStandalone() ? "yes" : "no";
        m_Out += "\" ?>";
        for (const DOMNode* child = document.getFirstChild(); child && !m_bRefused; child = child->getNextSibling()) {
            if (child->getNodeType() != DOMNode::ELEMENT_NODE)
                m_bRefused = true;
            else
                Element(*child, 0);
        }
        m_Out += '\n';
    }

    void Element(const DOMNode& element, size_t level)
    {
        m_Out += '\n';
        m_Out.append(2 * level, ' ');
        m_Out += '<';
        Text(element.getNodeName(), kNoEscapes);
        if (const xercesc::DOMNamedNodeMap* attributes = element.getAttributes()) {
            const XMLSize_t count = attributes->getLength();
            for (XMLSize_t i = 0; i < count; ++i) {
                const DOMNode* attribute = attributes->item(i);
                m_Out += ' ';
                Text(attribute->getNodeName(), kNoEscapes);
                m_Out += "=\"";
                Text(attribute->getNodeValue(), kAttributeEscapes);
                m_Out += '"';
            }
        }
        const DOMNode* first = element.getFirstChild();
        if (!first) {
            m_Out += "/>";
            return;
        }
        m_Out += '>';
        // Whitespace between child elements is laid out afresh; mixed content,
        // whitespace-only text and other kinds of nodes are left to the library.
        bool elements = false, texts = false, whitespace = false;
        for (const DOMNode* child = first; child; child = child->getNextSibling()) {
            const auto type = child->getNodeType();
            if (type == DOMNode::ELEMENT_NODE)
                elements = true;
            else if (type != DOMNode::TEXT_NODE)
                m_bRefused = true;
            else if (!IsWhitespaceOnly(child->getNodeValue()))
                texts = true;
            else if (!XMLCharsView(child->getNodeValue()).empty())
                whitespace = true;
        }
        if (m_bRefused || (elements && texts) || (whitespace && !elements)) {
            m_bRefused = true;
            return;
        }
        for (const DOMNode* child = first; child && !m_bRefused; child = child->getNextSibling()) {
            if (child->getNodeType() == DOMNode::ELEMENT_NODE)
                Element(*child, level + 1);
            else if (!elements)
                Text(child->getNodeValue(), kTextEscapes);
        }
        if (elements) {
            m_Out += '\n';
            m_Out.append(2 * level, ' ');
        }
        m_Out += "</";
        Text(element.getNodeName(), kNoEscapes);
        m_Out += '>';
    }

private:
    enum Escapes { kNoEscapes, kTextEscapes, kAttributeEscapes };

    // UTF-16 to UTF-8 with the serializer's escapes.
    void Text(const XMLCh* text, Escapes escapes)
    {
        if (!text)
            return;
        for (const XMLCh* p = text; *p; ++p) {
            const char32_t c = *p;
            if (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') {
                m_bRefused = true; // not XML 1.0 text: the library decides
                return;
            }
            if (c < 0x80) {
                if (escapes != kNoEscapes) {
                    if (c == u'&') {
                        m_Out += "&amp;";
                        continue;
                    }
                    if (c == u'<') {
                        m_Out += "&lt;";
                        continue;
                    }
                    if (c == u'>' && escapes == kTextEscapes) {
                        m_Out += "&gt;";
                        continue;
                    }
                    if (c == u'\r' && escapes == kTextEscapes) {
                        m_Out += "&#xD;";
                        continue;
                    }
                    if (escapes == kAttributeEscapes && (c == u'"' || c == u'\t' || c == u'\n' || c == u'\r')) {
                        m_Out += c == u'"' ? "&quot;" : c == u'\t' ? "&#x9;" : c == u'\n' ? "&#xA;" : "&#xD;";
                        continue;
                    }
                }
                m_Out += static_cast<char>(c);
            } else if (c < 0x800) {
                m_Out += static_cast<char>(0xc0 | (c >> 6));
                m_Out += static_cast<char>(0x80 | (c & 0x3f));
            } else if (c >= 0xd800 && c <= 0xdfff) {
                const char32_t low = p[1];
                if (c > 0xdbff || low < 0xdc00 || low > 0xdfff) {
                    m_bRefused = true; // an unpaired surrogate: the library decides
                    return;
                }
                const char32_t code = 0x10000 + ((c - 0xd800) << 10) + (low - 0xdc00);
                ++p;
                m_Out += static_cast<char>(0xf0 | (code >> 18));
                m_Out += static_cast<char>(0x80 | ((code >> 12) & 0x3f));
                m_Out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
                m_Out += static_cast<char>(0x80 | (code & 0x3f));
            } else if (c == 0xfffe || c == 0xffff) {
                m_bRefused = true;
                return;
            } else {
                m_Out += static_cast<char>(0xe0 | (c >> 12));
                m_Out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
                m_Out += static_cast<char>(0x80 | (c & 0x3f));
            }
        }
    }

    SXMLTextWriter::Bytes& m_Out;
    bool m_bRefused = false;
};

} // namespace

bool SXMLTextWriter::WriteDirect(const DOMNode& node, bool wholeDocument, Bytes& bytes)
{
    bytes.clear();
    DirectWriter writer(bytes);
    try {
        if (wholeDocument && node.getNodeType() == DOMNode::DOCUMENT_NODE)
            writer.Document(node);
        else if (!wholeDocument && node.getNodeType() == DOMNode::ELEMENT_NODE)
            writer.Element(node, 0);
        else
            return false;
    } catch (...) {
        bytes.clear();
        return false;
    }
    if (writer.Refused()) {
        bytes.clear();
        return false;
    }
    if (!wholeDocument) {
        bytes.erase(0, 1); // the line end before the root
        bytes += '\n';
    }
    return true;
}

bool SXMLTextWriter::WriteWithLibrary(const DOMNode& node, bool wholeDocument, Bytes& bytes)
{
    bytes.clear();
    try {
        auto* impl =
            static_cast<xercesc::DOMImplementationLS*>(xercesc::DOMImplementationRegistry::getDOMImplementation(u"LS"));
        if (!impl)
            return false;
        XercesPtr<xercesc::DOMLSSerializer> serializer(impl->createLSSerializer());
        xercesc::DOMConfiguration* config = serializer->getDomConfig();
        if (config->canSetParameter(xercesc::XMLUni::fgDOMWRTFormatPrettyPrint, true))
            config->setParameter(xercesc::XMLUni::fgDOMWRTFormatPrettyPrint, true);
        // No blank lines between the root's children: one element per line.
        if (config->canSetParameter(xercesc::XMLUni::fgDOMWRTXercesPrettyPrint, false))
            config->setParameter(xercesc::XMLUni::fgDOMWRTXercesPrettyPrint, false);
        if (config->canSetParameter(xercesc::XMLUni::fgDOMWRTWhitespaceInElementContent, false))
            config->setParameter(xercesc::XMLUni::fgDOMWRTWhitespaceInElementContent, false);
        LayoutWhitespaceFilter filter;
        serializer->setFilter(&filter);
        serializer->setNewLine(u"\n");
        XercesPtr<xercesc::DOMLSOutput> output(impl->createLSOutput());
        StringFormatTarget target(bytes);
        output->setByteStream(&target);
        output->setEncoding(u"UTF-8");
        if (!serializer->write(&node, output.get())) {
            bytes.clear();
            return false;
        }
        // The serializer starts every element on a new line, the root too; a
        // text file ends with a line end.
        if (!wholeDocument && !bytes.empty() && bytes.front() == '\n')
            bytes.erase(0, 1);
        if (!bytes.empty() && bytes.back() != '\n')
            bytes += '\n';
        return !bytes.empty();
    } catch (...) {
        bytes.clear();
        return false;
    }
}

bool SXMLTextWriter::Write(const DOMNode& node, bool wholeDocument, Bytes& bytes)
{
    return WriteDirect(node, wholeDocument, bytes) || WriteWithLibrary(node, wholeDocument, bytes);
}
