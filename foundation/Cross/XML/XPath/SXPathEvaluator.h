// Evaluates compiled XPath 1.0 expressions over a Xerces DOM.
//
// The data model is the DOM as the document's parser built it (namespace
// processing off, so names compare as written, prefixes included). Document
// type nodes are not part of the model. Node-sets come back in document order,
// each node once. The evaluator holds no state between calls and may be shared
// by any number of expressions of one document; one thread at a time.
//
// Failures (an expression that is not a node-set where nodes are wanted, a
// malformed text) throw SXPathError.
#pragma once

#include "SXPathNode.h"
#include "SXPathValue.h"

#include <memory>
#include <string>
#include <string_view>

class SXPathExpression;
class SXPathResult;

class SXPathEvaluator {
public:
    // Result types for Evaluate, numbered as the DOM XPath interface numbers them.
    static constexpr unsigned short kOrderedNodeSnapshotType = 7;
    static constexpr unsigned short kFirstOrderedNodeType = 9;

    // Compiles an expression; throws SXPathError when it is malformed.
    std::unique_ptr<SXPathExpression> CreateExpression(const std::u16string& text) const;

    // Evaluates to a node snapshot (type 7, also 6) or to the first node in
    // document order (type 9, also 8). Throws SXPathError for another type or a
    // value that is not a node-set.
    std::unique_ptr<SXPathResult> Evaluate(const SXPathExpression& expression, xercesc::DOMNode* context,
                                           unsigned short resultType) const;

    // The value of a compiled tree at a context node.
    static SXPathValue EvaluateTree(const SXPathNode& root, xercesc::DOMNode* context);
    // The first selected node in document order (null when none), stopping at
    // the first match where the path allows; throws SXPathError when the
    // value is not a node-set.
    static xercesc::DOMNode* EvaluateFirst(const SXPathNode& root, xercesc::DOMNode* context);

    // XPath's conversions.
    static std::u16string StringValue(const xercesc::DOMNode* node);
    static std::u16string NumberToString(double value);
    static double StringToNumber(std::u16string_view text);
    static std::u16string ToString(const SXPathValue& value);
    static double ToNumber(const SXPathValue& value);
    static bool ToBoolean(const SXPathValue& value);
};
