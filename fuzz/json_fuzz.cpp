// Feeds arbitrary bytes to the JSON reader of the store replies and walks whatever tree comes out.
#include <cstddef>
#include <cstdint>
#include <string>

#include "SJSONParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    SJSONParser parser(text.c_str());

    // Walk the first levels the way the store code does: by position, by name, as text and as numbers.
    const int count = parser.GetNumChildren();
    for (int i = 0; i < count && i < 64; ++i) {
        JSONNode* child = parser.GetChildAt(i);
        (void)parser.GetChildAtAsString(i);
        (void)parser.GetChildAtAsLong(i);
        const std::string name = parser.GetNodeName(child);
        (void)parser.GetChildNamed(name.c_str());
        (void)parser.GetChildNames(child);
        (void)parser.GetArray(name.c_str());
        (void)parser.GetAsText(true, child);
    }
    (void)parser.GetNameList();
    const std::string compact = parser.GetAsText(true);
    (void)parser.GetAsText(false);

    // What the reader writes it must read back.
    if (parser.IsReady() && !compact.empty()) {
        SJSONParser again(compact.c_str());
        if (!again.IsReady() || again.GetAsText(true) != compact)
            __builtin_trap();
    }
    parser.AddToNamedNode("fuzz", "key", text.c_str());
    (void)parser.GetAsText(true);
    return 0;
}
