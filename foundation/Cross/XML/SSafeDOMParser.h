// The DOM parser of the XML documents: Xerces' parser with the settings that
// make outside XML safe to read. It never loads an external DTD or entity,
// limits entity expansion, and refuses every entity declaration as a fatal
// error (reported through the installed error handler with line and column),
// so no document can make the parser expand text beyond its own size.
#pragma once

#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/util/SecurityManager.hpp>

class SSafeDOMParser : public xercesc::XercesDOMParser {
public:
    SSafeDOMParser();
    ~SSafeDOMParser() override = default;

    // Re-applies the safe settings; called before every parse.
    void ApplySettings();

    void entityDecl(const xercesc::DTDEntityDecl& entityDecl, const bool isPEDecl, const bool isIgnored) override;

private:
    xercesc::SecurityManager m_SecurityManager;
};
