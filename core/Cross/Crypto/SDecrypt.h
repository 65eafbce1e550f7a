// SDecrypt: decrypts whole 16-byte blocks of the data-file scheme in memory (see
// SCryptoBase), with the caller's key or the default key. Padding is left in
// place here; SDecryptStream removes it at the end of a stream.
//
// It has no files: Open and Process return false and Close does nothing. A key
// that AES does not accept (a length other than 16, 24 or 32) makes every Decrypt
// fail. Not copyable; one thread at a time.
#pragma once

#include "SCryptoBase.h"

#include <memory>

class SDecrypt : public SCryptoBase {
public:
    // The default key.
    SDecrypt();
    // key: copied; null selects the default key.
    SDecrypt(const unsigned char* key, unsigned int keyLength);
    // key: copied; null or empty selects the default key.
    explicit SDecrypt(const SDataBlock* key);
    ~SDecrypt() override;

    bool Open() override { return false; }
    bool Process() override { return false; }
    void Close() override {}

    // Replaces the block's bytes by their decryption (same size). False, with the
    // block unchanged, when its size is not a multiple of 16.
    bool Decrypt(SDataBlock& data);
    // Decrypts count bytes from input to output (they may be the same buffer);
    // false when count is not a multiple of 16.
    bool Decrypt(const unsigned char* input, unsigned char* output, unsigned long count);
    long GetOptimalBlockSize() const { return kBlockSize; }

private:
    void Initialize();

    struct Cipher;
    std::unique_ptr<Cipher> m_pCipher;
};
