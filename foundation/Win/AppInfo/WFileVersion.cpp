#include "WFileVersion.h"

#include <cstring>
#include <elf.h>
#include <fstream>
#include <vector>

namespace {

// Reads the bytes of the named section of a 64- or 32-bit little-endian ELF file.
bool ReadElfSection(const std::string& path, const char* wanted, std::string& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    unsigned char ident[EI_NIDENT] = {};
    if (!in.read(reinterpret_cast<char*>(ident), EI_NIDENT) || std::memcmp(ident, ELFMAG, SELFMAG) != 0 ||
        ident[EI_DATA] != ELFDATA2LSB)
        return false;
    const bool is64 = ident[EI_CLASS] == ELFCLASS64;
    uint64_t shoff = 0;
    uint32_t shentsize = 0, shnum = 0, shstrndx = 0;
    in.seekg(0);
    if (is64) {
        Elf64_Ehdr h{};
        if (!in.read(reinterpret_cast<char*>(&h), sizeof h))
            return false;
        shoff = h.e_shoff, shentsize = h.e_shentsize, shnum = h.e_shnum, shstrndx = h.e_shstrndx;
    } else {
        Elf32_Ehdr h{};
        if (!in.read(reinterpret_cast<char*>(&h), sizeof h))
            return false;
        shoff = h.e_shoff, shentsize = h.e_shentsize, shnum = h.e_shnum, shstrndx = h.e_shstrndx;
    }
    if (shoff == 0 || shnum == 0 || shnum > 65535 || shstrndx >= shnum ||
        shentsize < (is64 ? sizeof(Elf64_Shdr) : sizeof(Elf32_Shdr)))
        return false;
    struct Section {
        uint32_t name;
        uint32_t type;
        uint64_t offset;
        uint64_t size;
    };
    std::vector<Section> sections(shnum);
    for (uint32_t i = 0; i < shnum; ++i) {
        in.seekg(static_cast<std::streamoff>(shoff + uint64_t(i) * shentsize));
        if (is64) {
            Elf64_Shdr s{};
            if (!in.read(reinterpret_cast<char*>(&s), sizeof s))
                return false;
            sections[i] = {s.sh_name, s.sh_type, s.sh_offset, s.sh_size};
        } else {
            Elf32_Shdr s{};
            if (!in.read(reinterpret_cast<char*>(&s), sizeof s))
                return false;
            sections[i] = {s.sh_name, s.sh_type, s.sh_offset, s.sh_size};
        }
    }
    constexpr uint64_t kMaxSize = 1 << 20;
    auto readBytes = [&](const Section& s, std::string& bytes) {
        if (s.size > kMaxSize || s.type == SHT_NOBITS)
            return false;
        bytes.assign(s.size, '\0');
        in.seekg(static_cast<std::streamoff>(s.offset));
        return static_cast<bool>(in.read(bytes.data(), static_cast<std::streamsize>(s.size)));
    };
    std::string names;
    if (!readBytes(sections[shstrndx], names))
        return false;
    for (const Section& s : sections) {
        if (s.name < names.size() && std::strcmp(names.c_str() + s.name, wanted) == 0)
            return readBytes(s, out);
    }
    return false;
}

// The first four dot-separated numbers of a version text, each limited to 16 bits.
void VersionWords(const std::string& text, uint32_t& ms, uint32_t& ls)
{
    uint32_t parts[4] = {};
    size_t pos = 0;
    for (int i = 0; i < 4 && pos < text.size(); ++i) {
        uint32_t v = 0;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
            v = std::min<uint32_t>(v * 10 + static_cast<uint32_t>(text[pos] - '0'), 0xFFFF);
            ++pos;
        }
        parts[i] = v;
        if (pos >= text.size() || (text[pos] != '.' && text[pos] != ','))
            break;
        ++pos;
    }
    ms = (parts[0] << 16) | parts[1];
    ls = (parts[2] << 16) | parts[3];
}

SString FourNumbers(uint32_t ms, uint32_t ls)
{
    return SString::Formatted(u"%u,%u,%u,%u", ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF);
}

} // namespace

bool WFileVersion::Open(const SString& path)
{
    Close();
    std::string bytes;
    if (!ReadElfSection(path.ToUTF8(), ".tf_version", bytes))
        return false;
    bytes = bytes.substr(0, bytes.find('\0'));
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        if (end == std::string::npos)
            end = bytes.size();
        std::string line = bytes.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const size_t eq = line.find('=');
        if (eq != std::string::npos && eq > 0)
            m_Values[line.substr(0, eq)] = line.substr(eq + 1);
        start = end + 1;
    }
    m_bOpen = true;
    m_LangCodePage = kTranslation;
    return true;
}

void WFileVersion::Close()
{
    m_bOpen = false;
    m_LangCodePage = 0;
    m_Values.clear();
}

SString WFileVersion::QueryValue(const char16_t* name, uint32_t langCodePage) const
{
    if (!m_bOpen || (langCodePage != 0 && langCodePage != m_LangCodePage))
        return SString();
    const auto it = m_Values.find(SString(name).ToUTF8());
    return it == m_Values.end() ? SString() : SString::FromUTF8(it->second);
}

bool WFileVersion::GetFixedInfo(WFixedFileInfo& info) const
{
    if (!m_bOpen)
        return false;
    auto text = [&](const char* key) {
        const auto it = m_Values.find(key);
        return it == m_Values.end() ? std::string() : it->second;
    };
    VersionWords(text("FileVersion"), info.fileVersionMS, info.fileVersionLS);
    VersionWords(text("ProductVersion"), info.productVersionMS, info.productVersionLS);
    return true;
}

SString WFileVersion::GetFixedFileVersion() const
{
    WFixedFileInfo info;
    return GetFixedInfo(info) ? FourNumbers(info.fileVersionMS, info.fileVersionLS) : SString();
}

SString WFileVersion::GetFixedProductVersion() const
{
    WFixedFileInfo info;
    return GetFixedInfo(info) ? FourNumbers(info.productVersionMS, info.productVersionLS) : SString();
}
