// The expression tree of a compiled XPath 1.0 expression.
//
// The parser (SXPathParser) builds it once; the evaluator (SXPathEvaluator)
// walks it for each evaluation without changing it, so one tree may be
// evaluated any number of times against any DOM node. Nodes own their children.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// Raised for an expression that cannot be compiled or evaluated; the XML
// accessors catch it at their boundary and report failure by result.
class SXPathError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class eXPathAxis {
    kChild,
    kDescendant,
    kDescendantOrSelf,
    kParent,
    kAncestor,
    kAncestorOrSelf,
    kFollowingSibling,
    kPrecedingSibling,
    kFollowing,
    kPreceding,
    kAttribute,
    kSelf,
    kNamespace
};

enum class eXPathNodeTest {
    kName,    // a QName, compared with the node name
    kAnyName, // *
    kNode,    // node()
    kText,    // text()
    kComment, // comment()
    kPI       // processing-instruction() with an optional target
};

enum class eXPathOp {
    kOr,
    kAnd,
    kEqual,
    kNotEqual,
    kLess,
    kLessEqual,
    kGreater,
    kGreaterEqual,
    kAdd,
    kSubtract,
    kMultiply,
    kDivide,
    kModulo,
    kNegate,
    kUnion,
    kLiteral,
    kNumber,
    kFunction,
    kPath // a location path or a filter expression followed by predicates and steps
};

enum class eXPathFunction {
    kLast,
    kPosition,
    kCount,
    kLocalName,
    kNamespaceUri,
    kName,
    kString,
    kConcat,
    kStartsWith,
    kContains,
    kSubstringBefore,
    kSubstringAfter,
    kSubstring,
    kStringLength,
    kNormalizeSpace,
    kTranslate,
    kBoolean,
    kNot,
    kTrue,
    kFalse,
    kLang,
    kNumber,
    kSum,
    kFloor,
    kCeiling,
    kRound
};

struct SXPathNode;

struct SXPathStep {
    eXPathAxis axis = eXPathAxis::kChild;
    eXPathNodeTest test = eXPathNodeTest::kNode;
    std::u16string name; // the name (never prefixed: no prefix is bound) or the PI target
    std::vector<std::unique_ptr<SXPathNode>> predicates;
    // Some predicate may select by position (a number, position(), last()):
    // the predicates then need the step's whole candidate list.
    bool positional = false;
};

struct SXPathNode {
    eXPathOp op = eXPathOp::kLiteral;
    // Operands of operators, arguments of functions.
    std::vector<std::unique_ptr<SXPathNode>> args;
    std::u16string literal;
    double number = 0.0;
    eXPathFunction function = eXPathFunction::kTrue;

    // kPath: an optional head (filter expression) with its predicates, then
    // the steps. Without a head the path starts at the context node, or at the
    // root when absolute.
    std::unique_ptr<SXPathNode> head;
    std::vector<std::unique_ptr<SXPathNode>> headPredicates;
    bool absolute = false;
    std::vector<SXPathStep> steps;
};
