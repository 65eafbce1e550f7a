// The result of evaluating an expression for nodes: an ordered snapshot of
// the selected nodes, or the first of them. The nodes belong to their
// document; the snapshot does not follow later changes of the tree.
#pragma once

#include <xercesc/dom/DOMNode.hpp>

#include <cstdint>
#include <vector>

class SXPathResult {
public:
    SXPathResult(unsigned short resultType, std::vector<xercesc::DOMNode*> nodes)
        : m_ResultType(resultType), m_Nodes(std::move(nodes))
    {
    }

    unsigned short GetResultType() const { return m_ResultType; }
    uint32_t GetSnapshotLength() const { return static_cast<uint32_t>(m_Nodes.size()); }
    // Null at or past the length.
    xercesc::DOMNode* SnapshotItem(uint32_t index) const { return index < m_Nodes.size() ? m_Nodes[index] : nullptr; }
    xercesc::DOMNode* GetSingleNodeValue() const { return m_Nodes.empty() ? nullptr : m_Nodes.front(); }
    const std::vector<xercesc::DOMNode*>& GetNodes() const { return m_Nodes; }

private:
    unsigned short m_ResultType;
    std::vector<xercesc::DOMNode*> m_Nodes;
};
