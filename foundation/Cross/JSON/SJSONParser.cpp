#include "SJSONParser.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>

using ordered_json = nlohmann::ordered_json;

// ---------------------------------------------------------------------------------------------------------
// JSONNode

JSONNode::JSONNode() = default;

JSONNode::JSONNode(std::string name) : m_Name(std::move(name)) {}

JSONNode::JSONNode(std::string name, ordered_json value) : m_Name(std::move(name)), m_Value(std::move(value))
{
    if (m_Value.is_string())
        m_Type = eType::kString;
    else if (m_Value.is_number())
        m_Type = eType::kNumber;
    else if (m_Value.is_boolean())
        m_Type = eType::kBool;
    else {
        m_Type = eType::kNull;
        m_Value = nullptr;
    }
}

JSONNode::JSONNode(const JSONNode& other) : m_Name(other.m_Name), m_Type(other.m_Type), m_Value(other.m_Value)
{
    m_Children.reserve(other.m_Children.size());
    for (const auto& child : other.m_Children)
        m_Children.push_back(std::make_unique<JSONNode>(*child));
}

JSONNode::~JSONNode() = default;

std::unique_ptr<JSONNode> JSONNode::MakeArray(std::string name)
{
    auto node = std::make_unique<JSONNode>(std::move(name));
    node->m_Type = eType::kArray;
    return node;
}

JSONNode* JSONNode::ChildAt(size_t index) const
{
    return index < m_Children.size() ? m_Children[index].get() : nullptr;
}

JSONNode* JSONNode::ChildNamed(std::string_view name) const
{
    // The last of repeated keys, as the text output (ToJSON) and most readers of JSON take it.
    for (auto it = m_Children.rbegin(); it != m_Children.rend(); ++it)
        if ((*it)->m_Name == name)
            return it->get();
    return nullptr;
}

JSONNode* JSONNode::AppendChild(std::unique_ptr<JSONNode> child)
{
    if (!IsContainer() || !child)
        return nullptr;
    m_Children.push_back(std::move(child));
    return m_Children.back().get();
}

std::string JSONNode::AsString() const
{
    switch (m_Type) {
    case eType::kString:
        return m_Value.get_ref<const std::string&>();
    case eType::kNumber:
        return m_Value.dump();
    case eType::kBool:
        return m_Value.get<bool>() ? "true" : "false";
    default:
        return {};
    }
}

namespace {

int32_t CutTo32Bits(double value)
{
    // Values outside the 64-bit range have no meaningful low bits.
    if (!std::isfinite(value) || value >= 9.2e18 || value <= -9.2e18)
        return 0;
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(value))));
}

} // namespace

int32_t JSONNode::AsInt() const
{
    switch (m_Type) {
    case eType::kNumber:
        if (m_Value.is_number_integer())
            return static_cast<int32_t>(static_cast<uint32_t>(m_Value.get<uint64_t>()));
        return CutTo32Bits(m_Value.get<double>());
    case eType::kBool:
        return m_Value.get<bool>() ? 1 : 0;
    case eType::kString: {
        // Store replies carry some identifiers as strings; read the leading number, ignoring the rest.
        const auto& text = m_Value.get_ref<const std::string&>();
        const char* first = text.data();
        const char* last = first + text.size();
        while (first != last && (*first == ' ' || *first == '\t'))
            ++first;
        if (first != last && *first == '+')
            ++first;
        double value = 0;
        std::from_chars(first, last, value);
        return CutTo32Bits(value);
    }
    default:
        return 0;
    }
}

ordered_json JSONNode::ToJSON() const
{
    switch (m_Type) {
    case eType::kObject: {
        ordered_json out = ordered_json::object();
        for (const auto& child : m_Children) {
            // A repeated key keeps its first place; the later value wins, as a reader of the text would see.
            out[child->m_Name] = child->ToJSON();
        }
        return out;
    }
    case eType::kArray: {
        ordered_json out = ordered_json::array();
        for (const auto& child : m_Children)
            out.push_back(child->ToJSON());
        return out;
    }
    default:
        return m_Value;
    }
}

// ---------------------------------------------------------------------------------------------------------
// Parsing: an event handler of nlohmann's parser that builds the node tree directly, so that nesting depth is
// checked as the text is read and no intermediate tree is made.

class SJSONTreeBuilder {
public:
    using string_t = ordered_json::string_t;

    std::unique_ptr<JSONNode> TakeRoot() { return std::move(m_Root); }

    bool null() { return AddScalar(nullptr); }
    bool boolean(bool value) { return AddScalar(value); }
    bool number_integer(ordered_json::number_integer_t value) { return AddScalar(value); }
    bool number_unsigned(ordered_json::number_unsigned_t value) { return AddScalar(value); }
    bool number_float(ordered_json::number_float_t value, const string_t&) { return AddScalar(value); }
    bool string(string_t& value) { return AddScalar(std::move(value)); }
    bool binary(ordered_json::binary_t&) { return false; }
    bool start_object(std::size_t) { return StartContainer(JSONNode::eType::kObject); }
    bool end_object() { return EndContainer(); }
    bool start_array(std::size_t) { return StartContainer(JSONNode::eType::kArray); }
    bool end_array() { return EndContainer(); }
    bool key(string_t& value)
    {
        m_Key = std::move(value);
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

private:
    std::string TakeName()
    {
        std::string name;
        if (!m_Stack.empty() && m_Stack.back()->GetType() == JSONNode::eType::kObject)
            name.swap(m_Key);
        return name;
    }

    bool AddScalar(ordered_json value)
    {
        if (m_Stack.empty())
            return false; // the root must be an object or an array
        return m_Stack.back()->AppendChild(std::make_unique<JSONNode>(TakeName(), std::move(value))) != nullptr;
    }

    bool StartContainer(JSONNode::eType type)
    {
        if (static_cast<int>(m_Stack.size()) >= SJSONParser::kMaxDepth)
            return false;
        auto node =
            type == JSONNode::eType::kArray ? JSONNode::MakeArray(TakeName()) : std::make_unique<JSONNode>(TakeName());
        if (m_Stack.empty()) {
            if (m_Root)
                return false;
            m_Root = std::move(node);
            m_Stack.push_back(m_Root.get());
            return true;
        }
        m_Stack.push_back(m_Stack.back()->AppendChild(std::move(node)));
        return true;
    }

    bool EndContainer()
    {
        if (m_Stack.empty())
            return false;
        m_Stack.pop_back();
        return true;
    }

    std::unique_ptr<JSONNode> m_Root;
    std::vector<JSONNode*> m_Stack;
    std::string m_Key;
};

// ---------------------------------------------------------------------------------------------------------
// SJSONParser

namespace {

std::unique_ptr<JSONNode> MakeErrorObject()
{
    auto root = std::make_unique<JSONNode>();
    auto inner = std::make_unique<JSONNode>("Error");
    inner->AppendChild(std::make_unique<JSONNode>("Error", ordered_json("Failure parsing")));
    root->AppendChild(std::move(inner));
    return root;
}

} // namespace

SJSONParser::SJSONParser() : m_Ready(true), m_pRoot(std::make_unique<JSONNode>())
{
    m_pCurrent = m_pRoot.get();
}

SJSONParser::SJSONParser(const char* text)
{
    m_pRoot.reset(ParseJSON(text));
    m_Ready = m_pRoot != nullptr;
    if (!m_pRoot)
        m_pRoot = MakeErrorObject();
    m_pCurrent = m_pRoot.get();
}

SJSONParser::SJSONParser(const JSONNode* node)
{
    try {
        m_pRoot = node ? std::make_unique<JSONNode>(*node) : std::make_unique<JSONNode>();
        m_Ready = node != nullptr;
    } catch (const std::exception&) {
        m_pRoot = std::make_unique<JSONNode>();
        m_Ready = false;
    }
    m_pCurrent = m_pRoot.get();
}

SJSONParser::~SJSONParser()
{
    m_Ready = false;
    m_pCurrent = nullptr;
}

JSONNode* SJSONParser::ParseJSON(const char* text)
{
    if (!text)
        return nullptr;
    const size_t size = ::strnlen(text, kMaxTextSize + 1);
    if (size > kMaxTextSize)
        return nullptr;
    try {
        SJSONTreeBuilder builder;
        const bool ok = ordered_json::sax_parse(text, text + size, &builder, nlohmann::json::input_format_t::json,
                                                /*strict*/ true, /*ignore_comments*/ true);
        auto root = builder.TakeRoot();
        return ok && root ? root.release() : nullptr;
    } catch (const std::exception&) {
        return nullptr;
    }
}

JSONNode* SJSONParser::NewNode()
{
    return std::make_unique<JSONNode>().release();
}

JSONNode* SJSONParser::NewNode(const char* name)
{
    return std::make_unique<JSONNode>(name ? name : "").release();
}

void SJSONParser::DeleteNode(JSONNode* node)
{
    std::unique_ptr<JSONNode> owned(node);
}

bool SJSONParser::SetCurrentNode(JSONNode* node)
{
    if (!node)
        return false;
    m_pCurrent = node;
    return true;
}

int SJSONParser::GetNumChildren() const
{
    if (!m_Ready)
        return 0;
    const JSONNode* node = GetDefaultNode();
    return node ? static_cast<int>(node->Size()) : 0;
}

JSONNode* SJSONParser::GetChildAt(int index, JSONNode* node) const
{
    node = NodeOrDefault(node);
    if (!m_Ready || !node || index < 0)
        return nullptr;
    return node->ChildAt(static_cast<size_t>(index));
}

std::string SJSONParser::GetChildAtAsString(int index, JSONNode* node) const
{
    const JSONNode* child = GetChildAt(index, node);
    return child ? child->AsString() : std::string();
}

int32_t SJSONParser::GetChildAtAsLong(int index, JSONNode* node) const
{
    const JSONNode* child = GetChildAt(index, node);
    return child ? child->AsInt() : 0;
}

JSONNode* SJSONParser::GetChildNamed(const char* name, JSONNode* node) const
{
    node = NodeOrDefault(node);
    if (!m_Ready || !node || !name)
        return nullptr;
    return node->ChildNamed(name);
}

std::string SJSONParser::GetChildNamedAsString(const char* name, JSONNode* node) const
{
    const JSONNode* child = GetChildNamed(name, node);
    return child ? child->AsString() : std::string();
}

int32_t SJSONParser::GetChildNamedAsLong(const char* name, JSONNode* node) const
{
    const JSONNode* child = GetChildNamed(name, node);
    return child ? child->AsInt() : 0;
}

std::string SJSONParser::GetNodeName(JSONNode* node) const
{
    node = NodeOrDefault(node);
    return node ? node->GetName() : std::string();
}

std::string SJSONParser::GetNodeValue(JSONNode* node) const
{
    node = NodeOrDefault(node);
    return node ? node->AsString() : std::string();
}

int32_t SJSONParser::GetNodeValueAsLong(JSONNode* node) const
{
    node = NodeOrDefault(node);
    return node ? node->AsInt() : 0;
}

std::vector<std::string> SJSONParser::GetChildNames(JSONNode* node) const
{
    std::vector<std::string> names;
    node = NodeOrDefault(node);
    if (!IsValid(node))
        return names;
    names.reserve(node->Size());
    for (size_t i = 0; i < node->Size(); ++i)
        names.push_back(node->ChildAt(i)->GetName());
    return names;
}

std::vector<std::string> SJSONParser::GetNameList() const
{
    const JSONNode* node = GetDefaultNode();
    if (!IsValid(node))
        return {};
    return GetChildNames(node->ChildAt(0));
}

std::vector<std::string> SJSONParser::GetArray(const char* name) const
{
    std::vector<std::string> values;
    const JSONNode* node = GetDefaultNode();
    if (!IsValid(node))
        return values;
    const JSONNode* array = (!name || !*name) ? node->ChildAt(0) : node->ChildNamed(name);
    if (!array)
        return values;
    values.reserve(array->Size());
    for (size_t i = 0; i < array->Size(); ++i)
        values.push_back(array->ChildAt(i)->AsString());
    return values;
}

std::string SJSONParser::GetAsText(bool compact, JSONNode* node) const
{
    node = NodeOrDefault(node);
    if (!IsValid(node))
        return {};
    try {
        // Strings that are not valid UTF-8 (only possible through AddToNamedNode) are written with U+FFFD.
        return node->ToJSON().dump(compact ? -1 : 4, ' ', false, ordered_json::error_handler_t::replace);
    } catch (const std::exception&) {
        return {};
    }
}

void SJSONParser::PrintChildren(JSONNode* node) const
{
    node = NodeOrDefault(node);
    if (!IsValid(node))
        return;
    std::printf("Node has %d children\n", static_cast<int>(node->Size()));
    for (size_t i = 0; i < node->Size(); ++i) {
        const JSONNode* child = node->ChildAt(i);
        std::printf("- Child %d is '%s' value '%s'\n", static_cast<int>(i), child->GetName().c_str(),
                    child->AsString().c_str());
    }
}

JSONNode* SJSONParser::FindOrAddContainer(const char* name, JSONNode::eType type)
{
    JSONNode* node = GetDefaultNode();
    if (!node || !node->IsContainer())
        return nullptr;
    const std::string childName = name ? name : "";
    if (JSONNode* found = node->ChildNamed(childName))
        return found->GetType() == type ? found : nullptr;
    auto fresh =
        type == JSONNode::eType::kArray ? JSONNode::MakeArray(childName) : std::make_unique<JSONNode>(childName);
    return node->AppendChild(std::move(fresh));
}

bool SJSONParser::AddToNamedNode(const char* objectName, const char* key, const char* value)
{
    try {
        JSONNode* object = FindOrAddContainer(objectName, JSONNode::eType::kObject);
        if (!object)
            return false;
        object->AppendChild(std::make_unique<JSONNode>(key ? key : "", ordered_json(value ? value : "")));
    } catch (const std::exception&) {
        return false;
    }
    m_Ready = true;
    return true;
}

template <typename TextAt> bool SJSONParser::AppendTexts(const char* arrayName, int count, TextAt&& textAt)
{
    try {
        JSONNode* array = FindOrAddContainer(arrayName, JSONNode::eType::kArray);
        if (!array)
            return false;
        for (int i = 0; i < count; ++i) {
            if (const char* text = textAt(i))
                array->AppendChild(std::make_unique<JSONNode>(std::string(), ordered_json(text)));
        }
    } catch (const std::exception&) {
        return false;
    }
    m_Ready = true;
    return true;
}

bool SJSONParser::AddToNamedNode(const char* arrayName, const char* const* texts, int count)
{
    if (!texts && count > 0)
        return false;
    return AppendTexts(arrayName, count, [texts](int i) { return texts[i]; });
}

bool SJSONParser::AddToNamedNode(const char* arrayName, SJSONTextCallback callback, void* context, int count)
{
    if (!callback && count > 0)
        return false;
    return AppendTexts(arrayName, count, [callback, context](int i) { return callback(context, i); });
}
