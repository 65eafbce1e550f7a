// Project documents and the "TNR4" chunk from outside: the input is opened
// as a project file (".seq") and, carried in the "TNR4" chunk of a WAV file,
// as an embedded project. A project that opens must save, and what it saved
// must open again and save the same document (a save is a fixed point).
// Aborts when a saved project does not open, when the second save differs
// from the first, or on any crash, leak or undefined behaviour.
#include "FuzzScratch.h"
#include "FuzzXML.h"
#include "REVODatabase.h"
#include "SBroadcast.h"
#include "SDataBlock.h"
#include "SProjectData.h"
#include "SProjectSaveType.h"
#include "SSoundFileMgr.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

void WriteFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
}

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void Put32(std::string& bytes, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A WAV file of 16 silent mono samples with the input as its "TNR4" chunk.
std::string WavWithChunk(const uint8_t* data, size_t size)
{
    std::string body = "WAVEfmt ";
    Put32(body, 16);
    body += std::string("\x01\x00\x01\x00", 4);
    Put32(body, 8000);
    Put32(body, 16000);
    body += std::string("\x02\x00\x10\x00", 4);
    body += "data";
    Put32(body, 32);
    body += std::string(32, '\0');
    body += "TNR4";
    Put32(body, static_cast<uint32_t>(size));
    body.append(reinterpret_cast<const char*>(data), size);
    if (size % 2 != 0)
        body += '\0';
    std::string file = "RIFF";
    Put32(file, static_cast<uint32_t>(body.size()));
    return file + body;
}

SFileSpec Spec(const std::filesystem::path& path)
{
    return SFileSpec(SString::FromUTF8(path.string()));
}

// What the program does when its last document closes: the documents' sound
// files leave the manager. Without it the next project opened would find the
// files of the one before (a file of the list without a path would be listed
// twice) and save them too.
void CloseDocumentFiles()
{
    SSoundFileMgr::Get()->CloseAllSoundFiles(SSoundFileFlags(SSoundFileFlags::kDocumentUsage), false, true);
}

// Opens the file; when it opens, saves it, opens the save and saves again:
// both saves must be equal.
void RoundTrip(const std::filesystem::path& input)
{
    const auto& folder = tf::fuzz::ScratchFolder::Get();
    std::string first;
    {
        SProjectData project;
        eProjectSaveType saveType = kSaveTypeNone;
        if (project.Open(Spec(input), SBitFlags(0), saveType) != 0)
            return;
        if (project.Save(Spec(folder / "first.seq")) != 0)
            std::abort();
        first = ReadFile(folder / "first.seq");
    }
    CloseDocumentFiles();
    SProjectData again;
    eProjectSaveType saveType = kSaveTypeNone;
    if (again.Open(Spec(folder / "first.seq"), SBitFlags(0), saveType) != 0)
        std::abort();
    if (again.Save(Spec(folder / "second.seq")) != 0 || ReadFile(folder / "second.seq") != first)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!tf::fuzz::StartXML() || size > (1u << 20))
        return 0;
    const auto& folder = tf::fuzz::ScratchFolder::Get();
    WriteFile(folder / "input.seq", std::string(reinterpret_cast<const char*>(data), size));
    RoundTrip(folder / "input.seq");
    CloseDocumentFiles();
    WriteFile(folder / "input.wav", WavWithChunk(data, size));
    RoundTrip(folder / "input.wav");
    SBroadcast::Get()->BroadcastAllWaiting();
    SSoundFileMgr::Destroy();
    return 0;
}
