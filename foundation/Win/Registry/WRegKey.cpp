#include "WRegKey.h"

#include "SSafeFileWriter.h"
#include "SString.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

// An open key. A key that only leads to the settings areas (a root, "SOFTWARE",
// the machine-wide product path above its folder) is virtual: it exists and can be
// opened, but holds no values and cannot be deleted.
struct WRegKeyNode {
    int32_t root = 0; // 0 current user, 1 local machine
    std::vector<std::u16string> path;
    fs::path folder;
    bool isVirtual = true;
    uint32_t access = WReg::kKeyAllAccess;
};

namespace {

const char* const kValuesFile = "values.txt";

struct RegValue {
    std::u16string name;
    uint32_t type = WReg::kTypeNone;
    std::vector<uint8_t> data;
};

struct ValueFile {
    std::vector<RegValue> values;
    std::vector<std::string> foreignLines; // lines this version cannot read, kept as they are
};

char16_t FoldAscii(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

bool EqualIgnoreAsciiCase(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (FoldAscii(a[i]) != FoldAscii(b[i]))
            return false;
    }
    return true;
}

// UTF-8 of a text, or false when the text does not survive the round trip (unpaired
// surrogates).
bool ToUtf8Exact(std::u16string_view text, std::string& out)
{
    const SString s(text);
    out = s.ToUTF8();
    return SString::FromUTF8(out).Str() == text;
}

std::u16string OwnedText(const char16_t* text)
{
    return text ? std::u16string(text) : std::u16string();
}

fs::path EnvFolder(const char* name)
{
    const char* value = std::getenv(name);
    if (value == nullptr || *value == 0)
        return {};
    fs::path p(value);
    return p.is_absolute() ? p : fs::path();
}

fs::path ConfigHome()
{
    fs::path p = EnvFolder("XDG_CONFIG_HOME");
    if (!p.empty())
        return p;
    const char* home = std::getenv("HOME");
    return fs::path(home && *home ? home : "/") / ".config";
}

fs::path MachineFolder()
{
    fs::path p = EnvFolder("TENORFIELD_MACHINE_CONFIG");
    if (!p.empty())
        return p;
    return ConfigHome() / "Orvalon Software" / "Tenorfield6.1" / "machine";
}

const std::u16string kProductPath[] = {u"SOFTWARE", u"Orvalon Software", u"Tenorfield6.1"};

bool IsInside(const fs::path& inner, const fs::path& outer)
{
    const fs::path rel = inner.lexically_normal().lexically_relative(outer.lexically_normal());
    return !rel.empty() && *rel.begin() != "..";
}

// Splits a sub-key path at backslashes; one trailing backslash is allowed.
bool SplitSubKey(const std::u16string& sub, std::vector<std::u16string>& parts)
{
    if (sub.empty())
        return true;
    size_t start = 0;
    while (start <= sub.size()) {
        const size_t end = sub.find(u'\\', start);
        const std::u16string part = sub.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
        if (end == std::u16string::npos) {
            if (!part.empty())
                parts.push_back(part);
            break;
        }
        if (part.empty())
            return false;
        parts.push_back(part);
        start = end + 1;
        if (start == sub.size())
            break; // trailing backslash
    }
    return true;
}

bool ValidComponent(const std::u16string& part)
{
    if (part.empty() || part == u"." || part == u".." || part.find(u'/') != std::u16string::npos ||
        part.find(u'\0') != std::u16string::npos || EqualIgnoreAsciiCase(part, u"values.txt"))
        return false;
    std::string utf8;
    return ToUtf8Exact(part, utf8);
}

// Finds an existing sub-folder by name: exactly first, then ignoring ASCII case.
std::string ExistingName(const fs::path& folder, const std::string& name)
{
    std::error_code ec;
    if (fs::is_directory(folder / name, ec))
        return name;
    const std::u16string wanted = SString::FromUTF8(name).Str();
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_directory(ec) &&
            EqualIgnoreAsciiCase(SString::FromUTF8(it->path().filename().string()).Str(), wanted))
            return it->path().filename().string();
    }
    return name;
}

// Maps a key path below a root to its folder. Returns 0, or 2 for a key outside the
// settings areas.
int32_t MapKey(int32_t root, const std::vector<std::u16string>& path, fs::path& folder, bool& isVirtual)
{
    const size_t prefix = root == 0 ? 2 : 3;
    for (size_t i = 0; i < std::min(prefix, path.size()); ++i) {
        if (!EqualIgnoreAsciiCase(path[i], kProductPath[i]))
            return WReg::kNotFound;
    }
    if (path.size() < prefix) {
        isVirtual = true;
        folder.clear();
        return WReg::kSuccess;
    }
    fs::path p = root == 0 ? ConfigHome() / "Orvalon Software" : MachineFolder();
    for (size_t i = prefix; i < path.size(); ++i) {
        std::string utf8;
        ToUtf8Exact(path[i], utf8);
        p /= ExistingName(p, utf8);
    }
    // The machine-wide folder may lie inside the per-user tree; it is not a per-user key.
    if (root == 0 && (IsInside(p, MachineFolder()) || p.lexically_normal() == MachineFolder().lexically_normal()))
        return WReg::kNotFound;
    isVirtual = false;
    folder = p;
    return WReg::kSuccess;
}

int32_t Resolve(const WRegHandle& parent, const char16_t* subKey, WRegKeyNode& out)
{
    if (!parent)
        return WReg::kInvalidHandle;
    std::vector<std::u16string> parts;
    if (!SplitSubKey(OwnedText(subKey), parts))
        return WReg::kInvalidParameter;
    for (const auto& part : parts) {
        if (!ValidComponent(part))
            return WReg::kInvalidParameter;
    }
    out.root = parent->root;
    out.path = parent->path;
    out.path.insert(out.path.end(), parts.begin(), parts.end());
    return MapKey(out.root, out.path, out.folder, out.isVirtual);
}

bool WantsWrite(uint32_t access)
{
    return (access &
            (WReg::kKeySetValue | WReg::kKeyCreateSubKey | WReg::kDelete | WReg::kWriteDac | WReg::kWriteOwner)) != 0;
}

int32_t CheckAccess(const WRegKeyNode& node)
{
    if (node.isVirtual)
        return WReg::kSuccess;
    std::error_code ec;
    if (!fs::is_directory(node.folder, ec))
        return WReg::kNotFound;
    const std::string f = node.folder.string();
    if ((node.access & WReg::kKeyRead & 0xFFFF) && ::access(f.c_str(), R_OK | X_OK) != 0)
        return WReg::kAccessDenied;
    if (WantsWrite(node.access) && ::access(f.c_str(), W_OK | X_OK) != 0)
        return WReg::kAccessDenied;
    return WReg::kSuccess;
}

mode_t FolderMode(int32_t root)
{
    return root == 0 ? 0700 : 0755;
}
mode_t FileMode(int32_t root)
{
    return root == 0 ? 0600 : 0644;
}

// Creates the folder and its missing parents; new folders get exactly the mode.
bool MakeFolders(const fs::path& folder, mode_t mode, bool& created)
{
    created = false;
    std::error_code ec;
    if (fs::is_directory(folder, ec))
        return true;
    if (folder.has_parent_path() && folder.parent_path() != folder) {
        bool parentCreated = false;
        if (!MakeFolders(folder.parent_path(), mode, parentCreated))
            return false;
    }
    if (::mkdir(folder.c_str(), mode) != 0)
        return errno == EEXIST && fs::is_directory(folder, ec);
    ::chmod(folder.c_str(), mode);
    created = true;
    return true;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

const char kHex[] = "0123456789abcdef";

std::string Escape(const std::string& bytes, bool isName)
{
    std::string out;
    for (unsigned char c : bytes) {
        if (c < 0x20 || c == 0x7F || c == '%' || (isName && (c == '=' || c == '#'))) {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

bool Unescape(std::string_view text, std::string& out)
{
    out.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size())
            return false;
        const int hi = HexDigit(text[i + 1]), lo = HexDigit(text[i + 2]);
        if (hi < 0 || lo < 0)
            return false;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return true;
}

bool ParseHexBytes(std::string_view text, std::vector<uint8_t>& out)
{
    if (text.size() % 2 != 0)
        return false;
    out.clear();
    for (size_t i = 0; i < text.size(); i += 2) {
        const int hi = HexDigit(text[i]), lo = HexDigit(text[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        out.push_back(static_cast<uint8_t>(hi * 16 + lo));
    }
    return true;
}

std::string HexBytes(const std::vector<uint8_t>& data)
{
    std::string out;
    for (uint8_t b : data) {
        out += kHex[b >> 4];
        out += kHex[b & 15];
    }
    return out;
}

std::vector<uint8_t> Utf16Bytes(std::u16string_view text, bool withZero)
{
    std::vector<uint8_t> out;
    for (char16_t c : text) {
        out.push_back(static_cast<uint8_t>(c & 0xFF));
        out.push_back(static_cast<uint8_t>(c >> 8));
    }
    if (withZero) {
        out.push_back(0);
        out.push_back(0);
    }
    return out;
}

std::u16string Utf16Text(const std::vector<uint8_t>& data)
{
    std::u16string out;
    for (size_t i = 0; i + 1 < data.size(); i += 2)
        out += static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    return out;
}

// A number of n bytes, little-endian, as 2n hex digits with the most significant first.
std::string HexNumber(const std::vector<uint8_t>& data)
{
    std::string out;
    for (size_t i = data.size(); i-- > 0;) {
        out += kHex[data[i] >> 4];
        out += kHex[data[i] & 15];
    }
    return out;
}

bool ParseHexNumber(std::string_view text, size_t bytes, std::vector<uint8_t>& out)
{
    std::vector<uint8_t> be;
    if (text.size() != bytes * 2 || !ParseHexBytes(text, be))
        return false;
    out.assign(be.rbegin(), be.rend());
    return true;
}

bool ParseLine(const std::string& line, RegValue& value)
{
    const size_t eq = line.find('=');
    if (eq == std::string::npos)
        return false;
    std::string name;
    if (!Unescape(std::string_view(line).substr(0, eq), name))
        return false;
    const SString wideName = SString::FromUTF8(name);
    // Names are handed around as zero-terminated texts: one with a zero inside could
    // never be asked for.
    if ((!name.empty() && wideName.IsEmpty()) || name.find('\0') != std::string::npos)
        return false;
    value.name = wideName.Str();
    const std::string_view rest = std::string_view(line).substr(eq + 1);
    const size_t colon = rest.find(':');
    if (colon == std::string_view::npos)
        return false;
    const std::string_view tag = rest.substr(0, colon), data = rest.substr(colon + 1);
    if (tag == "dword") {
        value.type = WReg::kTypeDword;
        return ParseHexNumber(data, 4, value.data);
    }
    if (tag == "qword") {
        value.type = WReg::kTypeQword;
        return ParseHexNumber(data, 8, value.data);
    }
    if (tag == "sz" || tag == "expand_sz") {
        value.type = tag == "sz" ? WReg::kTypeSz : WReg::kTypeExpandSz;
        std::string utf8;
        if (!Unescape(data, utf8))
            return false;
        const SString text = SString::FromUTF8(utf8);
        if (!utf8.empty() && text.IsEmpty())
            return false;
        value.data = Utf16Bytes(text.View(), true);
        return true;
    }
    if (tag == "hex") {
        value.type = WReg::kTypeBinary;
        return ParseHexBytes(data, value.data);
    }
    if (tag.size() > 5 && tag.substr(0, 4) == "hex(" && tag.back() == ')') {
        uint32_t type = 0;
        for (char c : tag.substr(4, tag.size() - 5)) {
            if (c < '0' || c > '9' || type > 100000000)
                return false;
            type = type * 10 + static_cast<uint32_t>(c - '0');
        }
        value.type = type;
        return ParseHexBytes(data, value.data);
    }
    return false;
}

std::string FormatLine(const RegValue& value)
{
    std::string name;
    ToUtf8Exact(value.name, name);
    std::string line = Escape(name, true) + "=";
    const auto& d = value.data;
    if (value.type == WReg::kTypeDword && d.size() == 4)
        return line + "dword:" + HexNumber(d);
    if (value.type == WReg::kTypeQword && d.size() == 8)
        return line + "qword:" + HexNumber(d);
    if (value.type == WReg::kTypeBinary)
        return line + "hex:" + HexBytes(d);
    if ((value.type == WReg::kTypeSz || value.type == WReg::kTypeExpandSz) && d.size() >= 2 && d.size() % 2 == 0 &&
        d[d.size() - 1] == 0 && d[d.size() - 2] == 0) {
        std::u16string text = Utf16Text(d);
        text.pop_back();
        std::string utf8;
        if (ToUtf8Exact(text, utf8))
            return line + (value.type == WReg::kTypeSz ? "sz:" : "expand_sz:") + Escape(utf8, false);
    }
    return line + "hex(" + std::to_string(value.type) + "):" + HexBytes(d);
}

ValueFile ReadValues(const fs::path& folder)
{
    ValueFile file;
    std::ifstream in(folder / kValuesFile, std::ios::binary);
    std::string raw;
    while (std::getline(in, raw)) {
        std::string line = raw;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        RegValue value;
        if (ParseLine(line, value)) {
            // A later line of the same name wins, as a later write would.
            auto it = std::find_if(file.values.begin(), file.values.end(),
                                   [&](const RegValue& v) { return EqualIgnoreAsciiCase(v.name, value.name); });
            if (it != file.values.end())
                *it = std::move(value);
            else
                file.values.push_back(std::move(value));
        } else {
            // Kept as read, carriage return included: without it, a line that
            // ended in two of them would read back as a value once rewritten.
            file.foreignLines.push_back(raw);
        }
    }
    return file;
}

std::string Serialize(const ValueFile& file)
{
    std::string out = "# Tenorfield settings key: one value a line, <name>=<type>:<data>\n";
    for (const auto& v : file.values)
        out += FormatLine(v) + "\n";
    for (const auto& line : file.foreignLines)
        out += line + "\n";
    return out;
}

class FolderLock {
public:
    explicit FolderLock(const fs::path& folder) : m_Fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        if (m_Fd >= 0) {
            while (::flock(m_Fd, LOCK_EX) != 0 && errno == EINTR) {
            }
        }
    }
    ~FolderLock()
    {
        if (m_Fd >= 0)
            ::close(m_Fd); // releases the lock
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    int Fd() const { return m_Fd; }

private:
    int m_Fd;
};

// Reads, changes and atomically rewrites the values of a key under its lock.
int32_t ModifyValues(const WRegKeyNode& key, const std::function<int32_t(ValueFile&)>& change)
{
    if (key.isVirtual || (key.access & WReg::kKeySetValue) == 0)
        return WReg::kAccessDenied;
    FolderLock lock(key.folder);
    if (lock.Fd() < 0)
        return errno == EACCES ? WReg::kAccessDenied : WReg::kNotFound;
    ValueFile file = ReadValues(key.folder);
    const int32_t result = change(file);
    if (result != WReg::kSuccess)
        return result;

    SSafeFileWriter::Options options;
    options.mode = static_cast<int>(FileMode(key.root));
    options.followLink = false;
    const std::string bytes = Serialize(file);
    const int error =
        SSafeFileWriter::WriteWhole((key.folder / kValuesFile).string(), bytes.data(), bytes.size(), options);
    if (error != 0)
        return error == EACCES ? WReg::kAccessDenied : WReg::kWriteFault;
    return WReg::kSuccess;
}

int32_t FindValue(const WRegHandle& key, const char16_t* name, RegValue& out)
{
    if (!key)
        return WReg::kInvalidHandle;
    if ((key->access & WReg::kKeyQueryValue) == 0)
        return WReg::kAccessDenied;
    if (key->isVirtual)
        return WReg::kNotFound;
    const std::u16string wanted = OwnedText(name);
    ValueFile file = ReadValues(key->folder);
    for (auto& v : file.values) {
        if (EqualIgnoreAsciiCase(v.name, wanted)) {
            out = std::move(v);
            return WReg::kSuccess;
        }
    }
    return WReg::kNotFound;
}

// Copies a value's data out: a null buffer asks for the size, a short one gives 234
// with the size needed.
int32_t CopyOut(const RegValue& value, void* data, uint32_t* bytes)
{
    if (bytes == nullptr)
        return data ? WReg::kInvalidParameter : WReg::kSuccess;
    const uint32_t size = static_cast<uint32_t>(value.data.size());
    if (data != nullptr && *bytes < size) {
        *bytes = size;
        return WReg::kMoreData;
    }
    if (data != nullptr && size > 0)
        std::memcpy(data, value.data.data(), size);
    *bytes = size;
    return WReg::kSuccess;
}

WRegHandle MakeRoot(int32_t root)
{
    auto node = std::make_shared<WRegKeyNode>();
    node->root = root;
    return node;
}

} // namespace

namespace WReg {
WRegHandle CurrentUser()
{
    static const WRegHandle root = MakeRoot(0);
    return root;
}
WRegHandle LocalMachine()
{
    static const WRegHandle root = MakeRoot(1);
    return root;
}
WRegHandle RootForDomain(int32_t domain)
{
    return domain == 0 ? CurrentUser() : LocalMachine();
}
} // namespace WReg

WRegKey& WRegKey::operator=(WRegKey& other)
{
    if (this != &other) {
        Close();
        m_hKey = other.Detach();
    }
    return *this;
}

WRegKey& WRegKey::operator=(WRegKey&& other) noexcept
{
    if (this != &other) {
        Close();
        m_hKey = std::move(other.m_hKey);
    }
    return *this;
}

int32_t WRegKey::Close()
{
    m_hKey.reset();
    return WReg::kSuccess;
}

WRegHandle WRegKey::Detach()
{
    WRegHandle key = std::move(m_hKey);
    m_hKey.reset();
    return key;
}

int32_t WRegKey::Open(const WRegHandle& parent, const char16_t* subKey, uint32_t access)
{
    auto node = std::make_shared<WRegKeyNode>();
    int32_t result = Resolve(parent, subKey, *node);
    if (result != WReg::kSuccess)
        return result;
    node->access = access;
    result = CheckAccess(*node);
    if (result == WReg::kSuccess)
        m_hKey = std::move(node);
    return result;
}

int32_t WRegKey::Create(const WRegHandle& parent, const char16_t* subKey, uint32_t access, uint32_t* disposition)
{
    if (disposition)
        *disposition = 0;
    auto node = std::make_shared<WRegKeyNode>();
    int32_t result = Resolve(parent, subKey, *node);
    if (result == WReg::kNotFound)
        return WReg::kAccessDenied; // outside the settings areas nothing can be created
    if (result != WReg::kSuccess)
        return result;
    node->access = access;
    bool created = false;
    if (!node->isVirtual && !MakeFolders(node->folder, FolderMode(node->root), created))
        return errno == EACCES || errno == EROFS || errno == EPERM ? WReg::kAccessDenied : WReg::kWriteFault;
    result = CheckAccess(*node);
    if (result != WReg::kSuccess)
        return result;
    if (disposition)
        *disposition = created ? WReg::kCreatedNewKey : WReg::kOpenedExistingKey;
    m_hKey = std::move(node);
    return WReg::kSuccess;
}

int32_t WRegKey::Flush()
{
    return m_hKey ? WReg::kSuccess : WReg::kInvalidHandle;
}

int32_t WRegKey::DeleteSubKey(const char16_t* subKey)
{
    WRegKeyNode child;
    int32_t result = Resolve(m_hKey, subKey, child);
    if (result != WReg::kSuccess)
        return result;
    if (child.isVirtual || OwnedText(subKey).empty())
        return WReg::kAccessDenied;
    std::error_code ec;
    if (!fs::is_directory(child.folder, ec))
        return WReg::kNotFound;
    for (fs::directory_iterator it(child.folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_directory(ec))
            return WReg::kAccessDenied;
    }
    for (fs::directory_iterator it(child.folder, ec), end; !ec && it != end; it.increment(ec))
        fs::remove(it->path(), ec);
    return fs::remove(child.folder, ec) ? WReg::kSuccess : WReg::kAccessDenied;
}

int32_t WRegKey::RecurseDeleteKey(const char16_t* subKey)
{
    WRegKey child;
    int32_t result = child.Open(m_hKey, subKey, WReg::kKeyRead | WReg::kKeyWrite);
    if (result != WReg::kSuccess)
        return result;
    if (child.m_hKey->isVirtual || OwnedText(subKey).empty())
        return WReg::kAccessDenied;
    // Depth first through the sub-keys, then the key itself.
    for (uint32_t guard = 0; guard < 100000; ++guard) {
        char16_t name[257];
        uint32_t chars = 257;
        if (child.EnumKey(0, name, &chars) != WReg::kSuccess)
            break;
        result = child.RecurseDeleteKey(name);
        if (result != WReg::kSuccess)
            return result;
    }
    child.Close();
    return DeleteSubKey(subKey);
}

int32_t WRegKey::DeleteValue(const char16_t* name)
{
    if (!m_hKey)
        return WReg::kInvalidHandle;
    const std::u16string wanted = OwnedText(name);
    return ModifyValues(*m_hKey, [&](ValueFile& file) {
        auto it = std::find_if(file.values.begin(), file.values.end(),
                               [&](const RegValue& v) { return EqualIgnoreAsciiCase(v.name, wanted); });
        if (it == file.values.end())
            return WReg::kNotFound;
        file.values.erase(it);
        return WReg::kSuccess;
    });
}

int32_t WRegKey::EnumKey(uint32_t index, char16_t* name, uint32_t* chars) const
{
    if (!m_hKey)
        return WReg::kInvalidHandle;
    if ((m_hKey->access & WReg::kKeyEnumerateSubKeys) == 0)
        return WReg::kAccessDenied;
    std::vector<std::u16string> names;
    if (m_hKey->isVirtual) {
        // The virtual keys lead to the one settings area below them.
        names.push_back(kProductPath[m_hKey->path.size()]);
    } else {
        std::error_code ec;
        for (fs::directory_iterator it(m_hKey->folder, ec), end; !ec && it != end; it.increment(ec)) {
            // The machine-wide folder may lie inside the per-user tree; it is no per-user key.
            if (m_hKey->root == 0 && it->path().lexically_normal() == MachineFolder().lexically_normal())
                continue;
            if (it->is_directory(ec))
                names.push_back(SString::FromUTF8(it->path().filename().string()).Str());
        }
    }
    std::sort(names.begin(), names.end());
    if (index >= names.size())
        return WReg::kNoMoreItems;
    const std::u16string& found = names[index];
    if (chars == nullptr || name == nullptr || *chars <= found.size())
        return WReg::kMoreData;
    std::copy(found.begin(), found.end(), name);
    name[found.size()] = 0;
    *chars = static_cast<uint32_t>(found.size());
    return WReg::kSuccess;
}

int32_t WRegKey::EnumValue(uint32_t index, std::u16string& name, uint32_t* type) const
{
    if (!m_hKey)
        return WReg::kInvalidHandle;
    if (m_hKey->isVirtual)
        return WReg::kNoMoreItems;
    const ValueFile file = ReadValues(m_hKey->folder);
    if (index >= file.values.size())
        return WReg::kNoMoreItems;
    name = file.values[index].name;
    if (type)
        *type = file.values[index].type;
    return WReg::kSuccess;
}

int32_t WRegKey::QueryValue(const char16_t* name, uint32_t* type, void* data, uint32_t* bytes) const
{
    RegValue value;
    const int32_t result = FindValue(m_hKey, name, value);
    if (result != WReg::kSuccess)
        return result;
    if (type)
        *type = value.type;
    return CopyOut(value, data, bytes);
}

// Each typed query reads the file once, so that a value replaced meanwhile by another
// process is seen whole, old or new.
int32_t WRegKey::QueryDWORDValue(const char16_t* name, uint32_t& value) const
{
    RegValue found;
    const int32_t result = FindValue(m_hKey, name, found);
    if (result != WReg::kSuccess)
        return result;
    const auto& d = found.data;
    if (found.type != WReg::kTypeDword || d.size() != 4)
        return WReg::kInvalidData;
    value = static_cast<uint32_t>(d[0] | (d[1] << 8) | (d[2] << 16) | (uint32_t(d[3]) << 24));
    return WReg::kSuccess;
}

int32_t WRegKey::QueryQWORDValue(const char16_t* name, uint64_t& value) const
{
    RegValue found;
    const int32_t result = FindValue(m_hKey, name, found);
    if (result != WReg::kSuccess)
        return result;
    if (found.type != WReg::kTypeQword || found.data.size() != 8)
        return WReg::kInvalidData;
    value = 0;
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | found.data[static_cast<size_t>(i)];
    return WReg::kSuccess;
}

int32_t WRegKey::QueryBinaryValue(const char16_t* name, void* data, uint32_t* bytes) const
{
    RegValue found;
    const int32_t result = FindValue(m_hKey, name, found);
    if (result != WReg::kSuccess)
        return result;
    if (found.type != WReg::kTypeBinary)
        return WReg::kInvalidData;
    return CopyOut(found, data, bytes);
}

namespace {
// The units of a text value (with its zeros); 13 when the stored data is not such a text.
int32_t ReadTextUnits(const WRegHandle& key, const char16_t* name, bool multi, std::u16string& units)
{
    RegValue found;
    const int32_t result = FindValue(key, name, found);
    if (result != WReg::kSuccess)
        return result;
    const bool typeOk =
        multi ? found.type == WReg::kTypeMultiSz : (found.type == WReg::kTypeSz || found.type == WReg::kTypeExpandSz);
    if (!typeOk || found.data.size() % 2 != 0)
        return WReg::kInvalidData;
    units = Utf16Text(found.data);
    const size_t zeros = multi ? 2 : 1;
    if (units.size() < zeros)
        return WReg::kInvalidData;
    for (size_t i = units.size() - zeros; i < units.size(); ++i) {
        if (units[i] != 0)
            return WReg::kInvalidData;
    }
    return WReg::kSuccess;
}

// Copies a text's units out: a null buffer asks for the size; a short one gives
// 234 with charsWhenShort in *chars.
int32_t CopyTextOut(const std::u16string& units, char16_t* text, uint32_t* chars, uint32_t charsWhenShort)
{
    if (text != nullptr && *chars < units.size()) {
        *chars = charsWhenShort;
        return WReg::kMoreData;
    }
    if (text != nullptr)
        std::copy(units.begin(), units.end(), text);
    *chars = static_cast<uint32_t>(units.size());
    return WReg::kSuccess;
}
} // namespace

int32_t WRegKey::QueryStringValue(const char16_t* name, char16_t* text, uint32_t* chars) const
{
    if (chars == nullptr)
        return WReg::kInvalidParameter;
    std::u16string units;
    const int32_t result = ReadTextUnits(m_hKey, name, false, units);
    if (result != WReg::kSuccess)
        return result;
    return CopyTextOut(units, text, chars, 0);
}

int32_t WRegKey::QueryMultiStringValue(const char16_t* name, char16_t* text, uint32_t* chars) const
{
    if (chars == nullptr)
        return WReg::kInvalidParameter;
    if (text != nullptr && *chars < 2)
        return WReg::kInsufficientBuffer;
    std::u16string units;
    const int32_t result = ReadTextUnits(m_hKey, name, true, units);
    if (result != WReg::kSuccess)
        return result;
    return CopyTextOut(units, text, chars, static_cast<uint32_t>(units.size()));
}

int32_t WRegKey::SetValue(const char16_t* name, uint32_t type, const void* data, uint32_t bytes)
{
    WRegValueWrite value;
    value.name = OwnedText(name);
    value.type = type;
    if (bytes > 0 && data != nullptr) {
        const auto* p = static_cast<const uint8_t*>(data);
        value.data.assign(p, p + bytes);
    }
    return SetValues({value});
}

int32_t WRegKey::SetValues(const std::vector<WRegValueWrite>& values)
{
    if (!m_hKey)
        return WReg::kInvalidHandle;
    std::string utf8;
    for (const auto& value : values)
        if (!ToUtf8Exact(value.name, utf8))
            return WReg::kInvalidParameter;
    return ModifyValues(*m_hKey, [&](ValueFile& file) {
        for (const auto& write : values) {
            RegValue value{write.name, write.type, write.data};
            auto it = std::find_if(file.values.begin(), file.values.end(),
                                   [&](const RegValue& v) { return EqualIgnoreAsciiCase(v.name, value.name); });
            if (it != file.values.end()) {
                value.name = it->name; // the registry keeps the name as first written
                *it = std::move(value);
            } else {
                file.values.push_back(std::move(value));
            }
        }
        return WReg::kSuccess;
    });
}

WRegValueWrite WRegValueWrite::Dword(std::u16string name, uint32_t value)
{
    return {std::move(name),
            WReg::kTypeDword,
            {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16),
             static_cast<uint8_t>(value >> 24)}};
}

int32_t WRegKey::SetDWORDValue(const char16_t* name, uint32_t value)
{
    return SetValues({WRegValueWrite::Dword(OwnedText(name), value)});
}

int32_t WRegKey::SetQWORDValue(const char16_t* name, uint64_t value)
{
    uint8_t data[8];
    for (int i = 0; i < 8; ++i)
        data[i] = static_cast<uint8_t>(value >> (8 * i));
    return SetValue(name, WReg::kTypeQword, data, 8);
}

int32_t WRegKey::SetBinaryValue(const char16_t* name, const void* data, uint32_t bytes)
{
    return SetValue(name, WReg::kTypeBinary, data, bytes);
}

int32_t WRegKey::SetStringValue(const char16_t* name, const char16_t* text, uint32_t type)
{
    if (text == nullptr || (type != WReg::kTypeSz && type != WReg::kTypeExpandSz))
        return WReg::kInvalidParameter;
    const std::vector<uint8_t> data = Utf16Bytes(text, true);
    return SetValue(name, type, data.data(), static_cast<uint32_t>(data.size()));
}

int32_t WRegKey::SetMultiStringValue(const char16_t* name, const char16_t* texts)
{
    if (texts == nullptr)
        return WReg::kInvalidParameter;
    size_t n = 0;
    while (texts[n] != 0 || texts[n + 1] != 0)
        ++n;
    const std::vector<uint8_t> data = Utf16Bytes(std::u16string_view(texts, n + 2), false);
    return SetValue(name, WReg::kTypeMultiSz, data.data(), static_cast<uint32_t>(data.size()));
}

int32_t WRegKey::SetKeyValue(const char16_t* subKey, const char16_t* text, const char16_t* name)
{
    return SetValue(m_hKey, subKey, text, name);
}

int32_t WRegKey::SetValue(const WRegHandle& parent, const char16_t* subKey, const char16_t* text, const char16_t* name)
{
    WRegKey key;
    const int32_t result = key.Create(parent, subKey, WReg::kKeyRead | WReg::kKeyWrite);
    if (result != WReg::kSuccess)
        return result;
    return key.SetStringValue(name, text);
}

fs::path WRegKey::FolderOf(const WRegHandle& key)
{
    return key ? key->folder : fs::path();
}

int32_t WRegKey::QueryValue(char16_t* text, const char16_t* name, uint32_t* chars) const
{
    uint32_t type = 0, bytes = 0;
    const int32_t result = QueryValue(name, &type, nullptr, &bytes);
    if (result != WReg::kSuccess)
        return result;
    return type == WReg::kTypeMultiSz ? QueryMultiStringValue(name, text, chars) : QueryStringValue(name, text, chars);
}

int32_t WRegKey::SetValue(const char16_t* text, const char16_t* name, bool multi, int32_t chars)
{
    if (text == nullptr || (multi && chars == -1) || chars < -1)
        return WReg::kInvalidParameter;
    const size_t count = chars == -1 ? std::u16string_view(text).size() + 1 : static_cast<size_t>(chars);
    const std::vector<uint8_t> data = Utf16Bytes(std::u16string_view(text, count), false);
    return SetValue(name, multi ? WReg::kTypeMultiSz : WReg::kTypeSz, data.data(), static_cast<uint32_t>(data.size()));
}

int32_t WRegKey::QueryGUIDValue(const char16_t* name, WRegGuid& guid) const
{
    char16_t text[65] = {};
    uint32_t chars = 65;
    const int32_t result = QueryStringValue(name, text, &chars);
    if (result == WReg::kMoreData)
        return WReg::kInvalidData;
    if (result != WReg::kSuccess)
        return result;
    // {xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}
    const std::u16string_view t(text, chars - 1);
    if (t.size() != 38 || t[0] != u'{' || t[37] != u'}' || t[9] != u'-' || t[14] != u'-' || t[19] != u'-' ||
        t[24] != u'-')
        return WReg::kInvalidData;
    uint8_t bytes[16];
    size_t pos = 1;
    for (uint8_t& b : bytes) {
        if (t[pos] == u'-')
            ++pos;
        const int hi = t[pos] < 128 ? HexDigit(static_cast<char>(t[pos])) : -1;
        const int lo = t[pos + 1] < 128 ? HexDigit(static_cast<char>(t[pos + 1])) : -1;
        if (hi < 0 || lo < 0)
            return WReg::kInvalidData;
        b = static_cast<uint8_t>(hi * 16 + lo);
        pos += 2;
    }
    guid.data1 = (uint32_t(bytes[0]) << 24) | (bytes[1] << 16) | (bytes[2] << 8) | bytes[3];
    guid.data2 = static_cast<uint16_t>((bytes[4] << 8) | bytes[5]);
    guid.data3 = static_cast<uint16_t>((bytes[6] << 8) | bytes[7]);
    std::copy(bytes + 8, bytes + 16, guid.data4);
    return WReg::kSuccess;
}

int32_t WRegKey::SetGUIDValue(const char16_t* name, const WRegGuid& guid)
{
    const auto& d = guid.data4;
    const SString text = SString::Formatted(u"{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", guid.data1,
                                            guid.data2, guid.data3, d[0], d[1], d[2], d[3], d[4], d[5], d[6], d[7]);
    return SetStringValue(name, text.c_str());
}
