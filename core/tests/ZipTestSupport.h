// Builds ZIP archives for the tests with minizip's writer.
#pragma once

#include <minizip/zip.h>

#include <string>
#include <vector>

namespace tf::test {

struct ZipEntry {
    std::string name;
    std::string data;
    bool stored = false; // no compression
    bool utf8 = false;   // the name is flagged as UTF-8
};

// Once a call fails, ok stays false and the later entries are skipped, but zipClose still runs so
// that the handle is released. A failure can leave an incomplete file at path.
inline bool MakeZip(const std::string& path, const std::vector<ZipEntry>& entries)
{
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (!zip)
        return false;
    bool ok = true;
    for (const ZipEntry& entry : entries) {
        zip_fileinfo info{};
        // The negative window bits give raw deflate data without a zlib header, as ZIP needs. Bit
        // 11 of the flags marks the name as UTF-8.
        ok = ok && zipOpenNewFileInZip4_64(zip, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                           entry.stored ? 0 : Z_DEFLATED, entry.stored ? 0 : Z_DEFAULT_COMPRESSION, 0,
                                           -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, 0,
                                           entry.utf8 ? (1 << 11) : 0, 0) == ZIP_OK;
        ok = ok && (entry.data.empty() ||
                    zipWriteInFileInZip(zip, entry.data.data(), static_cast<unsigned>(entry.data.size())) == ZIP_OK);
        ok = ok && zipCloseFileInZip(zip) == ZIP_OK;
    }
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

} // namespace tf::test
