// Specs of the system from std::filesystem paths, for the tests of every
// deliverable that names files.
#pragma once

#include "SFileSpec.h"
#include "SString.h"

#include <filesystem>
#include <string>

namespace tf::test {

// The spec of a file, or with folder set of a folder (whose path then ends
// in "/"). The path is taken as UTF-8.
inline SFileSpec Spec(const std::filesystem::path& path, bool folder = false)
{
    std::string text = path.string();
    if (folder && (text.empty() || text.back() != '/'))
        text += '/';
    return SFileSpec(SString::FromUTF8(text), folder);
}

inline SFileSpec FileSpecOf(const std::filesystem::path& path)
{
    return Spec(path);
}

inline SFileSpec FolderSpecOf(const std::filesystem::path& path)
{
    return Spec(path, true);
}

} // namespace tf::test
