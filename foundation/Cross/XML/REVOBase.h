// REVOBase: typed access to the elements and attributes of one XML document.
//
// An accessor is bound to a document object (REVODatabase, not owned) and to
// one node of it, the default node (not owned): paths are XPath 1.0
// expressions evaluated from the default node, and new elements are appended
// under it. Values are read and written in the system's text forms: "%d",
// "%u", "%.10f" and "true"/"false". Every change counts as one modification of
// the document, which decides whether a save is due.
//
// Paths with an argument: when the argument is not empty and the path holds
// "%s", the first "%s" takes the argument and any further ones an empty text.
// A placeholder written in quotes ("%s" or '%s') is replaced, quotes and all,
// by an XPath literal of the argument (MakeXPathLiteral), so names, ids and
// words from outside can never change the query; an unquoted "%s" takes the
// argument as query text and is for positions and conditions the program
// builds itself.
//
// No operation throws: failures of the XML library or of an expression become
// false, null, 0 or an empty result. Nothing is logged here. One thread at a
// time, with its document object.
#pragma once

#include "SString.h"

#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMNode.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <vector>

class REVODatabase;
class SXPathExpression;
class SXPathResult;

class REVOBase {
public:
    explicit REVOBase(REVODatabase* database = nullptr, xercesc::DOMNode* defaultNode = nullptr,
                      REVODatabase* alternate = nullptr);
    // Copies the binding; the copy holds no query result.
    REVOBase(const REVOBase& other);
    REVOBase& operator=(const REVOBase& other);
    virtual ~REVOBase();

    // Both the document object and the default node are set.
    virtual bool IsValid() const;
    // Called whenever the binding changes; a hook for derived classes.
    virtual void ResetObjectCache();
    // Not used by this class: returns false.
    virtual bool Serialize(bool writing, REVODatabase* database, xercesc::DOMNode* node, REVODatabase* alternate);

    void Initialize(REVODatabase* database, xercesc::DOMNode* defaultNode, REVODatabase* alternate = nullptr);
    void Reset();
    void SetDefaultNode(xercesc::DOMNode* node);
    xercesc::DOMNode* GetDefaultNode() const { return m_pDefaultNode; }
    bool HasDefaultNode() const { return m_pDefaultNode != nullptr; }
    REVODatabase* GetDatabase() const { return m_pDatabase; }
    void SetDatabase(REVODatabase* database) { m_pDatabase = database; }
    REVODatabase* GetAlternateDatabase() const { return m_pAlternateDatabase; }
    void SetAlternateDatabase(REVODatabase* database) { m_pAlternateDatabase = database; }

    // An XPath string literal of the text, for building queries from outside values.
    static SString MakeXPathLiteral(const SString& text);

    // Element text: the first text child of the selected node (empty path:
    // the default node).
    SString GetValueString(const SString& path = SString(), const SString& argument = SString()) const;
    SString GetValueString(xercesc::DOMNode* node) const;
    int32_t GetValueLong(const SString& path = SString(), const SString& argument = SString()) const;
    uint32_t GetValueUnsignedLong(const SString& path = SString(), const SString& argument = SString()) const;
    double GetValueDouble(const SString& path = SString(), const SString& argument = SString()) const;
    bool GetValueBool(const SString& path = SString(), const SString& argument = SString()) const;
    int32_t GetValueLong(xercesc::DOMNode* node) const;
    uint32_t GetValueUnsignedLong(xercesc::DOMNode* node) const;
    double GetValueDouble(xercesc::DOMNode* node) const;

    // Stores the text in the selected node; when nothing is selected, appends
    // an element named by the path under the default node.
    bool SetValueString(const SString& value, const SString& path = SString(), const SString& argument = SString());
    bool SetValueString(const SString& value, xercesc::DOMNode* node);
    bool SetValueLong(int32_t value, const SString& path = SString(), const SString& argument = SString());
    bool SetValueUnsignedLong(uint32_t value, const SString& path = SString(), const SString& argument = SString());
    bool SetValueDouble(double value, const SString& path = SString(), const SString& argument = SString());
    bool SetValueBool(bool value, const SString& path = SString(), const SString& argument = SString());

    // Attributes, stored and read as they are (no line-end translation).
    SString GetAttributeString(const SString& name, const SString& path = SString(),
                               const SString& argument = SString()) const;
    SString GetAttributeString(const SString& name, xercesc::DOMNode* node) const;
    int32_t GetAttributeLong(const SString& name, const SString& path = SString(),
                             const SString& argument = SString()) const;
    // The bits of the parsed unsigned value.
    int32_t GetAttributeUnsignedLong(const SString& name, const SString& path = SString(),
                                     const SString& argument = SString()) const;
    int32_t GetAttributeUnsignedLong(const SString& name, xercesc::DOMNode* node) const;
    double GetAttributeDouble(const SString& name, const SString& path = SString(),
                              const SString& argument = SString()) const;
    bool GetAttributeBool(const SString& name, const SString& path = SString(),
                          const SString& argument = SString()) const;
    // Never creates an element: false when nothing is selected.
    bool SetAttributeString(const SString& name, const SString& value, const SString& path = SString(),
                            const SString& argument = SString());
    bool SetAttributeLong(const SString& name, int32_t value, const SString& path = SString(),
                          const SString& argument = SString());
    bool SetAttributeUnsignedLong(const SString& name, uint32_t value, const SString& path = SString(),
                                  const SString& argument = SString());
    bool SetAttributeDouble(const SString& name, double value, const SString& path = SString(),
                            const SString& argument = SString());
    bool SetAttributeBool(const SString& name, bool value, const SString& path = SString(),
                          const SString& argument = SString());
    bool RemoveAttribute(const SString& name, const SString& path, const SString& argument = SString());
    bool RemoveAttribute(const SString& name, xercesc::DOMNode* node);

    // Lists, in document order; empty texts are skipped.
    int32_t GetValueStrings(const SString& path, std::vector<SString>& values) const;
    int32_t GetValueStrings(const SString& path, std::set<SString>& values) const;
    uint32_t GetAttributeStrings(const SString& name, const SString& path, std::vector<SString>& values) const;
    uint32_t GetAttributeStrings(const SString& name, const SString& path, std::set<SString>& values) const;
    // Replaces every element the path selects by one element per text.
    bool SetValueStrings(const SString& path, const std::vector<SString>& values);
    static SString VectorToString(const std::vector<SString>& values, const SString& separator);

    // Queries. Query keeps its snapshot until the next Query or Delete by path.
    uint32_t Query(const SString& xpath);
    uint32_t GetQueryCount() const { return m_QueryCount; }
    xercesc::DOMNode* GetAt(uint32_t index) const;
    uint32_t GetQueryResults(std::vector<xercesc::DOMNode*>& nodes) const;
    xercesc::DOMNode* FindOneOf(const SString& xpath, xercesc::DOMNode* context = nullptr) const;
    bool Exists(const SString& xpath, xercesc::DOMNode* context = nullptr) const;
    uint32_t GetCountOf(const SString& xpath, xercesc::DOMNode* context = nullptr) const;

    // Tree editing; a null parent or reference stands for the default node.
    xercesc::DOMNode* CreateNode(const SString& name, xercesc::DOMNode* parent = nullptr);
    xercesc::DOMNode* CreateNodeWithValue(const SString& name, const SString& text, xercesc::DOMNode* parent = nullptr);
    xercesc::DOMNode* CreateNodeWithAttribute(const SString& name, const SString& attributeName,
                                              const SString& attributeValue, xercesc::DOMNode* parent = nullptr);
    xercesc::DOMNode* CreateNodeWithValueAtLocation(const SString& name, const SString& text, const SString& path,
                                                    const SString& argument = SString());
    bool CreateAttribute(const SString& name, const SString& value, xercesc::DOMNode* node = nullptr);
    xercesc::DOMNode* InsertNode(const SString& name, xercesc::DOMNode* reference = nullptr);
    bool Delete(xercesc::DOMNode* node = nullptr);
    bool Delete(const SString& path, const SString& argument = SString());
    xercesc::DOMNode* ImportNode(xercesc::DOMNode* node, const SString& path = SString());
    bool Import(const REVOBase& other, const SString& path = SString());
    bool AddProcessingInstruction(const SString& target, const SString& data);
    // Appends "ModDate" holding the current local date and time.
    bool CreateModificationNode(xercesc::DOMNode* parent);

protected:
    // The query text of a path and its argument (see the class comment).
    static SString ResolveQuery(const SString& path, const SString& argument);
    // The node a path and argument stand for; null when none.
    xercesc::DOMNode* FindNode(const SString& path, const SString& argument) const;

private:
    bool IsBound() const;
    const SXPathExpression* CompiledExpression(const SString& xpath, std::unique_ptr<SXPathExpression>& owned,
                                               bool useCache) const;
    std::vector<xercesc::DOMNode*> SelectNodes(const SString& xpath, xercesc::DOMNode* context, bool useCache) const;
    SString GetChildNodeText(xercesc::DOMNode* node) const;
    bool SetChildNodeText(xercesc::DOMNode* node, const SString& text, bool pathForm);
    // Appends a new element under parent (the default node when null), after fill
    // has given it its content; null when the name or the place is refused.
    xercesc::DOMNode* AppendElement(const SString& name, xercesc::DOMNode* parent,
                                    const std::function<void(xercesc::DOMElement&)>& fill);
    // Sets an attribute of node (false when it is no element or the library refuses).
    bool WriteAttribute(xercesc::DOMNode* node, const SString& name, const SString& value);
    SString XMLStringToPlatformString(const SString& text) const;
    SString PlatformStringToXMLString(const SString& text) const;
    static bool IsValidNodeName(const SString& name);
    void CountModification() const;

    REVODatabase* m_pDatabase = nullptr;
    REVODatabase* m_pAlternateDatabase = nullptr;
    xercesc::DOMNode* m_pDefaultNode = nullptr;
    std::unique_ptr<SXPathResult> m_pQueryResult;
    uint32_t m_QueryCount = 0;
};

// Points an accessor at another default node for the lifetime of a block.
class SStDefaultNode {
public:
    SStDefaultNode(REVOBase* accessor, xercesc::DOMNode* node);
    SStDefaultNode(const SStDefaultNode& other) = default;
    SStDefaultNode& operator=(const SStDefaultNode& other) = default;
    virtual ~SStDefaultNode();

private:
    REVOBase* m_pAccessor;
    xercesc::DOMNode* m_pSavedNode = nullptr;
};
