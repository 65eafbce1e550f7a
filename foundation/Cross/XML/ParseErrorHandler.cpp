/*
 * Turns a parser callback into an optional log text and an exception: the three callbacks differ
 * only in the format they pass to Report, which does not return.
 */
#include "ParseErrorHandler.h"

#include "SLog.h"
#include "SString.h"

void ParseErrorHandler::warning(const xercesc::SAXParseException& e)
{
    Report(u"Warning: %s on line %s at character %s\n\n", e);
}

void ParseErrorHandler::error(const xercesc::SAXParseException& e)
{
    Report(u"Error: %s on line %s at character %s\n\n", e);
}

void ParseErrorHandler::fatalError(const xercesc::SAXParseException& e)
{
    Report(u"Severe Error: %s on line %s at character %s\n\n", e);
}

void ParseErrorHandler::Report(const char16_t* format, const xercesc::SAXParseException& e)
{
    if (m_bShowErrors) {
        // The format takes three %s, so both numbers are turned into text first.
        const SString message(e.getMessage());
        const SString line(static_cast<uint64_t>(e.getLineNumber()));
        const SString column(static_cast<uint64_t>(e.getColumnNumber()));
        SString text;
        text.Format(format, message, line, column);
        SLog::Get()->Log(text, kLogError);
    }
    throw xercesc::SAXParseException(e);
}
