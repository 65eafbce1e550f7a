// SJSONParser reads the online store's JSON replies and cookies and builds small request bodies.
//
// A parser owns one tree of JSONNode objects (its root) and keeps a current node from which lookups start
// when they are given no node. Texts are narrow (UTF-8, as they arrive from the store): they go into and
// come out of the tree unchanged. Parsing, serialising and escaping are nlohmann::ordered_json's, so member
// order is kept and lookups by position see the members in the order of the text.
//
// Failures are results: null nodes, empty texts and lists, 0, false. Nothing throws out of these classes.
// Text that does not parse leaves a parser that is not ready and whose root is the object
// {"Error":{"Error":"Failure parsing"}}.
//
// One thread uses a parser at a time. Node pointers handed out stay valid while the parser (or, for nodes
// from ParseJSON/NewNode, the caller's tree) lives: appending children never moves existing nodes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

// One node of a JSON tree: the root, a named member of an object or an unnamed element of an array.
// Scalars (string, number, bool, null) hold their value; objects and arrays hold their children in order.
// A node owns its children.
class JSONNode {
public:
    enum class eType { kNull, kString, kNumber, kBool, kArray, kObject };

    // An empty object, with no name or with the given one.
    JSONNode();
    explicit JSONNode(std::string name);
    // A scalar node; value must not be an object or an array.
    JSONNode(std::string name, nlohmann::ordered_json value);
    // A deep copy: later changes to either tree never show in the other.
    JSONNode(const JSONNode& other);
    JSONNode& operator=(const JSONNode&) = delete;
    ~JSONNode();

    static std::unique_ptr<JSONNode> MakeArray(std::string name);

    eType GetType() const { return m_Type; }
    bool IsContainer() const { return m_Type == eType::kArray || m_Type == eType::kObject; }
    // A container without children. Scalars are never empty.
    bool IsEmpty() const { return IsContainer() && m_Children.empty(); }
    const std::string& GetName() const { return m_Name; }

    size_t Size() const { return m_Children.size(); }
    JSONNode* ChildAt(size_t index) const;
    // The child whose name equals name byte for byte; of an object's repeated keys the last, whose value
    // the text output (ToJSON) keeps too.
    JSONNode* ChildNamed(std::string_view name) const;
    // Takes ownership; returns the child now in the tree. Only containers take children.
    JSONNode* AppendChild(std::unique_ptr<JSONNode> child);

    // The value's text: a string's own text, a number as JSON writes it, "true"/"false"; empty for null,
    // objects and arrays.
    std::string AsString() const;
    // The value as an integer cut to 32 bits: numbers are truncated toward zero, a string that starts with
    // a number gives that number, true gives 1; everything else 0.
    int32_t AsInt() const;

    // The node's value (without its name) as an ordered_json tree, for output.
    nlohmann::ordered_json ToJSON() const;

private:
    friend class SJSONTreeBuilder;

    std::string m_Name;
    eType m_Type = eType::kObject;
    nlohmann::ordered_json m_Value; // scalars only
    std::vector<std::unique_ptr<JSONNode>> m_Children;
};

// Supplies the text of element index for the callback form of SJSONParser::AddToNamedNode; null adds nothing.
using SJSONTextCallback = const char* (*)(void* context, int index);

class SJSONParser {
public:
    // The longest text ParseJSON accepts, in bytes.
    static constexpr size_t kMaxTextSize = 33554432;
    // Deeper nesting than this is refused as malformed (it would only come from a broken or hostile reply).
    static constexpr int kMaxDepth = 512;

    // An empty object; ready.
    SJSONParser();
    // Parses text (null allowed); see the header comment for a failure.
    explicit SJSONParser(const char* text);
    // A copy of node's tree as the root, ready; with null an empty object, not ready.
    explicit SJSONParser(const JSONNode* node);
    ~SJSONParser();
    SJSONParser(const SJSONParser&) = delete;
    SJSONParser& operator=(const SJSONParser&) = delete;

    // A new tree owned by the caller (release it with DeleteNode), or null when the text is null, longer than
    // kMaxTextSize, not valid JSON (comments are allowed) or not an object or array at its root.
    static JSONNode* ParseJSON(const char* text);
    static JSONNode* NewNode();
    static JSONNode* NewNode(const char* name);
    static void DeleteNode(JSONNode* node);

    JSONNode* GetRoot() const { return m_pRoot.get(); }
    JSONNode* GetCurrentNode() const { return m_pCurrent; }
    bool SetCurrentNode(JSONNode* node);
    bool IsAtRoot() const { return m_pCurrent == m_pRoot.get(); }
    bool IsReady() const { return m_Ready; }

    // Lookups: node null means the current node (the root when there is none).
    int GetNumChildren() const;
    JSONNode* GetChildAt(int index, JSONNode* node = nullptr) const;
    std::string GetChildAtAsString(int index, JSONNode* node = nullptr) const;
    int32_t GetChildAtAsLong(int index, JSONNode* node = nullptr) const;
    JSONNode* GetChildNamed(const char* name, JSONNode* node = nullptr) const;
    std::string GetChildNamedAsString(const char* name, JSONNode* node = nullptr) const;
    int32_t GetChildNamedAsLong(const char* name, JSONNode* node = nullptr) const;
    std::string GetNodeName(JSONNode* node = nullptr) const;
    std::string GetNodeValue(JSONNode* node = nullptr) const;
    int32_t GetNodeValueAsLong(JSONNode* node = nullptr) const;
    std::vector<std::string> GetChildNames(JSONNode* node = nullptr) const;
    // For an array of records: the keys of the current node's first child.
    std::vector<std::string> GetNameList() const;
    // The element texts of the current node's child named name (null or empty: its first child).
    std::vector<std::string> GetArray(const char* name) const;
    // Compact: no white space at all; otherwise indented for reading. Empty for an empty object or array.
    std::string GetAsText(bool compact, JSONNode* node = nullptr) const;
    // Diagnostics on standard output.
    void PrintChildren(JSONNode* node = nullptr) const;

    // Appends key:value to the current node's object child objectName (made when missing).
    bool AddToNamedNode(const char* objectName, const char* key, const char* value);
    // Appends count texts (none null) to the current node's array child arrayName (made when missing).
    bool AddToNamedNode(const char* arrayName, const char* const* texts, int count);
    // The same with texts from callback(context, 0 .. count - 1).
    bool AddToNamedNode(const char* arrayName, SJSONTextCallback callback, void* context, int count);

private:
    JSONNode* GetDefaultNode() const { return m_pCurrent ? m_pCurrent : m_pRoot.get(); }
    static bool IsValid(const JSONNode* node) { return node && !node->IsEmpty(); }
    JSONNode* NodeOrDefault(JSONNode* node) const { return node ? node : GetDefaultNode(); }
    // Finds or makes the child container of the current node for AddToNamedNode.
    JSONNode* FindOrAddContainer(const char* name, JSONNode::eType type);
    template <typename TextAt> bool AppendTexts(const char* arrayName, int count, TextAt&& textAt);

    bool m_Ready = false;
    std::unique_ptr<JSONNode> m_pRoot;
    JSONNode* m_pCurrent = nullptr;
};
