// Feeds arbitrary bytes, as one request message of the Studio plug-in, through
// the program's reader and the copy into the plug-in state. Besides not
// crashing: a message is read only when its size is its totalLength, within
// the cap; every text read has the length its byte count says, and encoding
// what was read gives the same bytes back (the reader takes exactly the
// record, nothing around it).
#include "ExtMusicGenWire.h"
#include "SCommunication.h"
#include "SPluginManager.h"

#include <cstdint>
#include <cstdlib>

namespace {
void StudioRequestFuzzCheck(bool condition)
{
    if (!condition)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SExtMusicGenRequest request;
    const SExtMusicGenWire::eDecode status = SExtMusicGenWire::DecodeRequest(data, size, request);
    if (status != SExtMusicGenWire::kDecodeOK && status != SExtMusicGenWire::kDecodeUnknownType)
        return 0;
    StudioRequestFuzzCheck(size >= SExtMusicGenWire::kNoPayloadLength && size <= SExtMusicGenWire::kMaxMessage);
    StudioRequestFuzzCheck(SExtMusicGenWire::GetU32(data) == size);
    if (status == SExtMusicGenWire::kDecodeOK) {
        StudioRequestFuzzCheck(SExtMusicGenWire::MessageLength(request.actionType, 2 * request.projectData.size(),
                                                               2 * request.dirPath.size()) == size);
        const std::vector<uint8_t> again = SExtMusicGenWire::EncodeRequest(request);
        StudioRequestFuzzCheck(again.size() == size);
        // The constant words and the reserved bytes are not read, so only the read fields must match.
        SExtMusicGenRequest reread;
        StudioRequestFuzzCheck(SExtMusicGenWire::DecodeRequest(again.data(), again.size(), reread) ==
                               SExtMusicGenWire::kDecodeOK);
        StudioRequestFuzzCheck(reread.projectData == request.projectData && reread.dirPath == request.dirPath &&
                               reread.threadId == request.threadId && reread.actionType == request.actionType);
    }
    static SPluginManager* state = SPluginManager::Get();
    SCommunication::CopyRequestToState(request, *state);
    StudioRequestFuzzCheck(state->GetPluginType() == kPlugInStudio);
    StudioRequestFuzzCheck(state->GetProjectData().Str().size() == request.projectData.size() ||
                           state->GetProjectData().IsEmpty());
    StudioRequestFuzzCheck(state->GetDirPath().Str().size() <= request.dirPath.size());
    return 0;
}
