// Feeds arbitrary bytes to the Ogg Vorbis decoder (and, as a WAV file, to the
// encoder) and checks that a conversion either succeeds with a complete output
// file or fails leaving no file behind.
#include "FuzzScratch.h"
#include "SFileSpec.h"
#include "SOggCodec.h"
#include "SString.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

const fs::path& WorkFolder()
{
    return tf::fuzz::ScratchFolder::Get();
}

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// Runs one conversion and checks what it leaves in the folder.
void Convert(bool decode, const uint8_t* data, size_t size, int quality)
{
    const fs::path folder = WorkFolder();
    const fs::path input = folder / "input";
    const fs::path output = folder / "output";
    {
        std::ofstream out(input, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    std::error_code ec;
    fs::remove(output, ec);

    SOggCodec codec;
    const auto q = SOggCodec::eOutputQuality(quality);
    const SFileSpec in(SString::FromUTF8(input.string()));
    const SFileSpec out(SString::FromUTF8(output.string()));
    const short result = decode ? codec.DecodeFile(q, in, out, nullptr) : codec.EncodeFile(q, in, out, nullptr);

    Check(result == 0 || result == kFileNotFoundErr || result == kBadSoundFileErr || result == kBadCompressionErr ||
          result == kWriteErr);
    Check((result == 0) == fs::exists(output));
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        (void)entry;
        ++files;
    }
    Check(files == (result == 0 ? 2u : 1u)); // no temporary file left over
    if (result == 0 && decode) {
        // The header counts exactly the samples that follow it.
        std::ifstream wav(output, std::ios::binary);
        unsigned char header[44] = {};
        wav.read(reinterpret_cast<char*>(header), 44);
        const uint32_t dataBytes = header[40] | (header[41] << 8) | (header[42] << 16) | (uint32_t(header[43]) << 24);
        Check(fs::file_size(output) == 44u + dataBytes);
    }
    fs::remove(output, ec);
}

} // namespace

// libvorbisfile (1.3.7) loses the list of stream serial numbers it has read so
// far when the headers of a stream turn out to be broken (ov_open fails, and
// frees all else): 8 bytes a file, inside the library. Leaks are recorded with
// the short stacks of a library built without frame pointers, so the library
// is named rather than its function. Leaks of our own code still count.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libvorbisfile.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Convert(true, data, size, 1 + int(size % 3));
    Convert(false, data, size, 3);
    return 0;
}
