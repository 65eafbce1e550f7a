// SFileDecrypt: writes the plaintext of an encrypted file (see SFileEncrypt and
// SCryptoBase) into a second file, with optional progress and cancel.
//
// Trailing 0xFE bytes are taken for padding at the end of the file only (see
// SDecryptStream), whatever the size of the last chunk; the length block of this
// system's own files restores a plaintext that ends in 0xFE. A file whose size is
// not a whole number of 16-byte blocks fails. A wrong key is not detected: it gives
// garbage of about the right length.
//
// The destination is written beside itself and moved into place when Process
// succeeds; a failed or cancelled run leaves an existing destination as it was.
//
// Order: construct, Open, Process (or Decrypt), Close. One thread at a time.
#pragma once

#include "SCryptoBase.h"

#include <array>
#include <cstdint>
#include <vector>

class SFileDecrypt : public SCryptoBase {
public:
    static constexpr uint32_t kChunkSize = 16384;

    // key: copied; null selects the default key. extra: 4 bytes kept for callers
    // (copied when not null); no operation here uses them.
    SFileDecrypt(const SFileSpec& source, const SFileSpec& destination, const unsigned char* key = nullptr,
                 unsigned int keyLength = 0, const unsigned char* extra = nullptr);
    ~SFileDecrypt() override;

    bool Open() override;
    // True when the whole file was decrypted and the destination is in place.
    bool Process() override;
    void Close() override;
    bool Decrypt() { return Process(); }

    // Decrypts the source file into memory instead of the destination (which may be
    // an empty spec; no file is written). False when the file cannot be read, is
    // larger than maxBytes, or is not a whole number of blocks.
    bool DecryptToMemory(std::vector<uint8_t>& plaintext, uint64_t maxBytes);
    const std::array<uint8_t, 4>& GetExtra() const { return m_Extra; }

private:
    std::array<uint8_t, 4> m_Extra{};
};
