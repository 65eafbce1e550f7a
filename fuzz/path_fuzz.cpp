// Path and command-line texts from stored files and other programs: splitting,
// joining, argument parsing and the relative forms must hold for any input.
#include "SFileSpec.h"
#include "WPathUtilities.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::u16string text;
    for (size_t i = 0; i + 1 < size; i += 2)
        text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    const SString input(std::move(text));

    for (int folder = 0; folder < 2; ++folder) {
        WPathUtilities path(input, folder, 1);
        const SString joined = path.GetPath(0, 0);
        // Parsing the joined form again gives the same path.
        WPathUtilities again(joined, path.IsFolderPath() && !joined.IsEmpty() ? 1 : 0, 0);
        const bool quoted = joined.Length() >= 2 && joined.View().front() == u'"' && joined.View().back() == u'"';
        // "x." is the title x, and "C:" alone a drive: such names change when parsed again.
        const bool dotted = !joined.IsEmpty() && joined.View().back() == u'.';
        if (!joined.IsEmpty() && !quoted && !dotted && !(joined.Length() == 2 && joined.View()[1] == u':') &&
            again.GetPath(0, 0) != joined)
            std::abort();
        path.GetDirCount();
        path.GetArgCount();
        path.GetArgument(-1, 0);
        path.FindArgument(input);
        path.AddSetArgument(input, input);
        path.GetArgument(-1, 0);
        path.GetAbsolutePath(SString(u"/base/dir"));
        path.GetRelativePath(SString(u"/base/dir/"));
    }
    // No file system question: the input must not reach the disk, only the parser.
    SFileSpec url(SString(u"http://h/s"));
    url.AddURLParam(SString(u"q"), input);
    return 0;
}
