/*
 * Chooses the AES key for the derived cipher classes and looks after their pair of files. A file
 * run calls OpenFiles, moves the data itself and ends with CommitDestination. CloseFiles drops
 * whatever such a run left unfinished.
 */
#include "SCryptoBase.h"

#include "SAppPrefs.h"
#include "SMD5.h"

#include <algorithm>

SCryptoBase::SCryptoBase(const SFileSpec& source, const SFileSpec& destination, const unsigned char* key,
                         unsigned int keyLength)
    : SFileProcessor(source, destination)
{
    if (key && keyLength > 0)
        m_pCallerKey = std::make_unique<SDataBlock>(key, keyLength, 0);
}

SCryptoBase::~SCryptoBase() = default;

const uint8_t* SCryptoBase::GetKeyBytes()
{
    if (m_pCallerKey)
        return m_pCallerKey->GetPtr();
    if (!m_pKeyBytes) {
        SMD5 digest;
        digest.Calculate(SAppPrefs::Get()->GetCipherKeyText());
        m_pKeyBytes = std::make_unique<uint8_t[]>(kDefaultKeyLength);
        // An MD5 digest has 16 bytes, so the default key is the whole digest.
        std::copy_n(digest.GetDigest().begin(), kDefaultKeyLength, m_pKeyBytes.get());
        m_KeyLength = kDefaultKeyLength;
    }
    return m_pKeyBytes.get();
}

uint32_t SCryptoBase::GetKeyLength() const
{
    // Does not depend on GetKeyBytes having run, so a call that passes both as arguments may
    // evaluate them in either order.
    return m_pCallerKey ? m_pCallerKey->GetSize() : kDefaultKeyLength;
}

bool SCryptoBase::OpenFiles()
{
    if (!m_SourceFile.Open(kReadPermission, true, GetSource()))
        return false;
    if (!m_DestinationFile.Open(kWritePermission, true, GetDestination())) {
        // Without this the source would stay open after a failed start.
        m_SourceFile.Close();
        return false;
    }
    return true;
}

bool SCryptoBase::CommitDestination(bool ok)
{
    m_SourceFile.Close();
    return ok ? m_DestinationFile.Close() : m_DestinationFile.Discard();
}

void SCryptoBase::CloseFiles()
{
    m_SourceFile.Close();
    // A destination still open here was never finished: it does not replace anything.
    m_DestinationFile.Discard();
}
