// SDecryptStream: decrypts a data-file stream (see SCryptoBase) that arrives in
// pieces of any size, such as network reads, and hands the plaintext to a sink.
//
// Bytes are gathered into whole cipher blocks, so a piece may end anywhere. The
// padding can only be recognised at the end of the stream: trailing 0xFE bytes are
// held back (as a count, so memory stays small whatever their number) until a
// later byte shows they were data, and Finish drops those that remain. When the
// stream's last block is the length block that SFileEncrypt adds after a plaintext
// that ends in 0xFE bytes, Finish restores exactly that many bytes instead.
//
// The decrypter and the sink belong to the caller and must outlive the stream.
// One thread at a time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

class SDecrypt;

class SDecryptStream {
public:
    // Receives plaintext in order; returns false to stop the stream (a failed write).
    using Sink = std::function<bool(const uint8_t* bytes, size_t count)>;
    using Block = std::array<uint8_t, 16>;

    SDecryptStream(SDecrypt& cipher, Sink sink);

    // False when decryption or the sink failed; the stream is unusable afterwards.
    bool Write(const uint8_t* bytes, size_t count);
    // Ends the stream. False when the bytes written are not a whole number of
    // blocks, or on a failure as in Write.
    bool Finish();

    // The plaintext block that ends a stream whose plaintext of `length` bytes ends
    // in 0xFE: a marker of 8 bytes and the length, 64 bits little-endian. It is
    // enciphered with the same key as the rest.
    static Block MakeLengthBlock(uint64_t length);
    // Whether a plaintext ending in this byte needs the length block.
    static bool NeedsLengthBlock(uint8_t lastByte);

private:
    bool Commit(const Block& block);
    bool EmitPadBytes(uint64_t count);
    bool Emit(const uint8_t* bytes, size_t count);
    bool Flush();

    SDecrypt& m_Cipher;
    Sink m_Sink;
    bool m_Failed = false;
    // Cipher bytes that do not yet fill a block.
    Block m_Partial{};
    size_t m_PartialCount = 0;
    // The last decrypted block, held back: it may be the length block.
    Block m_Held{};
    bool m_HaveHeld = false;
    // 0xFE bytes decrypted before the held block and not yet handed on.
    uint64_t m_PendingPad = 0;
    // Plaintext bytes handed on (or waiting in m_Out).
    uint64_t m_Emitted = 0;
    std::vector<uint8_t> m_Out;
};
