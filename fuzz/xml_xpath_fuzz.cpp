// Fuzz target of the XML reader and the XPath engine. The input's first line
// is an XPath expression, the rest an XML document: the document is parsed as
// outside XML is (ImportXMLString), then the expression is compiled and
// evaluated from the document and from its root through the accessors, and
// the document is serialized again.
#include "FuzzXML.h"
#include "REVOBase.h"
#include "REVODatabase.h"
#include "SDataBlock.h"
#include "SLog.h"
#include "SXPathExpression.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!tf::fuzz::StartXML() || size > 1 << 20)
        return 0;
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t newline = input.find('\n');
    const std::string expression = input.substr(0, newline);
    const std::string xml = newline == std::string::npos ? std::string() : input.substr(newline + 1);
    const SString query = SString::FromLatin1(expression);

    // The expression alone: compiles or fails cleanly.
    try {
        SXPathExpression::Compile(query.Str());
    } catch (const SXPathError&) {
    }

    REVODatabase db;
    db.SetShowLoadErrors(false);
    if (db.ImportXMLString(reinterpret_cast<const uint8_t*>(xml.data()), static_cast<uint32_t>(xml.size()))) {
        db.Query(query);
        std::vector<xercesc::DOMNode*> nodes;
        db.GetQueryResults(nodes);
        for (xercesc::DOMNode* n : nodes)
            db.GetValueString(n);
        REVOBase root(&db, db.GetDocumentRootNode());
        root.GetValueString(query);
        root.GetAttributeString(u"id", query, u"x\"'");
        root.GetCountOf(query);
        std::vector<SString> values;
        root.GetValueStrings(query, values);
        root.SetValueString(u"v", query);
        SDataBlock block;
        db.ExportXMLString(block);
    }
    SLog::Get()->Clear();
    return 0;
}
