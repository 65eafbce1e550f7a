// The value of an XPath 1.0 expression: a node-set (in document order, each
// node once), a string, a number or a boolean. Nodes are not owned: they
// belong to their DOM document and stay valid while it holds them.
#pragma once

#include <xercesc/dom/DOMNode.hpp>

#include <string>
#include <vector>

struct SXPathValue {
    enum class eType { kNodeSet, kString, kNumber, kBoolean };

    eType type = eType::kNodeSet;
    std::vector<xercesc::DOMNode*> nodes;
    std::u16string string;
    double number = 0.0;
    bool boolean = false;

    static SXPathValue FromNodes(std::vector<xercesc::DOMNode*> n)
    {
        SXPathValue v;
        v.type = eType::kNodeSet;
        v.nodes = std::move(n);
        return v;
    }
    static SXPathValue FromString(std::u16string s)
    {
        SXPathValue v;
        v.type = eType::kString;
        v.string = std::move(s);
        return v;
    }
    static SXPathValue FromNumber(double d)
    {
        SXPathValue v;
        v.type = eType::kNumber;
        v.number = d;
        return v;
    }
    static SXPathValue FromBoolean(bool b)
    {
        SXPathValue v;
        v.type = eType::kBoolean;
        v.boolean = b;
        return v;
    }
    bool IsNodeSet() const { return type == eType::kNodeSet; }
};
