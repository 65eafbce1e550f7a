// SFileEncrypt: writes the encrypted form of a whole file into a second file,
// chunk by chunk, with optional progress and cancel (see SCryptoBase for the
// scheme).
//
// The encrypted file is the plaintext cut into chunks of 16384 bytes, each chunk
// enciphered on its own; the last, shorter chunk is padded with 0xFE bytes to a
// whole number of 16-byte blocks. When the plaintext ends in 0xFE one enciphered
// length block follows (see SDecryptStream), so that the bytes survive decryption.
//
// The destination is written beside itself and moved into place when Process
// succeeds; a failed or cancelled run leaves an existing destination as it was.
// The source and the destination may be the same file.
//
// Order: construct, Open, Process (or Encrypt), Close. One thread at a time.
#pragma once

#include "SCryptoBase.h"

#include <cstddef>
#include <vector>

class SFileEncrypt : public SCryptoBase {
public:
    static constexpr uint32_t kChunkSize = 16384;

    // key: copied; null selects the default key.
    SFileEncrypt(const SFileSpec& source, const SFileSpec& destination, const unsigned char* key = nullptr,
                 unsigned int keyLength = 0);
    ~SFileEncrypt() override;

    // Opens the source for reading and starts the destination; false when either fails.
    bool Open() override;
    // True when the whole file was encrypted and the destination is in place.
    bool Process() override;
    void Close() override;
    bool Encrypt() { return Process(); }

    // The encrypted form of bytes in memory, exactly as Process would write a file
    // of them; no file is touched, so the source and destination may be empty
    // specs. False when the key is refused.
    bool EncryptMemory(const uint8_t* bytes, size_t count, std::vector<uint8_t>& encrypted);
};
