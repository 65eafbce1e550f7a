#include "SXSLTProcessor.h"

#include "SFileSpec.h"
#include "SSafeFileWriter.h"

#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/xslt.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#include <memory>
#include <string>

namespace {

void Silent(void*, const char*, ...) {}

struct DocFree {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
struct StyleFree {
    void operator()(xsltStylesheet* s) const { xsltFreeStylesheet(s); }
};
struct ContextFree {
    void operator()(xsltTransformContext* c) const { xsltFreeTransformContext(c); }
};
struct PrefsFree {
    void operator()(xsltSecurityPrefs* p) const { xsltFreeSecurityPrefs(p); }
};

// Network off, no DTD loading, no entity substitution: outside files cannot
// make the reader fetch or expand anything.
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOCDATA;

std::unique_ptr<xmlDoc, DocFree> ReadDocument(const SFileSpec& file)
{
    if (!file.Exists())
        return nullptr;
    return std::unique_ptr<xmlDoc, DocFree>(xmlReadFile(file.GetPath().ToUTF8().c_str(), nullptr, kParseOptions));
}

} // namespace

bool SXSLTProcessor::Process(const SFileSpec& xmlFile, const SFileSpec& stylesheetFile,
                             const SFileSpec& outputFile) const
{
    xmlSetGenericErrorFunc(nullptr, Silent);
    xsltSetGenericErrorFunc(nullptr, Silent);

    auto document = ReadDocument(xmlFile);
    if (!document)
        return false;
    auto styleDocument = ReadDocument(stylesheetFile);
    if (!styleDocument)
        return false;
    // The stylesheet takes the document over when it compiles.
    std::unique_ptr<xsltStylesheet, StyleFree> style(xsltParseStylesheetDoc(styleDocument.get()));
    if (!style)
        return false;
    styleDocument.release();
    if (style->errors > 0)
        return false;

    std::unique_ptr<xsltSecurityPrefs, PrefsFree> prefs(xsltNewSecurityPrefs());
    if (!prefs)
        return false;
    xsltSetSecurityPrefs(prefs.get(), XSLT_SECPREF_WRITE_FILE, xsltSecurityForbid);
    xsltSetSecurityPrefs(prefs.get(), XSLT_SECPREF_CREATE_DIRECTORY, xsltSecurityForbid);
    xsltSetSecurityPrefs(prefs.get(), XSLT_SECPREF_READ_NETWORK, xsltSecurityForbid);
    xsltSetSecurityPrefs(prefs.get(), XSLT_SECPREF_WRITE_NETWORK, xsltSecurityForbid);

    std::unique_ptr<xsltTransformContext, ContextFree> context(xsltNewTransformContext(style.get(), document.get()));
    if (!context || xsltSetCtxtSecurityPrefs(prefs.get(), context.get()) != 0)
        return false;
    xsltSetTransformErrorFunc(context.get(), nullptr, Silent);
    std::unique_ptr<xmlDoc, DocFree> result(
        xsltApplyStylesheetUser(style.get(), document.get(), nullptr, nullptr, nullptr, context.get()));
    if (!result || context->state != XSLT_STATE_OK)
        return false;

    xmlChar* bytes = nullptr;
    int length = 0;
    if (xsltSaveResultToString(&bytes, &length, result.get(), style.get()) != 0)
        return false;
    const std::string output(bytes ? reinterpret_cast<const char*>(bytes) : "", bytes ? length : 0);
    xmlFree(bytes);
    return SSafeFileWriter::WriteWhole(outputFile.GetPath().ToUTF8(), output) == 0;
}
