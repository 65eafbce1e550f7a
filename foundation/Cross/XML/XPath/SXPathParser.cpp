#include "SXPathParser.h"

#include <string>
#include <utility>

namespace {

constexpr int kMaxNesting = 200;
// Binary operators in one expression. A chain of them is a tree as deep as it is
// long, and evaluating and destroying a tree recurse over its depth.
constexpr int kMaxOperators = 1000;

struct FunctionInfo {
    const char16_t* name;
    eXPathFunction id;
    int minArgs;
    int maxArgs; // -1: unbounded
};

constexpr FunctionInfo kFunctions[] = {
    {u"last", eXPathFunction::kLast, 0, 0},
    {u"position", eXPathFunction::kPosition, 0, 0},
    {u"count", eXPathFunction::kCount, 1, 1},
    {u"local-name", eXPathFunction::kLocalName, 0, 1},
    {u"namespace-uri", eXPathFunction::kNamespaceUri, 0, 1},
    {u"name", eXPathFunction::kName, 0, 1},
    {u"string", eXPathFunction::kString, 0, 1},
    {u"concat", eXPathFunction::kConcat, 2, -1},
    {u"starts-with", eXPathFunction::kStartsWith, 2, 2},
    {u"contains", eXPathFunction::kContains, 2, 2},
    {u"substring-before", eXPathFunction::kSubstringBefore, 2, 2},
    {u"substring-after", eXPathFunction::kSubstringAfter, 2, 2},
    {u"substring", eXPathFunction::kSubstring, 2, 3},
    {u"string-length", eXPathFunction::kStringLength, 0, 1},
    {u"normalize-space", eXPathFunction::kNormalizeSpace, 0, 1},
    {u"translate", eXPathFunction::kTranslate, 3, 3},
    {u"boolean", eXPathFunction::kBoolean, 1, 1},
    {u"not", eXPathFunction::kNot, 1, 1},
    {u"true", eXPathFunction::kTrue, 0, 0},
    {u"false", eXPathFunction::kFalse, 0, 0},
    {u"lang", eXPathFunction::kLang, 1, 1},
    {u"number", eXPathFunction::kNumber, 0, 1},
    {u"sum", eXPathFunction::kSum, 1, 1},
    {u"floor", eXPathFunction::kFloor, 1, 1},
    {u"ceiling", eXPathFunction::kCeiling, 1, 1},
    {u"round", eXPathFunction::kRound, 1, 1},
};

struct AxisInfo {
    const char16_t* name;
    eXPathAxis axis;
};

constexpr AxisInfo kAxes[] = {
    {u"child", eXPathAxis::kChild},
    {u"descendant", eXPathAxis::kDescendant},
    {u"descendant-or-self", eXPathAxis::kDescendantOrSelf},
    {u"parent", eXPathAxis::kParent},
    {u"ancestor", eXPathAxis::kAncestor},
    {u"ancestor-or-self", eXPathAxis::kAncestorOrSelf},
    {u"following-sibling", eXPathAxis::kFollowingSibling},
    {u"preceding-sibling", eXPathAxis::kPrecedingSibling},
    {u"following", eXPathAxis::kFollowing},
    {u"preceding", eXPathAxis::kPreceding},
    {u"attribute", eXPathAxis::kAttribute},
    {u"self", eXPathAxis::kSelf},
    {u"namespace", eXPathAxis::kNamespace},
};

bool IsNumericFunction(eXPathFunction f)
{
    switch (f) {
    case eXPathFunction::kLast:
    case eXPathFunction::kPosition:
    case eXPathFunction::kCount:
    case eXPathFunction::kStringLength:
    case eXPathFunction::kNumber:
    case eXPathFunction::kSum:
    case eXPathFunction::kFloor:
    case eXPathFunction::kCeiling:
    case eXPathFunction::kRound:
        return true;
    default:
        return false;
    }
}

// True when a predicate may select by position: it can yield a number, or
// it reads position() or last() somewhere. Conservative by design.
bool MayDependOnPosition(const SXPathNode& n)
{
    switch (n.op) {
    case eXPathOp::kNumber:
    case eXPathOp::kAdd:
    case eXPathOp::kSubtract:
    case eXPathOp::kMultiply:
    case eXPathOp::kDivide:
    case eXPathOp::kModulo:
    case eXPathOp::kNegate:
        return true;
    case eXPathOp::kFunction:
        if (IsNumericFunction(n.function))
            return true;
        break;
    case eXPathOp::kPath:
        if (n.head && n.steps.empty() && n.headPredicates.empty())
            return MayDependOnPosition(*n.head);
        break;
    default:
        break;
    }
    // Reads of position() or last() anywhere below.
    auto reads = [](const SXPathNode& node, auto&& self) -> bool {
        if (node.op == eXPathOp::kFunction &&
            (node.function == eXPathFunction::kPosition || node.function == eXPathFunction::kLast))
            return true;
        for (const auto& a : node.args)
            if (self(*a, self))
                return true;
        if (node.head && self(*node.head, self))
            return true;
        for (const auto& p : node.headPredicates)
            if (self(*p, self))
                return true;
        for (const auto& s : node.steps)
            for (const auto& p : s.predicates)
                if (self(*p, self))
                    return true;
        return false;
    };
    return reads(n, reads);
}

} // namespace

SXPathParser::DepthGuard::DepthGuard(SXPathParser& p) : m_Parser(p)
{
    if (++m_Parser.m_Depth > kMaxNesting)
        m_Parser.Fail("expression nested too deeply");
}

SXPathParser::SXPathParser(std::vector<SXPathToken> tokens) : m_Tokens(std::move(tokens)) {}

std::unique_ptr<SXPathNode> SXPathParser::Parse(const std::u16string& expression)
{
    SXPathParser parser(SXPathTokenizer::Tokenize(expression));
    if (parser.Peek().type == eXPathToken::kEnd)
        parser.Fail("empty expression");
    auto root = parser.ParseOr();
    if (parser.Peek().type != eXPathToken::kEnd)
        parser.Fail("unexpected token");
    return root;
}

void SXPathParser::Fail(const char* what) const
{
    throw SXPathError(std::string("XPath syntax error: ") + what + " at offset " + std::to_string(Peek().position));
}

bool SXPathParser::IsOperator(const char16_t* text) const
{
    return Peek().type == eXPathToken::kOperator && Peek().text == text;
}

void SXPathParser::Expect(eXPathToken type, const char* what)
{
    if (Peek().type != type)
        Fail(what);
    ++m_Pos;
}

std::unique_ptr<SXPathNode> SXPathParser::MakeBinary(eXPathOp op, std::unique_ptr<SXPathNode> left,
                                                     std::unique_ptr<SXPathNode> right)
{
    if (++m_Operators > kMaxOperators)
        Fail("too many operators");
    auto n = std::make_unique<SXPathNode>();
    n->op = op;
    n->args.push_back(std::move(left));
    n->args.push_back(std::move(right));
    return n;
}

std::unique_ptr<SXPathNode> SXPathParser::ParseOr()
{
    DepthGuard guard(*this);
    auto left = ParseAnd();
    while (IsOperator(u"or")) {
        ++m_Pos;
        left = MakeBinary(eXPathOp::kOr, std::move(left), ParseAnd());
    }
    return left;
}

std::unique_ptr<SXPathNode> SXPathParser::ParseAnd()
{
    auto left = ParseEquality();
    while (IsOperator(u"and")) {
        ++m_Pos;
        left = MakeBinary(eXPathOp::kAnd, std::move(left), ParseEquality());
    }
    return left;
}

std::unique_ptr<SXPathNode> SXPathParser::ParseEquality()
{
    auto left = ParseRelational();
    while (IsOperator(u"=") || IsOperator(u"!=")) {
        const eXPathOp op = Peek().text == u"=" ? eXPathOp::kEqual : eXPathOp::kNotEqual;
        ++m_Pos;
        left = MakeBinary(op, std::move(left), ParseRelational());
    }
    return left;
}

std::unique_ptr<SXPathNode> SXPathParser::ParseRelational()
{
    auto left = ParseAdditive();
    while (IsOperator(u"<") || IsOperator(u"<=") || IsOperator(u">") || IsOperator(u">=")) {
        const std::u16string& t = Peek().text;
        const eXPathOp op = t == u"<"    ? eXPathOp::kLess
                            : t == u"<=" ? eXPathOp::kLessEqual
                            : t == u">"  ? eXPathOp::kGreater
                                         : eXPathOp::kGreaterEqual;
        ++m_Pos;
        left = MakeBinary(op, std::move(left), ParseAdditive());
    }
    return left;
}

std::unique_ptr<SXPathNode> SXPathParser::ParseAdditive()
{
    auto left = ParseMultiplicative();
    while (IsOperator(u"+") || IsOperator(u"-")) {
        const eXPathOp op = Peek().text == u"+" ? eXPathOp::kAdd : eXPathOp::kSubtract;
        ++m_Pos;
        left = MakeBinary(op, std::move(left), ParseMultiplicative());
    }
    return left;
}

std::unique_ptr<SXPathNode> SXPathParser::ParseMultiplicative()
{
    auto left = ParseUnary();
    while (IsOperator(u"*") || IsOperator(u"div") || IsOperator(u"mod")) {
        const std::u16string& t = Peek().text;
        const eXPathOp op = t == u"*" ? eXPathOp::kMultiply : t == u"div" ? eXPathOp::kDivide : eXPathOp::kModulo;
        ++m_Pos;
        left = MakeBinary(op, std::move(left), ParseUnary());
    }
    return left;
}

std::unique_ptr<SXPathNode> SXPathParser::ParseUnary()
{
    if (IsOperator(u"-")) {
        DepthGuard guard(*this);
        ++m_Pos;
        auto n = std::make_unique<SXPathNode>();
        n->op = eXPathOp::kNegate;
        n->args.push_back(ParseUnary());
        return n;
    }
    return ParseUnion();
}

std::unique_ptr<SXPathNode> SXPathParser::ParseUnion()
{
    auto left = ParsePath();
    while (IsOperator(u"|")) {
        ++m_Pos;
        left = MakeBinary(eXPathOp::kUnion, std::move(left), ParsePath());
    }
    return left;
}

bool SXPathParser::StartsStep() const
{
    switch (Peek().type) {
    case eXPathToken::kName:
    case eXPathToken::kPrefixStar:
    case eXPathToken::kStar:
    case eXPathToken::kNodeType:
    case eXPathToken::kAxisName:
    case eXPathToken::kAt:
    case eXPathToken::kDot:
    case eXPathToken::kDotDot:
        return true;
    default:
        return false;
    }
}

static SXPathStep DescendantOrSelfStep()
{
    SXPathStep s;
    s.axis = eXPathAxis::kDescendantOrSelf;
    s.test = eXPathNodeTest::kNode;
    return s;
}

std::unique_ptr<SXPathNode> SXPathParser::ParsePath()
{
    DepthGuard guard(*this);
    auto path = std::make_unique<SXPathNode>();
    path->op = eXPathOp::kPath;
    if (IsOperator(u"/")) {
        ++m_Pos;
        path->absolute = true;
        if (StartsStep())
            ParseRelativePath(path->steps);
    } else if (IsOperator(u"//")) {
        ++m_Pos;
        path->absolute = true;
        path->steps.push_back(DescendantOrSelfStep());
        if (!StartsStep())
            Fail("location step expected");
        ParseRelativePath(path->steps);
    } else if (StartsStep()) {
        ParseRelativePath(path->steps);
    } else {
        path->head = ParsePrimary();
        ParsePredicates(path->headPredicates);
        if (IsOperator(u"/") || IsOperator(u"//")) {
            if (Peek().text == u"//")
                path->steps.push_back(DescendantOrSelfStep());
            ++m_Pos;
            if (!StartsStep())
                Fail("location step expected");
            ParseRelativePath(path->steps);
        }
        if (path->headPredicates.empty() && path->steps.empty())
            return std::move(path->head);
    }
    OptimizeDescendantSteps(path->steps);
    return path;
}

void SXPathParser::ParseRelativePath(std::vector<SXPathStep>& steps)
{
    steps.push_back(ParseStep());
    while (IsOperator(u"/") || IsOperator(u"//")) {
        if (Peek().text == u"//")
            steps.push_back(DescendantOrSelfStep());
        ++m_Pos;
        if (!StartsStep())
            Fail("location step expected");
        steps.push_back(ParseStep());
    }
}

SXPathStep SXPathParser::ParseStep()
{
    SXPathStep step;
    if (Peek().type == eXPathToken::kDot) {
        ++m_Pos;
        step.axis = eXPathAxis::kSelf;
        step.test = eXPathNodeTest::kNode;
        return step;
    }
    if (Peek().type == eXPathToken::kDotDot) {
        ++m_Pos;
        step.axis = eXPathAxis::kParent;
        step.test = eXPathNodeTest::kNode;
        return step;
    }
    if (Peek().type == eXPathToken::kAt) {
        ++m_Pos;
        step.axis = eXPathAxis::kAttribute;
    } else if (Peek().type == eXPathToken::kAxisName) {
        bool known = false;
        for (const auto& a : kAxes) {
            if (Peek().text == a.name) {
                step.axis = a.axis;
                known = true;
                break;
            }
        }
        if (!known)
            Fail("unknown axis");
        ++m_Pos;
        Expect(eXPathToken::kColonColon, "'::' expected");
    }

    const SXPathToken& t = Peek();
    switch (t.type) {
    case eXPathToken::kStar:
        step.test = eXPathNodeTest::kAnyName;
        ++m_Pos;
        break;
    case eXPathToken::kPrefixStar:
        // No namespace resolver is ever given: every prefix is unbound.
        Fail("namespace prefix not bound");
    case eXPathToken::kName:
        if (t.text.find(u':') != std::u16string::npos)
            Fail("namespace prefix not bound");
        step.test = eXPathNodeTest::kName;
        step.name = t.text;
        ++m_Pos;
        break;
    case eXPathToken::kNodeType: {
        const std::u16string type = t.text;
        ++m_Pos;
        Expect(eXPathToken::kLeftParen, "'(' expected");
        if (type == u"processing-instruction") {
            step.test = eXPathNodeTest::kPI;
            if (Peek().type == eXPathToken::kLiteral) {
                step.name = Peek().text;
                ++m_Pos;
            }
        } else {
            step.test = type == u"node"   ? eXPathNodeTest::kNode
                        : type == u"text" ? eXPathNodeTest::kText
                                          : eXPathNodeTest::kComment;
        }
        Expect(eXPathToken::kRightParen, "')' expected");
        break;
    }
    default:
        Fail("node test expected");
    }
    ParsePredicates(step.predicates);
    for (const auto& p : step.predicates)
        step.positional = step.positional || MayDependOnPosition(*p);
    return step;
}

void SXPathParser::ParsePredicates(std::vector<std::unique_ptr<SXPathNode>>& predicates)
{
    while (Peek().type == eXPathToken::kLeftBracket) {
        ++m_Pos;
        predicates.push_back(ParseOr());
        Expect(eXPathToken::kRightBracket, "']' expected");
    }
}

std::unique_ptr<SXPathNode> SXPathParser::ParsePrimary()
{
    const SXPathToken& t = Peek();
    switch (t.type) {
    case eXPathToken::kLiteral: {
        auto n = std::make_unique<SXPathNode>();
        n->op = eXPathOp::kLiteral;
        n->literal = t.text;
        ++m_Pos;
        return n;
    }
    case eXPathToken::kNumber: {
        auto n = std::make_unique<SXPathNode>();
        n->op = eXPathOp::kNumber;
        n->number = t.number;
        ++m_Pos;
        return n;
    }
    case eXPathToken::kLeftParen: {
        ++m_Pos;
        auto inner = ParseOr();
        Expect(eXPathToken::kRightParen, "')' expected");
        return inner;
    }
    case eXPathToken::kFunctionName:
        return ParseFunctionCall();
    case eXPathToken::kVariable:
        Fail("variables are not supported");
    default:
        Fail("expression expected");
    }
}

std::unique_ptr<SXPathNode> SXPathParser::ParseFunctionCall()
{
    const FunctionInfo* info = nullptr;
    for (const auto& f : kFunctions) {
        if (Peek().text == f.name) {
            info = &f;
            break;
        }
    }
    if (!info)
        Fail("unknown function");
    ++m_Pos;
    Expect(eXPathToken::kLeftParen, "'(' expected");
    auto n = std::make_unique<SXPathNode>();
    n->op = eXPathOp::kFunction;
    n->function = info->id;
    if (Peek().type != eXPathToken::kRightParen) {
        n->args.push_back(ParseOr());
        while (Peek().type == eXPathToken::kComma) {
            ++m_Pos;
            n->args.push_back(ParseOr());
        }
    }
    Expect(eXPathToken::kRightParen, "')' expected");
    const int count = static_cast<int>(n->args.size());
    if (count < info->minArgs || (info->maxArgs >= 0 && count > info->maxArgs))
        Fail("wrong number of function arguments");
    return n;
}

void SXPathParser::OptimizeDescendantSteps(std::vector<SXPathStep>& steps)
{
    for (size_t i = 0; i + 1 < steps.size(); ++i) {
        SXPathStep& s = steps[i];
        SXPathStep& next = steps[i + 1];
        if (s.axis != eXPathAxis::kDescendantOrSelf || s.test != eXPathNodeTest::kNode || !s.predicates.empty() ||
            next.axis != eXPathAxis::kChild)
            continue;
        if (next.positional)
            continue;
        next.axis = eXPathAxis::kDescendant;
        steps.erase(steps.begin() + static_cast<std::ptrdiff_t>(i));
    }
}
