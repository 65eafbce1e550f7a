// SFileDownloaderBase: the state shared by the file downloaders: the address, the
// destination, whether the body is enciphered in the data-file scheme (see
// SCryptoBase) and with which key, and the text of the last network failure.
//
// The decryption switch and the key must be set before Process; they stay for later
// runs until changed. The key is owned here; copies are not allowed (they would
// share the transfer). One thread at a time.
#pragma once

#include "SDataBlock.h"
#include "SFileProcessor.h"

#include <memory>

class SFileDownloaderBase : public SFileProcessor {
public:
    SFileDownloaderBase(const SFileDownloaderBase&) = delete;
    SFileDownloaderBase& operator=(const SFileDownloaderBase&) = delete;
    ~SFileDownloaderBase() override;

    virtual SString GetLastError() const { return m_LastError; }

    void SetUseDecryption(bool use) { m_UseDecryption = use; }
    bool GetUseDecryption() const { return m_UseDecryption; }
    // Keeps a copy of the key; a null key (or a count of 0) leaves none, and the
    // default key of the scheme applies.
    void SetDecryptionKey(const unsigned char* key, unsigned int keyLength);
    void ResetDecryptionKey() { m_pDecryptionKey.reset(); }

protected:
    SFileDownloaderBase(const SFileSpec& url, const SFileSpec& destination);

    const SFileSpec& GetURL() const { return m_URL; }
    // Null when no key was set.
    const SDataBlock* GetDecryptionKey() const { return m_pDecryptionKey.get(); }
    void SetLastError(const SString& text) { m_LastError = text; }

private:
    SFileSpec m_URL;
    bool m_UseDecryption = false;
    std::unique_ptr<SDataBlock> m_pDecryptionKey;
    SString m_LastError;
};
