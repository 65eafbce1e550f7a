// Shared by the fuzz targets that need files on disk: one scratch folder per
// process, below $TMPDIR (or /tmp), removed with everything in it when the
// process ends normally. A crashing run leaves it behind with the input that
// crashed; scripts/fuzz.sh gives each run its own TMPDIR and removes that.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace tf::fuzz {

class ScratchFolder {
public:
    // The process's folder, created on first use. Aborts when it cannot be.
    static const std::filesystem::path& Get()
    {
        // A function-local static: made on first use, destroyed at exit after
        // every later static, while its path is still alive.
        static const ScratchFolder folder;
        return folder.m_Path;
    }

    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

private:
    ScratchFolder()
    {
        std::error_code ec;
        std::string pattern = (std::filesystem::temp_directory_path(ec) / "tf-fuzz-XXXXXX").string();
        if (ec || ::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        m_Path = pattern;
    }
    ~ScratchFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_Path, ec);
    }

    std::filesystem::path m_Path;
};

} // namespace tf::fuzz
