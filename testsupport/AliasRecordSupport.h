// Alias records as older projects stored them, written for tests: version 2,
// big-endian, the fixed part of 150 bytes, then tagged items.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace aliastest {

struct AliasItem {
    int16_t tag;
    std::vector<uint8_t> bytes;
};

inline void Put16(std::vector<uint8_t>& out, size_t at, uint16_t v)
{
    out[at] = uint8_t(v >> 8);
    out[at + 1] = uint8_t(v);
}

// The record: the 8-bit file name in the fixed part, the items, the end tag.
inline std::vector<uint8_t> AliasRecord(const std::string& name, const std::vector<AliasItem>& items,
                                        const std::string& volume = "Data")
{
    std::vector<uint8_t> out(150, 0);
    out[0] = 'T', out[1] = 'F', out[2] = 'p', out[3] = 'j';
    Put16(out, 6, 2);
    out[10] = uint8_t(volume.size());
    std::copy(volume.begin(), volume.end(), out.begin() + 11);
    out[50] = uint8_t(name.size());
    std::copy(name.begin(), name.end(), out.begin() + 51);
    for (const AliasItem& item : items) {
        const size_t at = out.size();
        out.resize(at + 4);
        Put16(out, at, uint16_t(item.tag));
        Put16(out, at + 2, uint16_t(item.bytes.size()));
        out.insert(out.end(), item.bytes.begin(), item.bytes.end());
        if (item.bytes.size() % 2)
            out.push_back(0);
    }
    const size_t end = out.size();
    out.resize(end + 4);
    Put16(out, end, 0xFFFF);
    Put16(out, 4, uint16_t(out.size()));
    return out;
}

inline std::vector<uint8_t> Text(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

// A record of a file by its POSIX path (tag 18) and its name.
inline std::vector<uint8_t> PosixAlias(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return AliasRecord(name.substr(0, 63), {{18, Text(path)}});
}

} // namespace aliastest
