#include "SPrefs.h"

#include <cstring>
#include <sys/stat.h>
#include <vector>

namespace {
// The deepest key name the registry allows, with its zero.
constexpr uint32_t kMaxKeyName = 257;
// Text values up to this size are read in one go.
constexpr uint32_t kFirstReadChars = 260;

void TightenFolder(const std::filesystem::path& folder, ePrefDomain root)
{
    if (folder.empty())
        return;
    const bool machine = root != kPrefDomainCurrentUser;
    ::chmod(folder.c_str(), machine ? 0755 : 0700);
    const auto values = folder / "values.txt";
    std::error_code ec;
    if (std::filesystem::exists(values, ec))
        ::chmod(values.c_str(), machine ? 0644 : 0600);
}
} // namespace

SPrefs::SPrefs(ePrefDomain domain) : m_Domain(domain) {}

SPrefs::~SPrefs()
{
    if (m_bOpen)
        m_Key.Flush();
    m_Key.Close();
}

SPrefs::SPrefs(SPrefs& other)
    : SPrefsBase(other), m_Domain(other.m_Domain), m_KeyPath(other.m_KeyPath), m_Key(other.m_Key),
      m_bOpen(other.m_bOpen)
{
}

SPrefs& SPrefs::operator=(SPrefs& other)
{
    if (this != &other) {
        m_Domain = other.m_Domain;
        m_KeyPath = other.m_KeyPath;
        m_Key = other.m_Key;
        m_bOpen = other.m_bOpen;
    }
    return *this;
}

void SPrefs::SetKeyPath(const SString& path)
{
    if (path == m_KeyPath)
        return;
    m_Key.Close();
    m_bOpen = false;
    m_KeyPath = path;
}

bool SPrefs::OpenRegistryKey() const
{
    if (m_bOpen && m_Key.IsOpen())
        return true;
    if (m_KeyPath.IsEmpty())
        return false;
    const WRegHandle root = WReg::RootForDomain(m_Domain);
    if (m_Key.Open(root, m_KeyPath.c_str(), WReg::kKeyAllAccess) == WReg::kSuccess ||
        m_Key.Create(root, m_KeyPath.c_str(), WReg::kKeyRead | WReg::kKeyWrite) == WReg::kSuccess) {
        m_bOpen = true;
        return true;
    }
    // Settings that other users may not change (the machine-wide ones of an
    // installation owned by another account) can still be read; writes then fail.
    if (m_Key.Open(root, m_KeyPath.c_str(), WReg::kKeyRead) == WReg::kSuccess) {
        m_bOpen = true;
        return true;
    }
    return false;
}

WRegKey* SPrefs::Key() const
{
    return OpenRegistryKey() ? &m_Key : nullptr;
}

bool SPrefs::SetIntegerValue(const SString& name, int32_t value)
{
    WRegKey* key = Key();
    return key && key->SetDWORDValue(name.c_str(), static_cast<uint32_t>(value)) == WReg::kSuccess;
}

int32_t SPrefs::GetIntegerValue(const SString& name) const
{
    uint32_t value = 0;
    WRegKey* key = Key();
    if (!key || key->QueryDWORDValue(name.c_str(), value) != WReg::kSuccess)
        return kMissingInteger;
    return static_cast<int32_t>(value);
}

bool SPrefs::SetDoubleValue(const SString& name, double value)
{
    uint8_t bytes[8];
    uint64_t bits = 0;
    std::memcpy(&bits, &value, 8);
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<uint8_t>(bits >> (8 * i));
    WRegKey* key = Key();
    return key && key->SetBinaryValue(name.c_str(), bytes, 8) == WReg::kSuccess;
}

double SPrefs::GetDoubleValue(const SString& name) const
{
    uint8_t bytes[8] = {};
    uint32_t size = 8;
    WRegKey* key = Key();
    // A longer value does not fit the buffer and counts as unreadable. A shorter one
    // is read into the low bytes, as the registry would.
    if (!key || key->QueryBinaryValue(name.c_str(), bytes, &size) != WReg::kSuccess)
        return kMissingDouble;
    uint64_t bits = 0;
    for (int i = 7; i >= 0; --i)
        bits = (bits << 8) | bytes[i];
    double value = 0;
    std::memcpy(&value, &bits, 8);
    return value;
}

bool SPrefs::SetBooleanValue(const SString& name, bool value)
{
    WRegKey* key = Key();
    return key && key->SetDWORDValue(name.c_str(), value ? 1u : 0u) == WReg::kSuccess;
}

int16_t SPrefs::GetBooleanValue(const SString& name) const
{
    uint32_t value = 0;
    WRegKey* key = Key();
    if (!key || key->QueryDWORDValue(name.c_str(), value) != WReg::kSuccess)
        return kMissingBoolean;
    return static_cast<int16_t>(value & 0xFFFF);
}

bool SPrefs::SetStringValue(const SString& name, const SString& value)
{
    WRegKey* key = Key();
    return key && key->SetStringValue(name.c_str(), value.c_str()) == WReg::kSuccess;
}

SString SPrefs::GetStringValue(const SString& name) const
{
    WRegKey* key = Key();
    if (!key)
        return SString();
    std::vector<char16_t> buffer(kFirstReadChars);
    uint32_t chars = kFirstReadChars;
    int32_t result = key->QueryStringValue(name.c_str(), buffer.data(), &chars);
    // A longer text: ask for its size and read again (again when another process made
    // it longer meanwhile).
    for (int attempt = 0; attempt < 8 && result == WReg::kMoreData; ++attempt) {
        chars = 0;
        if (key->QueryStringValue(name.c_str(), nullptr, &chars) != WReg::kSuccess)
            return SString();
        buffer.assign(chars, 0);
        result = key->QueryStringValue(name.c_str(), buffer.data(), &chars);
    }
    if (result != WReg::kSuccess || chars == 0)
        return SString();
    return SString(std::u16string_view(buffer.data(), chars - 1));
}

bool SPrefs::DeleteValue(const SString& name)
{
    WRegKey* key = Key();
    if (!key)
        return false;
    const int32_t result = key->DeleteValue(name.c_str());
    return result == WReg::kSuccess || result == WReg::kNotFound;
}

SString SPrefs::GetRectKey(const SString& name, eRectKey key) const
{
    static const char16_t* const kSuffix[] = {u"_left", u"_top", u"_right", u"_bottom"};
    if (key < kRectLeft || key > kRectBottom)
        return SString();
    return name + SString(kSuffix[key]);
}

bool SPrefs::RegistryPathExists(const SString& path) const
{
    if (path.IsEmpty())
        return false;
    WRegKey probe;
    return probe.Open(WReg::RootForDomain(m_Domain), path.c_str(), WReg::kKeyAllAccess) == WReg::kSuccess;
}

bool SPrefs::CreateSetRegistryPermissions(ePrefDomain root, const SString& path, uint32_t /*grantMask*/,
                                          uint32_t openMask)
{
    if (path.IsEmpty())
        return false;
    WRegKey key;
    const WRegHandle parent = WReg::RootForDomain(root);
    if (key.Open(parent, path.c_str(), openMask) != WReg::kSuccess &&
        key.Create(parent, path.c_str(), openMask) != WReg::kSuccess)
        return false;
    TightenFolder(WRegKey::FolderOf(key.GetHandle()), root);
    return true;
}

bool SPrefs::RecurseSetRegistryPermissions(ePrefDomain root, const SString& path, uint32_t grantMask,
                                           uint32_t /*ignoredMask*/, bool onlyThisKey)
{
    if (path.IsEmpty())
        return false;
    WRegKey key;
    if (key.Open(WReg::RootForDomain(root), path.c_str(), WReg::kKeyRead) != WReg::kSuccess)
        return CreateSetRegistryPermissions(root, path, grantMask, WReg::kKeyAllAccess);
    bool result = CreateSetRegistryPermissions(root, path, grantMask, WReg::kKeyAllAccess);
    if (onlyThisKey)
        return result;
    for (uint32_t index = 0; result; ++index) {
        char16_t name[kMaxKeyName];
        uint32_t chars = kMaxKeyName;
        if (key.EnumKey(index, name, &chars) != WReg::kSuccess)
            break;
        const SString child = path + SString(u"\\") + SString(name);
        result = CreateSetRegistryPermissions(root, child, grantMask, WReg::kKeyAllAccess) &&
                 RecurseSetRegistryPermissions(root, child, grantMask, 0, false);
    }
    return result;
}

bool SPrefs::SetRectValue(const SString& name, const SRect& value)
{
    WRegKey* key = Key();
    if (!key)
        return false;
    // The four parts are one change, so that no crash leaves half a rectangle.
    const std::vector<WRegValueWrite> parts = {
        WRegValueWrite::Dword(GetRectKey(name, kRectLeft).Str(), static_cast<uint32_t>(value.Left())),
        WRegValueWrite::Dword(GetRectKey(name, kRectTop).Str(), static_cast<uint32_t>(value.Top())),
        WRegValueWrite::Dword(GetRectKey(name, kRectRight).Str(), static_cast<uint32_t>(value.Right())),
        WRegValueWrite::Dword(GetRectKey(name, kRectBottom).Str(), static_cast<uint32_t>(value.Bottom()))};
    return key->SetValues(parts) == WReg::kSuccess;
}

SRect SPrefs::GetRectValue(const SString& name) const
{
    const int32_t left = GetIntegerValue(GetRectKey(name, kRectLeft));
    if (left == kMissingInteger)
        return SRect();
    return SRect(left, GetIntegerValue(GetRectKey(name, kRectTop)), GetIntegerValue(GetRectKey(name, kRectRight)),
                 GetIntegerValue(GetRectKey(name, kRectBottom)));
}

namespace {
constexpr uint32_t kColorBytes = 20;

void PutFloat(uint8_t* out, float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<uint8_t>(bits >> (8 * i));
}

float TakeFloat(const uint8_t* in)
{
    const uint32_t bits = in[0] | (in[1] << 8) | (in[2] << 16) | (uint32_t(in[3]) << 24);
    float value = 0;
    std::memcpy(&value, &bits, 4);
    return value;
}
} // namespace

bool SPrefs::SetSColorValue(const SString& name, const SColor& value)
{
    uint8_t bytes[kColorBytes];
    PutFloat(bytes, 1.0f);
    PutFloat(bytes + 4, value.GetRed());
    PutFloat(bytes + 8, value.GetGreen());
    PutFloat(bytes + 12, value.GetBlue());
    PutFloat(bytes + 16, value.GetAlpha());
    WRegKey* key = Key();
    return key && key->SetBinaryValue(name.c_str(), bytes, kColorBytes) == WReg::kSuccess;
}

SColor SPrefs::GetSColorValue(const SString& name) const
{
    WRegKey* key = Key();
    uint32_t size = 0;
    if (!key || key->QueryBinaryValue(name.c_str(), nullptr, &size) != WReg::kSuccess || size != kColorBytes)
        return SColor();
    uint8_t bytes[kColorBytes];
    if (key->QueryBinaryValue(name.c_str(), bytes, &size) != WReg::kSuccess || size != kColorBytes)
        return SColor();
    return SColor(TakeFloat(bytes + 4), TakeFloat(bytes + 8), TakeFloat(bytes + 12), TakeFloat(bytes + 16));
}

bool SPrefs::SetBinaryValue(const SString& name, const SDataBlock& value)
{
    WRegKey* key = Key();
    return key && key->SetBinaryValue(name.c_str(), value.GetPtr(), value.GetSize()) == WReg::kSuccess;
}

SDataBlock SPrefs::GetBinaryValue(const SString& name) const
{
    WRegKey* key = Key();
    uint32_t size = 0;
    if (!key || key->QueryBinaryValue(name.c_str(), nullptr, &size) != WReg::kSuccess)
        return SDataBlock();
    SDataBlock block;
    uint8_t* buffer = block.GetPtr(size);
    int32_t result = size > 0 && buffer ? key->QueryBinaryValue(name.c_str(), buffer, &size) : WReg::kSuccess;
    for (int attempt = 0; attempt < 8 && result == WReg::kMoreData; ++attempt) {
        buffer = block.GetPtr(size);
        result = buffer ? key->QueryBinaryValue(name.c_str(), buffer, &size) : WReg::kMoreData;
    }
    if (result != WReg::kSuccess)
        return SDataBlock();
    block.SetValidDataSize(size);
    return block;
}
