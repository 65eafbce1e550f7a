// The waveform-summary cache file (".ovw"), all values little-endian:
//   0  header: version 1, 0, 0, offset of the info block (20), of the directory (76)
//   20 info block: left peak (f32), right peak (f32), left and right peak times,
//      summary frame size, silence start, minimum silence (f64 each), silence
//      threshold (f32), in silence (u32)
//   76 directory: counts L, R, Z, S, then the offsets of the four arrays
//      (108, 108 + 8L, ... ; 0 for an empty array)
//   108 left frames (L x max f32, min f32), right frames (R x the same),
//      zero crossings (Z x f64), silences (S x start f64, end f64)
// Reading takes the blocks one after the other, as they were written; the
// header and the offsets are not consulted. The file is outside input: the
// counts must fit in the file before anything is allocated for them.
#include "SWaveDataSummary.h"

#include "SDataBlock.h"
#include "SFileOps.h"
#include "SRawFile.h"
#include "SSafeFileWriter.h"
#include "SSoundFile.h"

#include <cmath>
#include <cstring>
#include <type_traits>

namespace {

constexpr uint32_t kSummaryVersion = 1;
constexpr uint32_t kInfoOffset = 20;
constexpr uint32_t kDirectoryOffset = 76;
constexpr uint32_t kDataOffset = 108;
constexpr uint32_t kReadChunk = 1u << 24;

static_assert(sizeof(float) == 4 && sizeof(double) == 8, "the cache stores IEEE 754 single and double values");

// Little-endian encoding, whatever the host's byte order.
class ByteWriter {
public:
    void U32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            m_Bytes.push_back(uint8_t(v >> (8 * i)));
    }
    void U64(uint64_t v)
    {
        for (int i = 0; i < 8; ++i)
            m_Bytes.push_back(uint8_t(v >> (8 * i)));
    }
    void F32(float v)
    {
        uint32_t bits = 0;
        std::memcpy(&bits, &v, 4);
        U32(bits);
    }
    void F64(double v)
    {
        uint64_t bits = 0;
        std::memcpy(&bits, &v, 8);
        U64(bits);
    }
    const std::vector<uint8_t>& Bytes() const { return m_Bytes; }
    void Reserve(size_t n) { m_Bytes.reserve(n); }

private:
    std::vector<uint8_t> m_Bytes;
};

class ByteReader {
public:
    explicit ByteReader(const uint8_t* p) : m_P(p) {}
    uint32_t U32()
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= uint32_t(m_P[i]) << (8 * i);
        m_P += 4;
        return v;
    }
    uint64_t U64()
    {
        uint64_t v = 0;
        for (int i = 0; i < 8; ++i)
            v |= uint64_t(m_P[i]) << (8 * i);
        m_P += 8;
        return v;
    }
    float F32()
    {
        const uint32_t bits = U32();
        float v = 0;
        std::memcpy(&v, &bits, 4);
        return v;
    }
    double F64()
    {
        const uint64_t bits = U64();
        double v = 0;
        std::memcpy(&v, &bits, 8);
        return v;
    }

private:
    const uint8_t* m_P;
};

// Reads exactly size bytes into the block; false on a short read.
bool ReadExact(SRawFile& file, SDataBlock& block, uint64_t size)
{
    if (size > kReadChunk)
        return false;
    return size == 0 || file.Read(block, int32_t(size), true) == int32_t(size);
}

// Reads count elements of elementSize bytes in chunks and decodes each.
template <class Decode> bool ReadArray(SRawFile& file, uint64_t count, uint32_t elementSize, Decode decode)
{
    const uint64_t perChunk = kReadChunk / elementSize;
    SDataBlock block;
    while (count > 0) {
        const uint64_t n = std::min(count, perChunk);
        if (!ReadExact(file, block, n * elementSize))
            return false;
        ByteReader reader(block.GetPtr());
        for (uint64_t i = 0; i < n; ++i)
            decode(reader);
        count -= n;
    }
    return true;
}

} // namespace

bool SWaveDataSummary::SaveToFile(const SFileSpec& file) const
{
    if (!file.IsValid())
        return false;
    const uint64_t L = m_Left.size(), R = m_Right.size(), Z = m_ZeroCrossings.size(), S = m_Silences.size();
    const uint64_t total = kDataOffset + 8 * (L + R + Z) + 16 * S;
    if (total > UINT32_MAX)
        return false; // the directory's offsets are 32-bit
    ByteWriter out;
    out.Reserve(size_t(total));
    out.U32(kSummaryVersion);
    out.U32(0);
    out.U32(0);
    out.U32(kInfoOffset);
    out.U32(kDirectoryOffset);
    out.F32(m_LeftPeak);
    out.F32(m_RightPeak);
    out.F64(m_LeftPeakTime);
    out.F64(m_RightPeakTime);
    out.F64(m_SummaryFrameSize.GetDoubleValue());
    out.F64(m_SilenceStart.GetDoubleValue());
    out.F64(m_MinimumSilence.GetDoubleValue());
    out.F32(m_SilenceThreshold);
    out.U32(m_bInSilence ? 1 : 0);
    out.U32(uint32_t(L));
    out.U32(uint32_t(R));
    out.U32(uint32_t(Z));
    out.U32(uint32_t(S));
    out.U32(L > 0 ? kDataOffset : 0);
    out.U32(R > 0 ? uint32_t(kDataOffset + 8 * L) : 0);
    out.U32(Z > 0 ? uint32_t(kDataOffset + 8 * (L + R)) : 0);
    out.U32(S > 0 ? uint32_t(kDataOffset + 8 * (L + R + Z)) : 0);
    for (const auto* frames : {&m_Left, &m_Right})
        for (const Frame& f : *frames) {
            out.F32(f.first);
            out.F32(f.second);
        }
    for (double t : m_ZeroCrossings)
        out.F64(t);
    for (const Silence& s : m_Silences) {
        out.F64(s.first);
        out.F64(s.second);
    }
    const std::vector<uint8_t>& bytes = out.Bytes();
    return SSafeFileWriter::WriteWhole(file.GetPath().ToUTF8(), bytes.data(), bytes.size(),
                                       SSafeFileWriter::Options()) == 0;
}

bool SWaveDataSummary::LoadFromFile(const SFileSpec& file)
{
    m_Left.clear();
    m_Right.clear();
    m_ZeroCrossings.clear();
    m_Silences.clear();
    SetLoadState(kLoading);
    const auto fail = [this] {
        SetLoadState(kLoadFailed);
        return false;
    };

    SRawFile raw;
    if (!file.IsValid() || !file.IsFile() || !raw.Open(kReadPermission, true, file))
        return fail();
    const int64_t size = raw.GetFileSize();
    SDataBlock head;
    if (size < int64_t(kDataOffset) || !ReadExact(raw, head, kDataOffset))
        return fail();

    ByteReader info(head.GetPtr() + kInfoOffset);
    const float leftPeak = info.F32();
    const float rightPeak = info.F32();
    const double leftPeakTime = info.F64();
    const double rightPeakTime = info.F64();
    const double frameSize = info.F64();
    const double silenceStart = info.F64();
    const double minimumSilence = info.F64();
    const float threshold = info.F32();
    const uint32_t inSilence = info.U32();
    ByteReader directory(head.GetPtr() + kDirectoryOffset);
    const uint64_t L = directory.U32(), R = directory.U32(), Z = directory.U32(), S = directory.U32();

    // Counts that do not fit in the file, or a frame size that no summary
    // has, mark a damaged file: nothing is allocated for it.
    const uint64_t needed = kDataOffset + 8 * (L + R + Z) + 16 * S;
    if (needed > uint64_t(size) || !std::isfinite(frameSize) || !(frameSize > 0.0))
        return fail();

    try {
        m_Left.reserve(size_t(L));
        m_Right.reserve(size_t(R));
        m_ZeroCrossings.reserve(size_t(Z));
        m_Silences.reserve(size_t(S));
    } catch (const std::exception&) {
        return fail();
    }
    const auto frame = [](Frames& into) {
        return [&into](ByteReader& r) {
            const float maximum = r.F32();
            into.emplace_back(maximum, r.F32());
        };
    };
    if (!ReadArray(raw, L, 8, frame(m_Left)) || !ReadArray(raw, R, 8, frame(m_Right)) ||
        !ReadArray(raw, Z, 8, [this](ByteReader& r) { m_ZeroCrossings.push_back(r.F64()); }) ||
        !ReadArray(raw, S, 16, [this](ByteReader& r) {
            const double start = r.F64();
            m_Silences.emplace_back(start, r.F64());
        }))
        return fail();

    m_LeftPeak = leftPeak;
    m_RightPeak = rightPeak;
    m_LeftPeakTime = leftPeakTime;
    m_RightPeakTime = rightPeakTime;
    m_SummaryFrameSize = STime(frameSize);
    m_SilenceStart = STime(silenceStart);
    m_MinimumSilence = STime(minimumSilence);
    m_SilenceThreshold = threshold;
    m_bInSilence = inSilence != 0;
    m_DisplayFrameLength = m_SummaryFrameSize;
    raw.Close();
    SetLoadState(kLoaded);
    return true;
}

SFileSpec SWaveDataSummary::GetCacheFile(const SSoundFile& soundFile)
{
    SFileSpec cache = soundFile.GetFile();
    // A sound file that already ends in ".ovw" has no cache: it would be its own.
    if (cache.SetFileNameExtension(SString(u"ovw")) != 0 || cache.GetPath() == soundFile.GetFile().GetPath())
        return SFileSpec();
    return cache;
}

bool SWaveDataSummary::SaveToFile(const SSoundFile& soundFile) const
{
    return SaveToFile(GetCacheFile(soundFile));
}

bool SWaveDataSummary::LoadFromFile(const SSoundFile& soundFile)
{
    const SFileSpec cache = GetCacheFile(soundFile);
    if (!cache.IsValid() || !cache.Exists())
        return false;
    if (LoadFromFile(cache))
        return true;
    DeleteCacheFile(cache);
    return false;
}

bool SWaveDataSummary::DeleteCacheFile(const SSoundFile& soundFile)
{
    return DeleteCacheFile(GetCacheFile(soundFile));
}

bool SWaveDataSummary::DeleteCacheFile(const SFileSpec& file)
{
    return file.IsValid() && SFileOps(file).Delete(nullptr) == 0;
}
