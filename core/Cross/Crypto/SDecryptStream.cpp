/*
 * Turns cipher bytes arriving in pieces into plaintext for a sink, without passing on the padding.
 * Write fills whole blocks, decrypts them and always keeps the newest one in m_Held; the block
 * before it goes through Commit, which separates data from trailing pad bytes. Emit and
 * EmitPadBytes collect output in m_Out, and Flush passes it to the sink. Finish must come last,
 * since only then is it known whether the held block is data or the length block.
 */
#include "SDecryptStream.h"

#include "SDecrypt.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr size_t kBlock = SCryptoBase::kBlockSize;
constexpr uint8_t kPad = SCryptoBase::kPadByte;
// Plaintext gathered before it goes to the sink.
constexpr size_t kFlushSize = 65536;
// Decrypted per step of Write.
constexpr size_t kStepBlocks = 2048;
constexpr uint8_t kLengthMarker[8] = {0x00, 'L', 'E', 'N', 'G', 'T', 'H', 0x01};

} // namespace

SDecryptStream::SDecryptStream(SDecrypt& cipher, Sink sink) : m_Cipher(cipher), m_Sink(std::move(sink))
{
    m_Out.reserve(kFlushSize);
}

SDecryptStream::Block SDecryptStream::MakeLengthBlock(uint64_t length)
{
    Block block{};
    std::memcpy(block.data(), kLengthMarker, sizeof kLengthMarker);
    // Lowest byte first: a length of 300 (0x012C) stores 0x2C, 0x01 and six zero bytes.
    for (size_t i = 0; i < 8; ++i)
        block[8 + i] = static_cast<uint8_t>(length >> (8 * i));
    return block;
}

bool SDecryptStream::NeedsLengthBlock(uint8_t lastByte)
{
    // Any other last byte stops the backward scan in Commit, so the end of the plaintext is found
    // without help.
    return lastByte == kPad;
}

bool SDecryptStream::Write(const uint8_t* bytes, size_t count)
{
    if (m_Failed)
        return false;
    std::vector<uint8_t> work;
    while (count > 0) {
        // Top up a partial block first, then take whole blocks straight from the input.
        if (m_PartialCount > 0 || count < kBlock) {
            // With 10 bytes waiting and 40 arriving, 6 complete the block, 32 go through the other
            // branch as two blocks, and the last 2 wait in m_Partial.
            const size_t take = std::min(kBlock - m_PartialCount, count);
            std::memcpy(m_Partial.data() + m_PartialCount, bytes, take);
            m_PartialCount += take;
            bytes += take;
            count -= take;
            if (m_PartialCount < kBlock)
                break;
            work.assign(m_Partial.begin(), m_Partial.end());
            m_PartialCount = 0;
        } else {
            const size_t whole = std::min(count / kBlock, kStepBlocks) * kBlock;
            work.assign(bytes, bytes + whole);
            bytes += whole;
            count -= whole;
        }
        if (!m_Cipher.Decrypt(work.data(), work.data(), work.size())) {
            m_Failed = true;
            return false;
        }
        for (size_t at = 0; at < work.size(); at += kBlock) {
            // A newer block proves that the held one was not the last, so it can be committed as
            // ordinary plaintext.
            if (m_HaveHeld && !Commit(m_Held))
                return false;
            std::memcpy(m_Held.data(), work.data() + at, kBlock);
            m_HaveHeld = true;
        }
    }
    return Flush();
}

bool SDecryptStream::Finish()
{
    if (m_Failed || m_PartialCount != 0) {
        m_Failed = true;
        return false;
    }
    if (m_HaveHeld) {
        m_HaveHeld = false;
        // Size of the padded plaintext: all that was emitted plus the pad bytes still counted.
        const uint64_t before = m_Emitted + m_PendingPad;
        uint64_t length = 0;
        for (size_t i = 0; i < 8; ++i)
            length |= static_cast<uint64_t>(m_Held[8 + i]) << (8 * i);
        // The marker alone is not enough: the length must also fit what was decrypted, with less
        // than one block of padding. For 20 bytes ending in three 0xFE, 17 are emitted and 15
        // pending, so before is 32; length 20 passes and 3 pad bytes are restored.
        const bool lengthBlock = std::memcmp(m_Held.data(), kLengthMarker, sizeof kLengthMarker) == 0 &&
                                 length >= m_Emitted && length <= before && before - length < kBlock;
        if (lengthBlock) {
            if (!EmitPadBytes(length - m_Emitted))
                return false;
        } else if (!Commit(m_Held)) {
            return false;
        }
        // What is still held back now is padding.
        m_PendingPad = 0;
    }
    return Flush();
}

bool SDecryptStream::Commit(const Block& block)
{
    size_t end = kBlock;
    while (end > 0 && block[end - 1] == kPad)
        --end;
    if (end == 0) {
        m_PendingPad += kBlock;
        return true;
    }
    // The pending pad bytes turned out to be data, and they precede this block, so they go out
    // first.
    if (!EmitPadBytes(m_PendingPad) || !Emit(block.data(), end))
        return false;
    m_PendingPad = kBlock - end;
    return true;
}

bool SDecryptStream::EmitPadBytes(uint64_t count)
{
    while (count > 0) {
        // Never zero, because Emit and this loop both flush as soon as m_Out reaches kFlushSize.
        const size_t room = kFlushSize - m_Out.size();
        const size_t take = static_cast<size_t>(std::min<uint64_t>(count, room));
        m_Out.insert(m_Out.end(), take, kPad);
        m_Emitted += take;
        count -= take;
        if (m_Out.size() >= kFlushSize && !Flush())
            return false;
    }
    return true;
}

bool SDecryptStream::Emit(const uint8_t* bytes, size_t count)
{
    m_Out.insert(m_Out.end(), bytes, bytes + count);
    m_Emitted += count;
    return m_Out.size() < kFlushSize || Flush();
}

bool SDecryptStream::Flush()
{
    if (m_Failed)
        return false;
    if (!m_Out.empty()) {
        if (!m_Sink(m_Out.data(), m_Out.size())) {
            m_Failed = true;
            return false;
        }
        m_Out.clear();
    }
    return true;
}
