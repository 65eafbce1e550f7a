// The DOM parser of the XML documents: Xerces' parser with the settings that
// make outside XML safe to read. It never loads an external DTD or entity,
// limits entity expansion, and refuses every entity declaration as a fatal
// error (reported through the installed error handler with line and column),
// so no document can make the parser expand text beyond its own size.
//
// Elements nested deeper than kMaxElementDepth are refused the same way, as a
// fatal error ("Elements are nested too deeply"): deeper trees serve no
// document of the system, and every recursive walk of a tree (serializing,
// copying, releasing, XPath) and the indentation of a saved file grow with the
// depth, so a small hostile file could otherwise exhaust the stack or make a
// save gigabytes large.
#pragma once

#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/util/SecurityManager.hpp>

class SSafeDOMParser : public xercesc::XercesDOMParser {
public:
    // The deepest nesting of elements accepted; the root element is at depth 1.
    static constexpr size_t kMaxElementDepth = 256;

    SSafeDOMParser();
    ~SSafeDOMParser() override = default;

    // Re-applies the safe settings; called before every parse.
    void ApplySettings();

    void entityDecl(const xercesc::DTDEntityDecl& entityDecl, const bool isPEDecl, const bool isIgnored) override;
    void startElement(const xercesc::XMLElementDecl& elemDecl, const unsigned int urlId, const XMLCh* const elemPrefix,
                      const xercesc::RefVectorOf<xercesc::XMLAttr>& attrList, const XMLSize_t attrCount,
                      const bool isEmpty, const bool isRoot) override;
    void endElement(const xercesc::XMLElementDecl& elemDecl, const unsigned int urlId, const bool isRoot,
                    const XMLCh* const elemPrefix) override;

private:
    // Reports a fatal error at the scanner's position and ends the parse.
    [[noreturn]] void Refuse(const XMLCh* message);

    size_t m_Depth = 0;
    xercesc::SecurityManager m_SecurityManager;
};
