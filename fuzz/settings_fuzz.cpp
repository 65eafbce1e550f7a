// The value file of a settings key, as another program or an older version may
// have left it: reading must hold for any bytes, and rewriting the file after a
// change must keep every value it held, type and data alike.
#include "FuzzScratch.h"
#include "WRegKey.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {
struct Value {
    std::u16string name;
    uint32_t type = 0;
    std::vector<uint8_t> data;
};

std::vector<Value> ReadAll(const WRegKey& key)
{
    std::vector<Value> values;
    for (uint32_t i = 0;; ++i) {
        Value v;
        if (key.EnumValue(i, v.name, &v.type) != WReg::kSuccess)
            break;
        uint32_t size = 0;
        if (key.QueryValue(v.name.c_str(), nullptr, nullptr, &size) != WReg::kSuccess)
            std::abort();
        v.data.resize(size);
        if (key.QueryValue(v.name.c_str(), &v.type, v.data.data(), &size) != WReg::kSuccess)
            std::abort();
        uint32_t dword = 0;
        uint64_t qword = 0;
        uint32_t chars = 0;
        key.QueryDWORDValue(v.name.c_str(), dword);
        key.QueryQWORDValue(v.name.c_str(), qword);
        key.QueryStringValue(v.name.c_str(), nullptr, &chars);
        key.QueryMultiStringValue(v.name.c_str(), nullptr, &chars);
        values.push_back(std::move(v));
    }
    return values;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string home = [] {
        const std::string dir = tf::fuzz::ScratchFolder::Get().string();
        setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
        return dir;
    }();
    const char16_t* keyPath = u"SOFTWARE\\Orvalon Software\\Fuzz";
    WRegKey key;
    if (key.Create(WReg::CurrentUser(), keyPath, WReg::kKeyAllAccess) != WReg::kSuccess)
        std::abort();
    {
        std::ofstream out(home + "/Orvalon Software/Fuzz/values.txt", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const std::vector<Value> before = ReadAll(key);
    if (key.SetDWORDValue(u"\u00e9fuzz marker", 1) != WReg::kSuccess)
        std::abort();
    const std::vector<Value> after = ReadAll(key);
    for (const Value& v : before) {
        bool kept = false;
        for (const Value& w : after)
            kept = kept || (w.name == v.name && w.type == v.type && w.data == v.data);
        if (!kept && v.name != u"\u00e9fuzz marker")
            std::abort();
    }
    return 0;
}
