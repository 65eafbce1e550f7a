// Feeds arbitrary bytes to the reading of a layer mix's 180-byte record.
// Besides not crashing: a record read describes at most ten layers and a name
// of at most 64 units, and written again it reads back as the same mix.
#include "SLayerMix.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
void Check(bool condition)
{
    if (!condition)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> buffer(data, data + size);
    SLayerMix mix;
    if (!mix.Serialize(true, buffer.data(), static_cast<int32_t>(buffer.size())))
        return 0;
    Check(mix.GetLayersUsed() <= SLayerMix::kMaxLayers);
    Check(mix.GetName().Length() <= static_cast<uint32_t>(SLayerMix::kMaxRecordNameUnits));
    std::array<uint8_t, SLayerMix::kSerializeBufSize> record{};
    Check(mix.Serialize(false, record.data(), SLayerMix::kSerializeBufSize));
    SLayerMix again;
    Check(again.Serialize(true, record.data(), SLayerMix::kSerializeBufSize));
    Check(again == mix);
    return 0;
}
