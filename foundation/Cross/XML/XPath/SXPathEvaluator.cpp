#include "SXPathEvaluator.h"
#include "SXMLChars.h"

#include "SString.h"
#include "SXPathExpression.h"
#include "SXPathResult.h"

#include <xercesc/dom/DOM.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <unordered_map>

using xercesc::DOMAttr;
using xercesc::DOMNamedNodeMap;
using xercesc::DOMNode;

namespace {

using NodeList = std::vector<DOMNode*>;

bool IsXmlSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

DOMNode* ParentOf(const DOMNode* n)
{
    if (n->getNodeType() == DOMNode::ATTRIBUTE_NODE)
        return static_cast<const DOMAttr*>(n)->getOwnerElement();
    return n->getParentNode();
}

bool HasChildrenInModel(const DOMNode* n)
{
    switch (n->getNodeType()) {
    case DOMNode::ELEMENT_NODE:
    case DOMNode::DOCUMENT_NODE:
    case DOMNode::DOCUMENT_FRAGMENT_NODE:
    case DOMNode::ENTITY_REFERENCE_NODE:
        return true;
    default:
        return false;
    }
}

bool InModel(const DOMNode* n)
{
    return n->getNodeType() != DOMNode::DOCUMENT_TYPE_NODE;
}

// The next node of a pre-order walk of root's subtree (attributes excluded),
// null after the last one.
DOMNode* NextInSubtree(DOMNode* n, const DOMNode* root)
{
    if (HasChildrenInModel(n) && n->getFirstChild())
        return n->getFirstChild();
    while (n && n != root) {
        if (DOMNode* s = n->getNextSibling())
            return s;
        n = n->getParentNode();
    }
    return nullptr;
}

double XPathRound(double d)
{
    if (std::isnan(d) || std::isinf(d))
        return d;
    if (d < 0 && d >= -0.5)
        return -0.0;
    return std::floor(d + 0.5);
}

struct Context {
    DOMNode* node;
    size_t position;
    size_t size;
};

class Engine {
public:
    SXPathValue Eval(const SXPathNode& n, const Context& c);
    // The first node in document order that a location path selects,
    // searched depth first so that the search stops at the first match. Only
    // for paths whose steps keep document order that way (see FirstFits).
    DOMNode* First(const SXPathNode& path, DOMNode* context);
    static bool FirstFits(const SXPathNode& n);

private:
    DOMNode* FirstFrom(const std::vector<SXPathStep>& steps, size_t index, DOMNode* node);
    SXPathValue EvalPath(const SXPathNode& n, const Context& c);
    SXPathValue EvalFunction(const SXPathNode& n, const Context& c);
    bool Compare(eXPathOp op, const SXPathValue& l, const SXPathValue& r);
    NodeList ApplyStep(const NodeList& in, const SXPathStep& step);
    void CollectAxis(DOMNode* n, const SXPathStep& step, NodeList& out);
    void ApplyPredicate(const SXPathNode& pred, NodeList& list);
    void SortUnique(NodeList& list);
    bool Disjoint(const NodeList& ordered) const;
    NodeList NodesOf(const SXPathNode& arg, const Context& c);

    std::unordered_map<const DOMNode*, size_t> m_Order;
    bool m_OrderBuilt = false;
};

// Name comparison that stops at the first differing unit (no length scan).
bool NameEquals(const XMLCh* name, const std::u16string& want)
{
    if (!name)
        return want.empty();
    const size_t size = want.size();
    for (size_t i = 0; i < size; ++i)
        if (name[i] != want[i])
            return false;
    return name[size] == 0;
}

bool TestNode(const DOMNode* n, const SXPathStep& step)
{
    const auto type = n->getNodeType();
    const auto principal = step.axis == eXPathAxis::kAttribute ? DOMNode::ATTRIBUTE_NODE : DOMNode::ELEMENT_NODE;
    switch (step.test) {
    case eXPathNodeTest::kNode:
        return true;
    case eXPathNodeTest::kAnyName:
        return type == principal;
    case eXPathNodeTest::kName:
        return type == principal && NameEquals(n->getNodeName(), step.name);
    case eXPathNodeTest::kText:
        return type == DOMNode::TEXT_NODE || type == DOMNode::CDATA_SECTION_NODE;
    case eXPathNodeTest::kComment:
        return type == DOMNode::COMMENT_NODE;
    case eXPathNodeTest::kPI:
        return type == DOMNode::PROCESSING_INSTRUCTION_NODE &&
               (step.name.empty() || NameEquals(n->getNodeName(), step.name));
    }
    return false;
}

bool IsReverseAxis(eXPathAxis a)
{
    return a == eXPathAxis::kAncestor || a == eXPathAxis::kAncestorOrSelf || a == eXPathAxis::kPrecedingSibling ||
           a == eXPathAxis::kPreceding;
}

void Engine::CollectAxis(DOMNode* n, const SXPathStep& step, NodeList& out)
{
    auto add = [&](DOMNode* m) {
        if (InModel(m) && TestNode(m, step))
            out.push_back(m);
    };
    auto addSubtree = [&](DOMNode* root, bool withRoot) {
        if (withRoot)
            add(root);
        for (DOMNode* m = NextInSubtree(root, root); m; m = NextInSubtree(m, root))
            add(m);
    };
    const bool isAttr = n->getNodeType() == DOMNode::ATTRIBUTE_NODE;
    switch (step.axis) {
    case eXPathAxis::kChild:
        if (HasChildrenInModel(n))
            for (DOMNode* m = n->getFirstChild(); m; m = m->getNextSibling())
                add(m);
        break;
    case eXPathAxis::kDescendant:
        if (HasChildrenInModel(n))
            addSubtree(n, false);
        break;
    case eXPathAxis::kDescendantOrSelf:
        if (HasChildrenInModel(n))
            addSubtree(n, true);
        else
            add(n);
        break;
    case eXPathAxis::kParent:
        if (DOMNode* p = ParentOf(n))
            add(p);
        break;
    case eXPathAxis::kAncestorOrSelf:
        add(n);
        [[fallthrough]];
    case eXPathAxis::kAncestor:
        for (DOMNode* p = ParentOf(n); p; p = p->getParentNode())
            add(p);
        break;
    case eXPathAxis::kFollowingSibling:
        if (!isAttr)
            for (DOMNode* m = n->getNextSibling(); m; m = m->getNextSibling())
                add(m);
        break;
    case eXPathAxis::kPrecedingSibling:
        if (!isAttr)
            for (DOMNode* m = n->getPreviousSibling(); m; m = m->getPreviousSibling())
                add(m);
        break;
    case eXPathAxis::kFollowing: {
        DOMNode* start = n;
        if (isAttr) {
            start = ParentOf(n);
            if (!start)
                break;
            addSubtree(start, false);
        }
        for (DOMNode* cur = start; cur; cur = cur->getParentNode())
            for (DOMNode* s = cur->getNextSibling(); s; s = s->getNextSibling())
                addSubtree(s, true);
        break;
    }
    case eXPathAxis::kPreceding: {
        DOMNode* start = isAttr ? ParentOf(n) : n;
        for (DOMNode* cur = start; cur; cur = cur->getParentNode()) {
            for (DOMNode* s = cur->getPreviousSibling(); s; s = s->getPreviousSibling()) {
                const size_t mark = out.size();
                addSubtree(s, true);
                std::reverse(out.begin() + static_cast<std::ptrdiff_t>(mark), out.end());
            }
        }
        break;
    }
    case eXPathAxis::kAttribute:
        if (n->getNodeType() == DOMNode::ELEMENT_NODE) {
            if (DOMNamedNodeMap* attrs = n->getAttributes()) {
                const XMLSize_t count = attrs->getLength();
                for (XMLSize_t i = 0; i < count; ++i)
                    add(attrs->item(i));
            }
        }
        break;
    case eXPathAxis::kSelf:
        add(n);
        break;
    case eXPathAxis::kNamespace:
        break;
    }
}

void Engine::SortUnique(NodeList& list)
{
    if (list.size() < 2)
        return;
    if (!m_OrderBuilt) {
        // Number every node of the tree once, attributes right after their element.
        DOMNode* root = list.front();
        while (DOMNode* p = ParentOf(root))
            root = p;
        size_t next = 0;
        for (DOMNode* n = root; n; n = NextInSubtree(n, root)) {
            m_Order.emplace(n, next++);
            if (n->getNodeType() == DOMNode::ELEMENT_NODE) {
                if (DOMNamedNodeMap* attrs = n->getAttributes()) {
                    const XMLSize_t count = attrs->getLength();
                    for (XMLSize_t i = 0; i < count; ++i)
                        m_Order.emplace(attrs->item(i), next++);
                }
            }
        }
        m_OrderBuilt = true;
    }
    auto key = [this](const DOMNode* n) {
        const auto it = m_Order.find(n);
        return it == m_Order.end() ? std::numeric_limits<size_t>::max() : it->second;
    };
    std::stable_sort(list.begin(), list.end(), [&](const DOMNode* a, const DOMNode* b) { return key(a) < key(b); });
    list.erase(std::unique(list.begin(), list.end()), list.end());
}

// True when no node of the (ordered) list lies inside the subtree of another.
// Since a subtree is a contiguous run in document order, neighbours suffice.
bool Engine::Disjoint(const NodeList& ordered) const
{
    for (size_t i = 1; i < ordered.size(); ++i)
        for (DOMNode* p = ParentOf(ordered[i]); p; p = ParentOf(p))
            if (p == ordered[i - 1])
                return false;
    return true;
}

void Engine::ApplyPredicate(const SXPathNode& pred, NodeList& list)
{
    if (pred.op == eXPathOp::kNumber) {
        const double want = pred.number;
        if (want >= 1 && want <= static_cast<double>(list.size()) && want == std::floor(want)) {
            DOMNode* keep = list[static_cast<size_t>(want) - 1];
            list.assign(1, keep);
        } else {
            list.clear();
        }
        return;
    }
    NodeList kept;
    const size_t size = list.size();
    for (size_t i = 0; i < size; ++i) {
        const Context c{list[i], i + 1, size};
        const SXPathValue v = Eval(pred, c);
        const bool keep = v.type == SXPathValue::eType::kNumber ? v.number == static_cast<double>(i + 1)
                                                                : SXPathEvaluator::ToBoolean(v);
        if (keep)
            kept.push_back(list[i]);
    }
    list.swap(kept);
}

NodeList Engine::ApplyStep(const NodeList& in, const SXPathStep& step)
{
    NodeList out;
    NodeList one;
    for (DOMNode* n : in) {
        one.clear();
        CollectAxis(n, step, one);
        for (const auto& p : step.predicates) {
            if (one.empty())
                break;
            ApplyPredicate(*p, one);
        }
        if (IsReverseAxis(step.axis))
            std::reverse(one.begin(), one.end());
        out.insert(out.end(), one.begin(), one.end());
    }
    if (in.size() > 1) {
        bool ordered;
        switch (step.axis) {
        case eXPathAxis::kChild:
        case eXPathAxis::kAttribute:
        case eXPathAxis::kSelf:
        case eXPathAxis::kDescendant:
        case eXPathAxis::kDescendantOrSelf:
        case eXPathAxis::kNamespace:
            ordered = step.axis == eXPathAxis::kSelf || step.axis == eXPathAxis::kAttribute || Disjoint(in);
            break;
        default:
            ordered = false;
        }
        if (!ordered)
            SortUnique(out);
    }
    return out;
}

// Depth first over steps that never leave a candidate's subtree keeps
// document order: all steps but the last on the child, attribute or self
// axis (candidates of one step are disjoint subtrees in order), the last on
// any of those or the descendant axes.
bool Engine::FirstFits(const SXPathNode& n)
{
    if (n.op != eXPathOp::kPath || n.head || n.steps.empty())
        return false;
    for (size_t i = 0; i < n.steps.size(); ++i) {
        const eXPathAxis a = n.steps[i].axis;
        const bool keeps = a == eXPathAxis::kChild || a == eXPathAxis::kAttribute || a == eXPathAxis::kSelf;
        const bool last = i + 1 == n.steps.size();
        if (!keeps && !(last && (a == eXPathAxis::kDescendant || a == eXPathAxis::kDescendantOrSelf)))
            return false;
    }
    return true;
}

DOMNode* Engine::First(const SXPathNode& path, DOMNode* context)
{
    DOMNode* start = context;
    if (path.absolute)
        while (DOMNode* p = ParentOf(start))
            start = p;
    return FirstFrom(path.steps, 0, start);
}

DOMNode* Engine::FirstFrom(const std::vector<SXPathStep>& steps, size_t index, DOMNode* node)
{
    if (index == steps.size())
        return node;
    const SXPathStep& step = steps[index];
    NodeList candidates;
    CollectAxis(node, step, candidates);
    if (step.positional) {
        for (const auto& p : step.predicates) {
            if (candidates.empty())
                break;
            ApplyPredicate(*p, candidates);
        }
    }
    for (DOMNode* c : candidates) {
        // Predicates that ignore positions are tested one candidate at a
        // time, so the search stops at the first match.
        bool keep = true;
        if (!step.positional) {
            const Context context{c, 1, 1};
            for (const auto& p : step.predicates) {
                if (!SXPathEvaluator::ToBoolean(Eval(*p, context))) {
                    keep = false;
                    break;
                }
            }
        }
        if (keep)
            if (DOMNode* found = FirstFrom(steps, index + 1, c))
                return found;
    }
    return nullptr;
}

SXPathValue Engine::EvalPath(const SXPathNode& n, const Context& c)
{
    NodeList current;
    if (n.head) {
        SXPathValue v = Eval(*n.head, c);
        if (!v.IsNodeSet())
            throw SXPathError("XPath: predicates and steps need a node-set");
        current = std::move(v.nodes);
        for (const auto& p : n.headPredicates)
            ApplyPredicate(*p, current);
    } else if (n.absolute) {
        DOMNode* root = c.node;
        while (DOMNode* p = ParentOf(root))
            root = p;
        current.push_back(root);
    } else {
        current.push_back(c.node);
    }
    for (const auto& step : n.steps) {
        if (current.empty())
            break;
        current = ApplyStep(current, step);
    }
    return SXPathValue::FromNodes(std::move(current));
}

NodeList Engine::NodesOf(const SXPathNode& arg, const Context& c)
{
    SXPathValue v = Eval(arg, c);
    if (!v.IsNodeSet())
        throw SXPathError("XPath: function argument must be a node-set");
    return std::move(v.nodes);
}

// Whether a node's string-value equals a text, without building the value
// for the common cases: attributes, text nodes and text-only elements.
bool NodeStringEquals(const DOMNode* n, std::u16string_view text)
{
    if (!HasChildrenInModel(n))
        return XMLCharsView(n->getNodeValue()) == text;
    const DOMNode* first = n->getFirstChild();
    if (!first)
        return text.empty();
    if (!first->getNextSibling() && first->getNodeType() == DOMNode::TEXT_NODE)
        return XMLCharsView(first->getNodeValue()) == text;
    return SXPathEvaluator::StringValue(n) == text;
}

bool CompareAtoms(eXPathOp op, const SXPathValue& a, const SXPathValue& b)
{
    using T = SXPathValue::eType;
    if (op == eXPathOp::kEqual || op == eXPathOp::kNotEqual) {
        bool eq;
        if (a.type == T::kBoolean || b.type == T::kBoolean)
            eq = SXPathEvaluator::ToBoolean(a) == SXPathEvaluator::ToBoolean(b);
        else if (a.type == T::kNumber || b.type == T::kNumber)
            eq = SXPathEvaluator::ToNumber(a) == SXPathEvaluator::ToNumber(b);
        else
            eq = SXPathEvaluator::ToString(a) == SXPathEvaluator::ToString(b);
        return op == eXPathOp::kEqual ? eq : !eq;
    }
    const double x = SXPathEvaluator::ToNumber(a);
    const double y = SXPathEvaluator::ToNumber(b);
    switch (op) {
    case eXPathOp::kLess:
        return x < y;
    case eXPathOp::kLessEqual:
        return x <= y;
    case eXPathOp::kGreater:
        return x > y;
    default:
        return x >= y;
    }
}

bool Engine::Compare(eXPathOp op, const SXPathValue& l, const SXPathValue& r)
{
    using T = SXPathValue::eType;
    if (l.IsNodeSet() && r.IsNodeSet()) {
        std::vector<SXPathValue> right;
        right.reserve(r.nodes.size());
        for (DOMNode* b : r.nodes)
            right.push_back(SXPathValue::FromString(SXPathEvaluator::StringValue(b)));
        for (DOMNode* a : l.nodes) {
            const SXPathValue left = SXPathValue::FromString(SXPathEvaluator::StringValue(a));
            for (const auto& b : right)
                if (CompareAtoms(op, left, b))
                    return true;
        }
        return false;
    }
    if (l.IsNodeSet() || r.IsNodeSet()) {
        const bool setLeft = l.IsNodeSet();
        const SXPathValue& set = setLeft ? l : r;
        const SXPathValue& other = setLeft ? r : l;
        if (other.type == T::kBoolean) {
            const SXPathValue b = SXPathValue::FromBoolean(!set.nodes.empty());
            return setLeft ? CompareAtoms(op, b, other) : CompareAtoms(op, other, b);
        }
        for (DOMNode* n : set.nodes) {
            const SXPathValue s = SXPathValue::FromString(SXPathEvaluator::StringValue(n));
            if (setLeft ? CompareAtoms(op, s, other) : CompareAtoms(op, other, s))
                return true;
        }
        return false;
    }
    return CompareAtoms(op, l, r);
}

SXPathValue Engine::Eval(const SXPathNode& n, const Context& c)
{
    switch (n.op) {
    case eXPathOp::kOr:
        return SXPathValue::FromBoolean(SXPathEvaluator::ToBoolean(Eval(*n.args[0], c)) ||
                                        SXPathEvaluator::ToBoolean(Eval(*n.args[1], c)));
    case eXPathOp::kAnd:
        return SXPathValue::FromBoolean(SXPathEvaluator::ToBoolean(Eval(*n.args[0], c)) &&
                                        SXPathEvaluator::ToBoolean(Eval(*n.args[1], c)));
    case eXPathOp::kEqual:
    case eXPathOp::kNotEqual:
        // A node-set compared with a literal ("@ID='x'"), the most common
        // predicate of the stored formats: compared in place.
        if (n.args[1]->op == eXPathOp::kLiteral || n.args[0]->op == eXPathOp::kLiteral) {
            const bool literalRight = n.args[1]->op == eXPathOp::kLiteral;
            const std::u16string& literal = (literalRight ? n.args[1] : n.args[0])->literal;
            SXPathValue other = Eval(*(literalRight ? n.args[0] : n.args[1]), c);
            if (other.IsNodeSet()) {
                const bool wantEqual = n.op == eXPathOp::kEqual;
                for (DOMNode* node : other.nodes)
                    if (NodeStringEquals(node, literal) == wantEqual)
                        return SXPathValue::FromBoolean(true);
                return SXPathValue::FromBoolean(false);
            }
            const SXPathValue lit = SXPathValue::FromString(literal);
            return SXPathValue::FromBoolean(literalRight ? Compare(n.op, other, lit) : Compare(n.op, lit, other));
        }
        return SXPathValue::FromBoolean(Compare(n.op, Eval(*n.args[0], c), Eval(*n.args[1], c)));
    case eXPathOp::kLess:
    case eXPathOp::kLessEqual:
    case eXPathOp::kGreater:
    case eXPathOp::kGreaterEqual:
        return SXPathValue::FromBoolean(Compare(n.op, Eval(*n.args[0], c), Eval(*n.args[1], c)));
    case eXPathOp::kAdd:
    case eXPathOp::kSubtract:
    case eXPathOp::kMultiply:
    case eXPathOp::kDivide:
    case eXPathOp::kModulo: {
        const double a = SXPathEvaluator::ToNumber(Eval(*n.args[0], c));
        const double b = SXPathEvaluator::ToNumber(Eval(*n.args[1], c));
        switch (n.op) {
        case eXPathOp::kAdd:
            return SXPathValue::FromNumber(a + b);
        case eXPathOp::kSubtract:
            return SXPathValue::FromNumber(a - b);
        case eXPathOp::kMultiply:
            return SXPathValue::FromNumber(a * b);
        case eXPathOp::kDivide:
            return SXPathValue::FromNumber(a / b);
        default:
            return SXPathValue::FromNumber(std::fmod(a, b));
        }
    }
    case eXPathOp::kNegate:
        return SXPathValue::FromNumber(-SXPathEvaluator::ToNumber(Eval(*n.args[0], c)));
    case eXPathOp::kUnion: {
        SXPathValue a = Eval(*n.args[0], c);
        SXPathValue b = Eval(*n.args[1], c);
        if (!a.IsNodeSet() || !b.IsNodeSet())
            throw SXPathError("XPath: '|' needs node-sets");
        a.nodes.insert(a.nodes.end(), b.nodes.begin(), b.nodes.end());
        SortUnique(a.nodes);
        return a;
    }
    case eXPathOp::kLiteral:
        return SXPathValue::FromString(n.literal);
    case eXPathOp::kNumber:
        return SXPathValue::FromNumber(n.number);
    case eXPathOp::kFunction:
        return EvalFunction(n, c);
    case eXPathOp::kPath:
        return EvalPath(n, c);
    }
    throw SXPathError("XPath: unknown expression");
}

std::u16string NodeName(const DOMNode* n)
{
    switch (n->getNodeType()) {
    case DOMNode::ELEMENT_NODE:
    case DOMNode::ATTRIBUTE_NODE:
    case DOMNode::PROCESSING_INSTRUCTION_NODE:
        return std::u16string(XMLCharsView(n->getNodeName()));
    default:
        return {};
    }
}

SXPathValue Engine::EvalFunction(const SXPathNode& n, const Context& c)
{
    auto str = [&](size_t i) { return SXPathEvaluator::ToString(Eval(*n.args[i], c)); };
    auto num = [&](size_t i) { return SXPathEvaluator::ToNumber(Eval(*n.args[i], c)); };
    auto strOrContext = [&]() { return n.args.empty() ? SXPathEvaluator::StringValue(c.node) : str(0); };
    auto firstNode = [&]() -> DOMNode* {
        if (n.args.empty())
            return c.node;
        const NodeList nodes = NodesOf(*n.args[0], c);
        return nodes.empty() ? nullptr : nodes.front();
    };

    switch (n.function) {
    case eXPathFunction::kLast:
        return SXPathValue::FromNumber(static_cast<double>(c.size));
    case eXPathFunction::kPosition:
        return SXPathValue::FromNumber(static_cast<double>(c.position));
    case eXPathFunction::kCount:
        return SXPathValue::FromNumber(static_cast<double>(NodesOf(*n.args[0], c).size()));
    case eXPathFunction::kName: {
        const DOMNode* node = firstNode();
        return SXPathValue::FromString(node ? NodeName(node) : std::u16string());
    }
    case eXPathFunction::kLocalName: {
        const DOMNode* node = firstNode();
        std::u16string name = node ? NodeName(node) : std::u16string();
        const size_t colon = name.find(u':');
        if (colon != std::u16string::npos && node->getNodeType() != DOMNode::PROCESSING_INSTRUCTION_NODE)
            name.erase(0, colon + 1);
        return SXPathValue::FromString(std::move(name));
    }
    case eXPathFunction::kNamespaceUri:
        firstNode();
        return SXPathValue::FromString(std::u16string());
    case eXPathFunction::kString:
        return SXPathValue::FromString(strOrContext());
    case eXPathFunction::kConcat: {
        std::u16string out;
        for (size_t i = 0; i < n.args.size(); ++i)
            out += str(i);
        return SXPathValue::FromString(std::move(out));
    }
    case eXPathFunction::kStartsWith: {
        const std::u16string s = str(0), p = str(1);
        return SXPathValue::FromBoolean(s.compare(0, p.size(), p) == 0 && s.size() >= p.size());
    }
    case eXPathFunction::kContains: {
        const std::u16string s = str(0), p = str(1);
        return SXPathValue::FromBoolean(s.find(p) != std::u16string::npos);
    }
    case eXPathFunction::kSubstringBefore: {
        const std::u16string s = str(0), p = str(1);
        const size_t at = s.find(p);
        return SXPathValue::FromString(at == std::u16string::npos ? std::u16string() : s.substr(0, at));
    }
    case eXPathFunction::kSubstringAfter: {
        const std::u16string s = str(0), p = str(1);
        const size_t at = s.find(p);
        return SXPathValue::FromString(at == std::u16string::npos ? std::u16string() : s.substr(at + p.size()));
    }
    case eXPathFunction::kSubstring: {
        const std::u32string s = SString::ToCodePoints(str(0));
        const double start = XPathRound(num(1));
        const double end = n.args.size() > 2 ? start + XPathRound(num(2)) : std::numeric_limits<double>::infinity();
        std::u32string out;
        for (size_t i = 0; i < s.size(); ++i) {
            const double p = static_cast<double>(i + 1);
            if (p >= start && p < end)
                out += s[i];
        }
        return SXPathValue::FromString(SString::FromCodePoints(out).Str());
    }
    case eXPathFunction::kStringLength:
        return SXPathValue::FromNumber(static_cast<double>(SString::ToCodePoints(strOrContext()).size()));
    case eXPathFunction::kNormalizeSpace: {
        const std::u16string s = strOrContext();
        std::u16string out;
        bool pendingSpace = false;
        for (char16_t ch : s) {
            if (IsXmlSpace(ch)) {
                pendingSpace = !out.empty();
                continue;
            }
            if (pendingSpace)
                out += u' ';
            pendingSpace = false;
            out += ch;
        }
        return SXPathValue::FromString(std::move(out));
    }
    case eXPathFunction::kTranslate: {
        const std::u32string s = SString::ToCodePoints(str(0));
        const std::u32string from = SString::ToCodePoints(str(1));
        const std::u32string to = SString::ToCodePoints(str(2));
        std::u32string out;
        out.reserve(s.size());
        for (char32_t ch : s) {
            const size_t at = from.find(ch);
            if (at == std::u32string::npos)
                out += ch;
            else if (at < to.size())
                out += to[at];
        }
        return SXPathValue::FromString(SString::FromCodePoints(out).Str());
    }
    case eXPathFunction::kBoolean:
        return SXPathValue::FromBoolean(SXPathEvaluator::ToBoolean(Eval(*n.args[0], c)));
    case eXPathFunction::kNot:
        return SXPathValue::FromBoolean(!SXPathEvaluator::ToBoolean(Eval(*n.args[0], c)));
    case eXPathFunction::kTrue:
        return SXPathValue::FromBoolean(true);
    case eXPathFunction::kFalse:
        return SXPathValue::FromBoolean(false);
    case eXPathFunction::kLang: {
        std::u16string want = str(0);
        for (DOMNode* e = c.node; e; e = ParentOf(e)) {
            if (e->getNodeType() != DOMNode::ELEMENT_NODE)
                continue;
            const DOMNode* attr = e->getAttributes() ? e->getAttributes()->getNamedItem(u"xml:lang") : nullptr;
            if (!attr)
                continue;
            std::u16string have(XMLCharsView(attr->getNodeValue()));
            auto lower = [](std::u16string& s) {
                for (auto& ch : s)
                    if (ch >= u'A' && ch <= u'Z')
                        ch = static_cast<char16_t>(ch - u'A' + u'a');
            };
            lower(have);
            lower(want);
            return SXPathValue::FromBoolean(
                have == want ||
                (have.size() > want.size() && have.compare(0, want.size(), want) == 0 && have[want.size()] == u'-'));
        }
        return SXPathValue::FromBoolean(false);
    }
    case eXPathFunction::kNumber:
        return SXPathValue::FromNumber(
            n.args.empty() ? SXPathEvaluator::StringToNumber(SXPathEvaluator::StringValue(c.node)) : num(0));
    case eXPathFunction::kSum: {
        double total = 0;
        for (DOMNode* node : NodesOf(*n.args[0], c))
            total += SXPathEvaluator::StringToNumber(SXPathEvaluator::StringValue(node));
        return SXPathValue::FromNumber(total);
    }
    case eXPathFunction::kFloor:
        return SXPathValue::FromNumber(std::floor(num(0)));
    case eXPathFunction::kCeiling:
        return SXPathValue::FromNumber(std::ceil(num(0)));
    case eXPathFunction::kRound:
        return SXPathValue::FromNumber(XPathRound(num(0)));
    }
    throw SXPathError("XPath: unknown function");
}

} // namespace

SXPathValue SXPathEvaluator::EvaluateTree(const SXPathNode& root, DOMNode* context)
{
    if (!context)
        throw SXPathError("XPath evaluation without a context node");
    Engine engine;
    return engine.Eval(root, Context{context, 1, 1});
}

DOMNode* SXPathEvaluator::EvaluateFirst(const SXPathNode& root, DOMNode* context)
{
    if (!context)
        throw SXPathError("XPath evaluation without a context node");
    Engine engine;
    if (Engine::FirstFits(root))
        return engine.First(root, context);
    SXPathValue v = engine.Eval(root, Context{context, 1, 1});
    if (!v.IsNodeSet())
        throw SXPathError("XPath expression does not select nodes");
    return v.nodes.empty() ? nullptr : v.nodes.front();
}

std::unique_ptr<SXPathExpression> SXPathEvaluator::CreateExpression(const std::u16string& text) const
{
    return SXPathExpression::Compile(text);
}

std::unique_ptr<SXPathResult> SXPathEvaluator::Evaluate(const SXPathExpression& expression, DOMNode* context,
                                                        unsigned short resultType) const
{
    if (resultType < 4 || resultType > 9)
        throw SXPathError("XPath: result type not supported");
    std::vector<DOMNode*> nodes;
    if (resultType == 8 || resultType == 9) {
        if (DOMNode* first = expression.SelectFirst(context))
            nodes.push_back(first);
    } else {
        nodes = expression.SelectNodes(context);
    }
    return std::make_unique<SXPathResult>(resultType, std::move(nodes));
}

std::u16string SXPathEvaluator::StringValue(const DOMNode* node)
{
    if (!node)
        return {};
    if (!HasChildrenInModel(node))
        return std::u16string(XMLCharsView(node->getNodeValue()));
    std::u16string out;
    DOMNode* root = const_cast<DOMNode*>(node);
    for (DOMNode* n = NextInSubtree(root, root); n; n = NextInSubtree(n, root)) {
        const auto t = n->getNodeType();
        if (t == DOMNode::TEXT_NODE || t == DOMNode::CDATA_SECTION_NODE)
            out += XMLCharsView(n->getNodeValue());
    }
    return out;
}

std::u16string SXPathEvaluator::NumberToString(double d)
{
    if (std::isnan(d))
        return u"NaN";
    if (std::isinf(d))
        return d > 0 ? u"Infinity" : u"-Infinity";
    if (d == 0)
        return u"0";
    char buf[512];
    const auto r = std::to_chars(buf, buf + sizeof(buf), d, std::chars_format::fixed);
    return std::u16string(buf, r.ptr);
}

double SXPathEvaluator::StringToNumber(std::u16string_view s)
{
    size_t b = 0, e = s.size();
    while (b < e && IsXmlSpace(s[b]))
        ++b;
    while (e > b && IsXmlSpace(s[e - 1]))
        --e;
    std::string ascii;
    size_t i = b;
    if (i < e && s[i] == u'-')
        ascii += s[i++];
    size_t digits = 0;
    while (i < e && s[i] >= u'0' && s[i] <= u'9') {
        ascii += static_cast<char>(s[i++]);
        ++digits;
    }
    if (i < e && s[i] == u'.') {
        ascii += s[i++];
        while (i < e && s[i] >= u'0' && s[i] <= u'9') {
            ascii += static_cast<char>(s[i++]);
            ++digits;
        }
    }
    if (i != e || digits == 0)
        return std::numeric_limits<double>::quiet_NaN();
    double value = 0;
    const auto r = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    if (r.ec == std::errc::result_out_of_range)
        return ascii[0] == '-' ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    return value;
}

std::u16string SXPathEvaluator::ToString(const SXPathValue& v)
{
    switch (v.type) {
    case SXPathValue::eType::kNodeSet:
        return v.nodes.empty() ? std::u16string() : StringValue(v.nodes.front());
    case SXPathValue::eType::kString:
        return v.string;
    case SXPathValue::eType::kNumber:
        return NumberToString(v.number);
    case SXPathValue::eType::kBoolean:
        return v.boolean ? u"true" : u"false";
    }
    return {};
}

double SXPathEvaluator::ToNumber(const SXPathValue& v)
{
    switch (v.type) {
    case SXPathValue::eType::kNumber:
        return v.number;
    case SXPathValue::eType::kBoolean:
        return v.boolean ? 1.0 : 0.0;
    default:
        return StringToNumber(ToString(v));
    }
}

bool SXPathEvaluator::ToBoolean(const SXPathValue& v)
{
    switch (v.type) {
    case SXPathValue::eType::kNodeSet:
        return !v.nodes.empty();
    case SXPathValue::eType::kString:
        return !v.string.empty();
    case SXPathValue::eType::kNumber:
        return v.number != 0 && !std::isnan(v.number);
    case SXPathValue::eType::kBoolean:
        return v.boolean;
    }
    return false;
}
