// Receives the parser's warnings, errors and fatal errors. With show-errors
// on it writes one line to the application log (type 6) with the library's
// message, line and column; then, shown or not, it throws a copy of the
// exception, so every problem (a warning too) ends the parse. Owned by the
// document object that parses.
#pragma once

#include <xercesc/sax/ErrorHandler.hpp>
#include <xercesc/sax/SAXParseException.hpp>

class ParseErrorHandler : public xercesc::ErrorHandler {
public:
    explicit ParseErrorHandler(bool showErrors = true) : m_bShowErrors(showErrors) {}
    ~ParseErrorHandler() override = default;

    void warning(const xercesc::SAXParseException& e) override;
    void error(const xercesc::SAXParseException& e) override;
    void fatalError(const xercesc::SAXParseException& e) override;
    void resetErrors() override {}

    void SetShowErrors(bool show) { m_bShowErrors = show; }
    bool GetShowErrors() const { return m_bShowErrors; }

private:
    [[noreturn]] void Report(const char16_t* format, const xercesc::SAXParseException& e);

    bool m_bShowErrors;
};
