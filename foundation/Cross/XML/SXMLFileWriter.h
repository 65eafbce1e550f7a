// Writes a whole file so that it holds either its old or its new contents,
// never a part: the bytes go to a temporary file beside the target, are
// flushed to disk and renamed over the target (through a symbolic link to the
// file it names). The new file keeps the old one's permissions. On failure the
// temporary file is removed and the target is left as it was.
#pragma once

#include <string>

class SXMLFileWriter {
public:
    static bool WriteAtomically(const std::string& path, const std::string& bytes);
};
