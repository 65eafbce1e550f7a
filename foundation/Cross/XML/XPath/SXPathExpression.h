// A compiled XPath 1.0 expression: its text and its expression tree, built
// once (Compile) and evaluated any number of times against nodes of any
// document. Owned by whoever compiled it; the XML documents keep theirs in a
// cache by text. One thread at a time.
#pragma once

#include "SXPathNode.h"
#include "SXPathValue.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class SXPathExpression {
public:
    // Throws SXPathError when the text is not a valid expression.
    static std::unique_ptr<SXPathExpression> Compile(const std::u16string& text);

    const std::u16string& GetText() const { return m_Text; }

    // The value at a context node; throws SXPathError on a null context.
    SXPathValue Evaluate(xercesc::DOMNode* context) const;
    // The selected nodes in document order; throws SXPathError when the
    // expression's value is not a node-set.
    std::vector<xercesc::DOMNode*> SelectNodes(xercesc::DOMNode* context) const;
    // The first selected node in document order, null when there is none.
    xercesc::DOMNode* SelectFirst(xercesc::DOMNode* context) const;

    // An XPath string literal whose value is exactly the given text, for
    // placing outside values (names, ids, search words) into a query: quoted
    // with '"' or '\'' when the text lacks one of them, otherwise a concat()
    // of quoted pieces. No text can end the literal early or change the query.
    static std::u16string MakeLiteral(std::u16string_view text);

private:
    SXPathExpression(std::u16string text, std::unique_ptr<SXPathNode> root);

    std::u16string m_Text;
    std::unique_ptr<SXPathNode> m_Root;
};
