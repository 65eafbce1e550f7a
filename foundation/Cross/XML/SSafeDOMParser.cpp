#include "SSafeDOMParser.h"

#include <xercesc/framework/XMLErrorReporter.hpp>
#include <xercesc/internal/XMLScanner.hpp>
#include <xercesc/sax/ErrorHandler.hpp>
#include <xercesc/sax/SAXParseException.hpp>

namespace {
constexpr XMLSize_t kEntityExpansionLimit = 100;
}

SSafeDOMParser::SSafeDOMParser()
    : xercesc::XercesDOMParser(nullptr, xercesc::XMLPlatformUtils::fgMemoryManager, nullptr)
{
    m_SecurityManager.setEntityExpansionLimit(kEntityExpansionLimit);
    ApplySettings();
}

void SSafeDOMParser::ApplySettings()
{
    setValidationScheme(xercesc::XercesDOMParser::Val_Never);
    setDoNamespaces(false);
    setDoSchema(false);
    setValidationSchemaFullChecking(false);
    setLoadExternalDTD(false);
    setLoadSchema(false);
    setDisableDefaultEntityResolution(true);
    setSecurityManager(&m_SecurityManager);
}

void SSafeDOMParser::entityDecl(const xercesc::DTDEntityDecl&, const bool, const bool)
{
    const xercesc::Locator* locator = getScanner() ? getScanner()->getLocator() : nullptr;
    const XMLCh* message = u"Entity declarations are not accepted";
    const xercesc::SAXParseException e =
        locator ? xercesc::SAXParseException(message, *locator) : xercesc::SAXParseException(message, u"", u"", 0, 0);
    if (xercesc::ErrorHandler* handler = getErrorHandler())
        handler->fatalError(e);
    throw e;
}
