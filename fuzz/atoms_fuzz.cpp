// Feeds arbitrary bytes to the readers of the movie layer: as an atom
// container, as the contents of a user-data list, as the contents of a movie
// box and as a whole movie file. Every reader either refuses the bytes or
// gives a structure that writes back to bytes it reads again unchanged.
#include "FuzzScratch.h"
#include "SAtomParams.h"
#include "SFileSpec.h"
#include "SMemoryHandle.h"
#include "SMovieFile.h"
#include "SString.h"
#include "SUserData.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

const fs::path& WorkFile()
{
    static const fs::path file = tf::fuzz::ScratchFolder::Get() / "input.mov";
    return file;
}

// Reads every parameter form of every atom of the tree.
void Visit(SAtomParams& params, int depth)
{
    for (QTAtomType type = params.FirstParamType(); type != 0; type = params.NextParamType(type)) {
        for (long index = 1; index <= params.HasParamType(type); ++index) {
            params.GetLongParam(type, index);
            params.GetShortParam(type, index);
            params.GetDoubleParam(type, index);
            params.GetRangeParam(type, index);
            params.GetRectParam(type, index);
            SString text;
            params.GetStringParam(type, text, index);
            if (char** handle = params.GetHandleParam(type, index))
                SMemoryHandle::Release(handle);
            const long saved = params.Atom();
            params.SetAtom(params.GetParamAtom(type, index));
            if (depth < SAtomContainer::kMaxDepth)
                Visit(params, depth + 1);
            params.SetAtom(saved);
        }
    }
}

void FuzzContainer(const uint8_t* data, size_t size)
{
    std::unique_ptr<SAtomContainer> container = SAtomContainer::Parse(data, size);
    if (!container)
        return;
    const std::vector<uint8_t> flat = container->Flatten();
    Check(flat.size() == size);
    const auto again = SAtomContainer::Parse(flat.data(), flat.size());
    Check(again && again->Flatten() == flat);
    SAtomParams params;
    params.SetContainer(container.release(), true);
    Visit(params, 0);
    params.GetContainerVersionTag();
}

void FuzzUserData(const uint8_t* data, size_t size)
{
    SUserData list;
    if (!list.Parse(data, size))
        return;
    const SUserData::Bytes flat = list.Flatten();
    SUserData again;
    Check(again.Parse(flat.data(), flat.size()) && again.Flatten() == flat && again.Count() == list.Count());
}

void FuzzMovie(const uint8_t* data, size_t size)
{
    SUserData userData;
    std::vector<SMovieFile::Track> tracks;
    SMovieFile::ParseMovieBox(data, size, userData, tracks);

    {
        std::ofstream out(WorkFile(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    const SFileSpec spec(SString::FromUTF8(WorkFile().string()));
    SMovieFile file;
    if (file.Read(spec) == 0) {
        // A movie read whole takes its own user data back, and reads the same afterwards.
        Check(SMovieFile::WriteUserData(spec, file.UserData()) == 0);
        SMovieFile reread;
        Check(reread.Read(spec) == 0 && reread.UserData().Flatten() == file.UserData().Flatten());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzContainer(data, size);
    FuzzUserData(data, size);
    FuzzMovie(data, size);
    return 0;
}
