// ZIP archives from the network (update packages, block files): expanding any
// archive must neither crash nor write outside the destination folder, and entry
// names must split into plain parts below it.
#include "FuzzScratch.h"
#include "SFileDecompressor.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

void CheckName(const std::string& name)
{
    std::vector<std::string> parts;
    bool folder = false;
    for (int utf8 = 0; utf8 < 2; ++utf8) {
        if (!SFileDecompressor::SplitEntryName(name, utf8 != 0, parts, folder))
            continue;
        for (const std::string& part : parts) {
            if (part.empty() || part == "." || part == ".." ||
                part.find_first_of(std::string("/\\\0", 3)) != std::string::npos)
                std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Entry names as they may stand in an archive.
    CheckName(std::string(reinterpret_cast<const char*>(data), std::min<size_t>(size, 512)));

    const fs::path& root = tf::fuzz::ScratchFolder::Get();
    const fs::path archive = root / "input.zip";
    const fs::path destination = root / "work" / "dest";
    fs::remove_all(root / "work");
    fs::create_directories(destination);
    {
        std::ofstream out(archive, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }

    SFileDecompressor zip(SFileSpec(SString::FromUTF8(archive.string())),
                          SFileSpec(SString::FromUTF8(destination.string() + "/"), true));
    zip.SetMaxExpandedSize(1 << 20);
    if (zip.Open())
        zip.Process();
    zip.Close();

    // Nothing may appear beside the destination.
    for (const auto& entry : fs::directory_iterator(root / "work"))
        if (entry.path() != destination)
            std::abort();
    fs::remove_all(root / "work");
    fs::remove(archive);
    return 0;
}
