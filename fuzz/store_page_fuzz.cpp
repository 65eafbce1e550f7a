// Feeds arbitrary bytes as a store page to the reader of its meta elements, and each
// content found to the decoding the store's answers go through.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "WStorePageMeta.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view html(reinterpret_cast<const char*>(data), size);
    const WStorePageMeta page(html);
    for (const char* name : {"ov-resp", "OV-CART", "ov-ovdl", "ov-pendingInstalls", "ov-music-owned"}) {
        bool found = false;
        const std::string content = page.Get(name, found);
        if (!found && !content.empty())
            __builtin_trap();
        // Decoding never grows a text and never makes a NUL byte.
        const std::string decoded = WStorePageMeta::DecodeContent(content);
        if (decoded.size() > content.size() ||
            (decoded.find('\0') != std::string::npos && content.find('\0') == std::string::npos))
            __builtin_trap();
    }
    const std::string decoded = WStorePageMeta::DecodeContent(html);
    if (decoded.size() > html.size())
        __builtin_trap();
    return 0;
}
