/*
 * Keeps the address both as the base class's source and in m_URL, and replaces the decryption key
 * as a whole.
 */
#include "SFileDownloaderBase.h"

SFileDownloaderBase::SFileDownloaderBase(const SFileSpec& url, const SFileSpec& destination)
    : SFileProcessor(url, destination), m_URL(url)
{
}

SFileDownloaderBase::~SFileDownloaderBase() = default;

void SFileDownloaderBase::SetDecryptionKey(const unsigned char* key, unsigned int keyLength)
{
    m_pDecryptionKey.reset();
    if (key && keyLength > 0)
        m_pDecryptionKey = std::make_unique<SDataBlock>(key, keyLength, 0);
}
