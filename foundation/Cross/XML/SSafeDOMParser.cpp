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
    m_Depth = 0;
}

void SSafeDOMParser::entityDecl(const xercesc::DTDEntityDecl&, const bool, const bool)
{
    Refuse(u"Entity declarations are not accepted");
}

void SSafeDOMParser::startElement(const xercesc::XMLElementDecl& elemDecl, const unsigned int urlId,
                                  const XMLCh* const elemPrefix, const xercesc::RefVectorOf<xercesc::XMLAttr>& attrList,
                                  const XMLSize_t attrCount, const bool isEmpty, const bool isRoot)
{
    if (isRoot)
        m_Depth = 0;
    if (++m_Depth > kMaxElementDepth)
        Refuse(u"Elements are nested too deeply");
    const size_t depth = m_Depth;
    xercesc::XercesDOMParser::startElement(elemDecl, urlId, elemPrefix, attrList, attrCount, isEmpty, isRoot);
    // An empty element has no end event of its own unless the base made one.
    if (isEmpty && m_Depth == depth)
        --m_Depth;
}

void SSafeDOMParser::endElement(const xercesc::XMLElementDecl& elemDecl, const unsigned int urlId, const bool isRoot,
                                const XMLCh* const elemPrefix)
{
    if (m_Depth > 0)
        --m_Depth;
    xercesc::XercesDOMParser::endElement(elemDecl, urlId, isRoot, elemPrefix);
}

void SSafeDOMParser::Refuse(const XMLCh* message)
{
    const xercesc::Locator* locator = getScanner() ? getScanner()->getLocator() : nullptr;
    const xercesc::SAXParseException e =
        locator ? xercesc::SAXParseException(message, *locator) : xercesc::SAXParseException(message, u"", u"", 0, 0);
    if (xercesc::ErrorHandler* handler = getErrorHandler())
        handler->fatalError(e);
    throw e;
}
