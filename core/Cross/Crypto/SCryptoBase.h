// SCryptoBase: the key handling shared by the block-cipher classes (SDecrypt,
// SFileEncrypt, SFileDecrypt), and the file pair of the whole-file ones.
//
// The system's data files (enciphered XML documents, library block files, update
// packages, downloaded files) use one scheme: AES with 16-byte blocks in ECB mode,
// no initialisation vector, the plaintext of a run padded with 0xFE bytes to whole
// blocks, no header and no stored length. The key is the caller's (16, 24 or 32
// bytes) or, when the caller gives none, the default key: the MD5 digest of the
// machine-wide setting "cipher_key_text" (SAppPrefs), built on first use and kept by
// the object.
//
// A plaintext that itself ends in 0xFE bytes cannot be told from its padding in
// that scheme. Files this system writes keep such bytes with one extra enciphered
// block at the end that holds the plaintext's length (see SDecryptStream); every
// other file is written exactly in the scheme above.
//
// Not copyable; one thread at a time.
#pragma once

#include "SDataBlock.h"
#include "SFileProcessor.h"
#include "SRawFile.h"

#include <cstdint>
#include <memory>

class SCryptoBase : public SFileProcessor {
public:
    static constexpr uint32_t kBlockSize = 16;
    static constexpr uint8_t kPadByte = 0xFE;
    static constexpr uint32_t kDefaultKeyLength = 16;

    SCryptoBase(const SCryptoBase&) = delete;
    SCryptoBase& operator=(const SCryptoBase&) = delete;
    ~SCryptoBase() override;

protected:
    // key: the caller's key bytes, copied; null (or a count of 0) selects the
    // default key.
    SCryptoBase(const SFileSpec& source, const SFileSpec& destination, const unsigned char* key,
                unsigned int keyLength);

    // The caller's key, or the default key when none was given.
    const uint8_t* GetKeyBytes();
    uint32_t GetKeyLength() const;

    // Opens the source for reading and the destination as a whole-file write (a
    // temporary file beside it, see SRawFile): an existing destination stays as it
    // was until CommitDestination puts the finished file in its place.
    bool OpenFiles();
    // ok: the run succeeded; then the destination is moved into place (false when
    // that fails). Otherwise the temporary file is removed. Closes the source too.
    bool CommitDestination(bool ok);
    void CloseFiles();

    SRawFile m_SourceFile;
    SRawFile m_DestinationFile;

private:
    std::unique_ptr<SDataBlock> m_pCallerKey;
    // The default key, null until first needed.
    std::unique_ptr<uint8_t[]> m_pKeyBytes;
    uint32_t m_KeyLength = 0;
};
