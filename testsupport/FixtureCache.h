// Fixtures made by outside tools (movies by ffmpeg, generated files) once per
// build and shared by every test process that wants them.
//
// CTest runs test programs side by side, and the tests of a suite that opens
// the audio device each in a process of its own, so a fixture that a suite
// makes in SetUpTestSuite would otherwise be made again and again. Here
// a fixture lives in a folder "test-cache/<name>-<key>" of the build folder,
// where the key is a digest of its recipe: a changed recipe makes a new
// folder, never reuses a stale one. The first process to want a fixture makes
// it in a ".partial" folder under an exclusive lock and renames the folder
// into place, so that processes running side by side neither make it twice
// nor see a half-made one. A failed make leaves nothing behind.
//
// Cached files are shared: a test that changes one works on its own copy
// (SharedFile hands out copies).
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace tf::test {

// 64-bit FNV-1a, continued from `hash`.
inline uint64_t FixtureDigest(const void* data, size_t size, uint64_t hash = 14695981039346656037ull)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) {
        hash ^= bytes[i];
        hash *= 1099511628211ull;
    }
    return hash;
}

inline std::string FixtureHex(uint64_t value)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string text(16, '0');
    for (int i = 15; i >= 0; --i, value >>= 4)
        text[size_t(i)] = kDigits[value & 15];
    return text;
}

// The digest of a file's contents, as text; empty when it cannot be read.
inline std::string FixtureFileDigest(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return {};
    uint64_t hash = FixtureDigest(nullptr, 0);
    char buffer[1 << 16];
    while (in) {
        in.read(buffer, sizeof buffer);
        hash = FixtureDigest(buffer, size_t(in.gcount()), hash);
    }
    return FixtureHex(hash);
}

// What identifies the installed program `program` (found on PATH): its path,
// size and modification time, so that an upgraded tool makes fresh fixtures.
inline std::string FixtureToolStamp(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= folders.size()) {
        const size_t end = std::min(folders.find(':', start), folders.size());
        const std::string candidate = folders.substr(start, end - start) + "/" + program;
        struct stat info {};
        if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode))
            return candidate + ":" + std::to_string(info.st_size) + ":" + std::to_string(info.st_mtim.tv_sec) + "." +
                   std::to_string(info.st_mtim.tv_nsec);
        start = end + 1;
    }
    return program + ":missing";
}

// The recipe of a command line for a cached fixture: the program's stamp and
// every argument, where an argument naming an existing file stands for that
// file's contents (so that inputs written to a temporary folder of each
// process give the same recipe). The argument at index `output` (the file the
// command writes, if any) is left out.
inline std::string CommandRecipe(const std::vector<std::string>& args, std::optional<size_t> output = std::nullopt)
{
    std::string recipe = args.empty() ? std::string() : FixtureToolStamp(args.front());
    for (size_t i = 1; i < args.size(); ++i) {
        recipe += '\n';
        if (output && i == *output) {
            recipe += "<output>";
            continue;
        }
        std::error_code error;
        if (args[i].find('/') != std::string::npos && std::filesystem::is_regular_file(args[i], error))
            recipe += "<file " + FixtureFileDigest(args[i]) + ">";
        else
            recipe += args[i];
    }
    return recipe;
}

// The folder of the fixture `name` made by `make` for `recipe`: `make` fills
// the empty folder it is given and returns true when all is made. The folder
// is made once per build folder and recipe; nullopt when making fails.
inline std::optional<std::filesystem::path>
SharedFixture(const std::string& name, const std::string& recipe,
              const std::function<bool(const std::filesystem::path&)>& make)
{
    namespace fs = std::filesystem;
    const fs::path root = fs::path(TF_BINARY_DIR) / "test-cache";
    const std::string entry = name + "-" + FixtureHex(FixtureDigest(recipe.data(), recipe.size()));
    const fs::path folder = root / entry;
    std::error_code error;
    if (fs::is_directory(folder, error))
        return folder;
    fs::create_directories(root, error);

    // The lock file stays: removing it could let two makers hold locks on
    // different files of one name.
    const fs::path lockPath = root / (entry + ".lock");
    const int lock = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (lock < 0)
        return std::nullopt;
    while (::flock(lock, LOCK_EX) != 0 && errno == EINTR) {
    }
    std::optional<fs::path> made;
    if (fs::is_directory(folder, error)) {
        made = folder; // another process made it while this one waited
    } else {
        // Only the lock's holder touches the partial folder, so what is there
        // is left from a maker that was killed.
        const fs::path partial = root / (entry + ".partial");
        fs::remove_all(partial, error);
        if (fs::create_directory(partial, error) && make(partial)) {
            fs::rename(partial, folder, error);
            if (!error)
                made = folder;
        }
        if (!made)
            fs::remove_all(partial, error);
    }
    ::close(lock);
    return made;
}

// Puts at `output` a copy of the file that `make` writes to the path it is
// given, made once per build folder for `recipe` (the output's extension is
// kept, since tools choose a file's format by it). True when the copy is there.
inline bool SharedFile(const std::string& recipe, const std::filesystem::path& output,
                       const std::function<bool(const std::filesystem::path&)>& make)
{
    namespace fs = std::filesystem;
    const std::string extension = output.extension().string();
    const std::string file = "made" + extension;
    // Named by the recipe alone, so that tests asking for one file under
    // different names share it.
    const std::optional<fs::path> folder =
        SharedFixture("file" + extension, recipe + "\n" + extension,
                      [&](const fs::path& partial) { return make(partial / file); });
    if (!folder)
        return false;
    std::error_code error;
    fs::copy_file(*folder / file, output, fs::copy_options::overwrite_existing, error);
    return !error;
}

// Runs a command whose argument at index `output` is the file it writes, once
// per build folder for the same command and inputs; `run` runs the command
// line it is given. Puts a copy of the file at the path the arguments name.
inline bool SharedCommandOutput(std::vector<std::string> args, size_t output,
                                const std::function<bool(const std::vector<std::string>&)>& run)
{
    const std::filesystem::path target = args.at(output);
    return SharedFile(CommandRecipe(args, output), target, [&](const std::filesystem::path& made) {
        args[output] = made.string();
        return run(args);
    });
}

} // namespace tf::test
