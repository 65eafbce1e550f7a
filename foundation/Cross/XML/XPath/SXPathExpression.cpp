#include "SXPathExpression.h"

#include "SXPathEvaluator.h"
#include "SXPathParser.h"

SXPathExpression::SXPathExpression(std::u16string text, std::unique_ptr<SXPathNode> root)
    : m_Text(std::move(text)), m_Root(std::move(root))
{
}

std::unique_ptr<SXPathExpression> SXPathExpression::Compile(const std::u16string& text)
{
    auto root = SXPathParser::Parse(text);
    return std::unique_ptr<SXPathExpression>(new SXPathExpression(text, std::move(root)));
}

SXPathValue SXPathExpression::Evaluate(xercesc::DOMNode* context) const
{
    if (!context)
        throw SXPathError("XPath evaluation without a context node");
    return SXPathEvaluator::EvaluateTree(*m_Root, context);
}

std::vector<xercesc::DOMNode*> SXPathExpression::SelectNodes(xercesc::DOMNode* context) const
{
    SXPathValue v = Evaluate(context);
    if (!v.IsNodeSet())
        throw SXPathError("XPath expression does not select nodes");
    return std::move(v.nodes);
}

xercesc::DOMNode* SXPathExpression::SelectFirst(xercesc::DOMNode* context) const
{
    return SXPathEvaluator::EvaluateFirst(*m_Root, context);
}

std::u16string SXPathExpression::MakeLiteral(std::u16string_view text)
{
    if (text.find(u'"') == std::u16string_view::npos)
        return u"\"" + std::u16string(text) + u"\"";
    if (text.find(u'\'') == std::u16string_view::npos)
        return u"'" + std::u16string(text) + u"'";
    // Both quote characters: runs without '"' go in "...", each '"' in '"'.
    std::u16string out = u"concat(";
    size_t start = 0;
    bool first = true;
    while (start <= text.size()) {
        const size_t quote = text.find(u'"', start);
        const size_t end = quote == std::u16string_view::npos ? text.size() : quote;
        if (end > start) {
            out += first ? u"\"" : u", \"";
            out += text.substr(start, end - start);
            out += u"\"";
            first = false;
        }
        if (quote == std::u16string_view::npos)
            break;
        out += first ? u"'\"'" : u", '\"'";
        first = false;
        start = quote + 1;
    }
    // concat() needs two arguments; a text of one '"' and one '\'' still has two pieces.
    out += u")";
    return out;
}
