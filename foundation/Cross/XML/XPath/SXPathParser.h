// Compiles the text of an XPath 1.0 expression into an expression tree
// (SXPathNode). Recursive descent over the tokens of SXPathTokenizer; nesting
// (200 levels) and the binary operators of one expression (1000, so that no
// chain such as 1+1+...+1 builds a tree too deep to evaluate or destroy) are
// limited so that a hostile expression cannot exhaust the stack. Throws
// SXPathError for anything that is not a complete, valid expression, including
// variable references (no variables are ever bound) and unknown functions.
//
// While compiling it rewrites "//name" (descendant-or-self::node()/child::name)
// into descendant::name when the step's predicates do not depend on positions,
// which gives the same nodes without visiting every node twice.
#pragma once

#include "SXPathNode.h"
#include "SXPathTokenizer.h"

#include <memory>
#include <string>
#include <vector>

class SXPathParser {
public:
    static std::unique_ptr<SXPathNode> Parse(const std::u16string& expression);

private:
    explicit SXPathParser(std::vector<SXPathToken> tokens);

    std::unique_ptr<SXPathNode> ParseOr();
    std::unique_ptr<SXPathNode> ParseAnd();
    std::unique_ptr<SXPathNode> ParseEquality();
    std::unique_ptr<SXPathNode> ParseRelational();
    std::unique_ptr<SXPathNode> ParseAdditive();
    std::unique_ptr<SXPathNode> ParseMultiplicative();
    std::unique_ptr<SXPathNode> ParseUnary();
    std::unique_ptr<SXPathNode> ParseUnion();
    std::unique_ptr<SXPathNode> ParsePath();
    std::unique_ptr<SXPathNode> ParsePrimary();
    std::unique_ptr<SXPathNode> ParseFunctionCall();
    void ParseRelativePath(std::vector<SXPathStep>& steps);
    SXPathStep ParseStep();
    void ParsePredicates(std::vector<std::unique_ptr<SXPathNode>>& predicates);

    const SXPathToken& Peek() const { return m_Tokens[m_Pos]; }
    bool IsOperator(const char16_t* text) const;
    void Expect(eXPathToken type, const char* what);
    bool StartsStep() const;
    [[noreturn]] void Fail(const char* what) const;

    std::unique_ptr<SXPathNode> MakeBinary(eXPathOp op, std::unique_ptr<SXPathNode> left,
                                           std::unique_ptr<SXPathNode> right);
    static void OptimizeDescendantSteps(std::vector<SXPathStep>& steps);

    struct DepthGuard {
        explicit DepthGuard(SXPathParser& p);
        ~DepthGuard() { --m_Parser.m_Depth; }
        SXPathParser& m_Parser;
    };

    std::vector<SXPathToken> m_Tokens;
    size_t m_Pos = 0;
    int m_Depth = 0;
    int m_Operators = 0;
};
