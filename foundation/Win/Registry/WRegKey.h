// WRegKey: the owner of one open key of the settings key tree.
//
// This system keeps its settings in a tree of keys, each holding typed named
// values, with the calls of a registry: open or create a key below a parent,
// typed reads and writes with type checks, enumeration, deletion. On this
// platform the tree lives in files:
//
//   current-user root   "SOFTWARE\Orvalon Software\<a>..."
//                       ->  $XDG_CONFIG_HOME/Orvalon Software/<a>/...
//                       ($HOME/.config when XDG_CONFIG_HOME is unset or relative)
//   local-machine root  "SOFTWARE\Orvalon Software\Tenorfield6.1\<c>..."
//                       ->  $TENORFIELD_MACHINE_CONFIG/<c>/...
//                       (default: $XDG_CONFIG_HOME/Orvalon Software/Tenorfield6.1/machine/)
//
// A key is a folder; its sub-keys are sub-folders and its values are kept in the
// text file "values.txt" inside it (a sub-key of that name is refused). Keys that
// lie outside these two areas do not exist here: opening one gives 2 (not found),
// creating one 5 (access denied): other programs' keys, and keys such as
// "Software\Classes" whose work the desktop does differently here, are never
// written into the user's configuration. The keys above the two areas ("SOFTWARE",
// "SOFTWARE\Orvalon Software" of the machine) exist but hold no values.
//
// The file "values.txt" is UTF-8 text, one value a line, "\n" line ends ("\r\n"
// is accepted on reading); lines that begin with "#" are comments:
//
//   <name>=dword:<8 hex digits>          32-bit number
//   <name>=qword:<16 hex digits>         64-bit number
//   <name>=sz:<text>                     text (the final zero is implied)
//   <name>=expand_sz:<text>              text with unexpanded variables
//   <name>=hex:<hex bytes>               raw bytes (binary)
//   <name>=hex(<type>):<hex bytes>       any other type, or a text that is not
//                                        well-formed UTF-16 with its final zero,
//                                        kept as raw little-endian bytes
//
// In <name> and <text> the bytes "%", "=" (names only), line ends and other
// control characters are written as "%" and two hex digits. The default value
// of a key has the empty name. Value names are matched without regard to the
// case of ASCII letters, as the registry does; key names are matched exactly
// first, and without regard to ASCII case when no exact match exists.
//
// Every change is atomic and serialised between processes: the writer takes an
// exclusive advisory lock (flock) on the key's folder, reads the current file and
// saves the new contents over "values.txt" through SSafeFileWriter (temporary
// file, fsync, rename, folder flushed). Readers take no
// lock and always see either the old or the new file. Per-user folders are
// created 0700 and value files 0600; machine-wide folders 0755 and files 0644,
// never writable by other users.
//
// Handles are shared references to an open key; a WRegKey owns one and drops it
// on Close or destruction. Results are the Windows error codes of the calls
// they model (0 success). One thread uses a WRegKey at a time; several
// processes may use one key tree at once.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

struct WRegKeyNode;
// An open key, or the root of a tree; null when no key is held.
using WRegHandle = std::shared_ptr<const WRegKeyNode>;

namespace WReg {
// Value types.
constexpr uint32_t kTypeNone = 0;
constexpr uint32_t kTypeSz = 1;
constexpr uint32_t kTypeExpandSz = 2;
constexpr uint32_t kTypeBinary = 3;
constexpr uint32_t kTypeDword = 4;
constexpr uint32_t kTypeMultiSz = 7;
constexpr uint32_t kTypeQword = 11;

// Results.
constexpr int32_t kSuccess = 0;
constexpr int32_t kNotFound = 2; // no such key or value (the system error 2, not kFileNotFoundErr)
constexpr int32_t kAccessDenied = 5;
constexpr int32_t kInvalidHandle = 6;
constexpr int32_t kInvalidData = 13;
constexpr int32_t kWriteFault = 29;
constexpr int32_t kInvalidParameter = 87;
constexpr int32_t kInsufficientBuffer = 122;
constexpr int32_t kMoreData = 234;
constexpr int32_t kNoMoreItems = 259;

// Access rights.
constexpr uint32_t kKeyQueryValue = 0x0001;
constexpr uint32_t kKeySetValue = 0x0002;
constexpr uint32_t kKeyCreateSubKey = 0x0004;
constexpr uint32_t kKeyEnumerateSubKeys = 0x0008;
constexpr uint32_t kKeyNotify = 0x0010;
constexpr uint32_t kDelete = 0x10000;
constexpr uint32_t kWriteDac = 0x40000;
constexpr uint32_t kWriteOwner = 0x80000;
constexpr uint32_t kKeyRead = 0x20019;
constexpr uint32_t kKeyWrite = 0x20006;
constexpr uint32_t kKeyAllAccess = 0xF003F;

// Dispositions of Create.
constexpr uint32_t kCreatedNewKey = 1;
constexpr uint32_t kOpenedExistingKey = 2;

// The roots of the two trees.
WRegHandle CurrentUser();
WRegHandle LocalMachine();
// The root for a settings domain: 0 the current user, any other value the machine.
WRegHandle RootForDomain(int32_t domain);
} // namespace WReg

// A globally unique identifier in its binary layout.
struct WRegGuid {
    uint32_t data1 = 0;
    uint16_t data2 = 0;
    uint16_t data3 = 0;
    uint8_t data4[8] = {};
    bool operator==(const WRegGuid&) const = default;
};

// One value of a change that writes several values at once (WRegKey::SetValues).
struct WRegValueWrite {
    std::u16string name;
    uint32_t type = WReg::kTypeNone;
    std::vector<uint8_t> data;
    // A 32-bit number (kTypeDword), stored little-endian.
    static WRegValueWrite Dword(std::u16string name, uint32_t value);
};

class WRegKey {
public:
    WRegKey() = default;
    explicit WRegKey(WRegHandle key) : m_hKey(std::move(key)) {}
    // Takes over the other's key, leaving it empty.
    WRegKey(WRegKey& other) : m_hKey(other.Detach()) {}
    WRegKey(WRegKey&& other) noexcept : m_hKey(std::move(other.m_hKey)) {}
    WRegKey& operator=(WRegKey& other);
    WRegKey& operator=(WRegKey&& other) noexcept;
    virtual ~WRegKey() { Close(); }

    const WRegHandle& GetHandle() const { return m_hKey; }
    bool IsOpen() const { return m_hKey != nullptr; }
    int32_t Close();
    // Takes the handle without closing the held one / gives the handle away.
    void Attach(WRegHandle key) { m_hKey = std::move(key); }
    WRegHandle Detach();

    int32_t Open(const WRegHandle& parent, const char16_t* subKey, uint32_t access = WReg::kKeyRead | WReg::kKeyWrite);
    // The disposition (WReg::kCreatedNewKey or kOpenedExistingKey) is set even on failure
    // (then 0). Class, options and security attributes of the registry call have no
    // meaning here.
    int32_t Create(const WRegHandle& parent, const char16_t* subKey, uint32_t access = WReg::kKeyRead | WReg::kKeyWrite,
                   uint32_t* disposition = nullptr);

    // Every change is on disk when its call returns, so there is nothing to flush.
    int32_t Flush();
    // Deletes a sub-key that has no sub-keys of its own (5 otherwise), with its values.
    int32_t DeleteSubKey(const char16_t* subKey);
    int32_t RecurseDeleteKey(const char16_t* subKey);
    int32_t DeleteValue(const char16_t* name);
    // Names of sub-keys in a stable order (sorted); 259 past the end. chars is the
    // buffer's size in characters in, the name's length without its zero out.
    int32_t EnumKey(uint32_t index, char16_t* name, uint32_t* chars) const;
    // Names of values in file order; 259 past the end.
    int32_t EnumValue(uint32_t index, std::u16string& name, uint32_t* type = nullptr) const;

    int32_t QueryDWORDValue(const char16_t* name, uint32_t& value) const;
    int32_t QueryQWORDValue(const char16_t* name, uint64_t& value) const;
    // bytes: buffer size in, data size out; a null buffer asks for the size; a short
    // buffer gives 234 with the needed size out.
    int32_t QueryBinaryValue(const char16_t* name, void* data, uint32_t* bytes) const;
    // chars: buffer size in characters in, the text's size with its final zero out; a
    // null buffer asks for the size; a short buffer gives 234 and 0 out.
    int32_t QueryStringValue(const char16_t* name, char16_t* text, uint32_t* chars) const;
    int32_t QueryMultiStringValue(const char16_t* name, char16_t* text, uint32_t* chars) const;
    // A text of at most 64 characters in the braced form "{8-4-4-4-12}"; 13 otherwise.
    int32_t QueryGUIDValue(const char16_t* name, WRegGuid& guid) const;
    // Raw type and data; a null data pointer asks for type and size.
    int32_t QueryValue(const char16_t* name, uint32_t* type, void* data, uint32_t* bytes) const;
    // Older forms: a 32-bit number; a text, single or multi, checked as above.
    int32_t QueryValue(uint32_t& value, const char16_t* name) const { return QueryDWORDValue(name, value); }
    int32_t QueryValue(char16_t* text, const char16_t* name, uint32_t* chars) const;

    int32_t SetDWORDValue(const char16_t* name, uint32_t value);
    int32_t SetQWORDValue(const char16_t* name, uint64_t value);
    int32_t SetBinaryValue(const char16_t* name, const void* data, uint32_t bytes);
    // Writes the text with its final zero under kTypeSz or kTypeExpandSz.
    int32_t SetStringValue(const char16_t* name, const char16_t* text, uint32_t type = WReg::kTypeSz);
    // The strings up to and including the final empty one (two zeros at the end).
    int32_t SetMultiStringValue(const char16_t* name, const char16_t* texts);
    // The identifier as a braced text of upper-case digits (kTypeSz).
    int32_t SetGUIDValue(const char16_t* name, const WRegGuid& guid);
    int32_t SetValue(const char16_t* name, uint32_t type, const void* data, uint32_t bytes);
    // Writes all the values as one change: another reader, or the file after a
    // crash, holds either none of them or all of them.
    int32_t SetValues(const std::vector<WRegValueWrite>& values);
    // Older forms: a 32-bit number; a text as kTypeSz or (multi) kTypeMultiSz with a
    // count of characters to store, -1 meaning the text's length and its zero (refused
    // with 87 for a multi-string).
    int32_t SetValue(uint32_t value, const char16_t* name) { return SetDWORDValue(name, value); }
    int32_t SetValue(const char16_t* text, const char16_t* name, bool multi, int32_t chars = -1);
    // Creates or opens the sub-key with read and write access and writes a text there.
    int32_t SetKeyValue(const char16_t* subKey, const char16_t* text, const char16_t* name = nullptr);
    static int32_t SetValue(const WRegHandle& parent, const char16_t* subKey, const char16_t* text,
                            const char16_t* name = nullptr);

    // The folder behind a key (for diagnostics and the permission helpers).
    static std::filesystem::path FolderOf(const WRegHandle& key);

private:
    WRegHandle m_hKey;
};
