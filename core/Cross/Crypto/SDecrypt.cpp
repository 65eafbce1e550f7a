/*
 * Keeps one AES decrypter per object and runs whole blocks through it in memory. Each constructor
 * ends in Initialize, which keys the decrypter once. A refused key leaves m_pCipher null, and both
 * Decrypt calls report that as false.
 */
#include "SDecrypt.h"

#include <cryptopp/aes.h>
#include <cryptopp/modes.h>

struct SDecrypt::Cipher {
    CryptoPP::ECB_Mode<CryptoPP::AES>::Decryption decryption;
};

SDecrypt::SDecrypt() : SCryptoBase(SFileSpec(), SFileSpec(), nullptr, 0)
{
    Initialize();
}

SDecrypt::SDecrypt(const unsigned char* key, unsigned int keyLength)
    : SCryptoBase(SFileSpec(), SFileSpec(), key, keyLength)
{
    Initialize();
}

SDecrypt::SDecrypt(const SDataBlock* key)
    : SCryptoBase(SFileSpec(), SFileSpec(), key ? key->GetPtr() : nullptr, key ? key->GetSize() : 0)
{
    Initialize();
}

SDecrypt::~SDecrypt() = default;

void SDecrypt::Initialize()
{
    try {
        auto cipher = std::make_unique<Cipher>();
        cipher->decryption.SetKey(GetKeyBytes(), GetKeyLength());
        // Stored only after SetKey succeeded, so m_pCipher is either null or ready for use.
        m_pCipher = std::move(cipher);
    } catch (const CryptoPP::Exception&) {
        m_pCipher.reset();
    }
}

bool SDecrypt::Decrypt(SDataBlock& data)
{
    // An empty block has nothing to decrypt, but a refused key still gives false.
    if (data.GetSize() == 0)
        return m_pCipher != nullptr;
    return Decrypt(data.GetPtr(), data.GetPtr(), data.GetSize());
}

bool SDecrypt::Decrypt(const unsigned char* input, unsigned char* output, unsigned long count)
{
    if (!m_pCipher || count % kBlockSize != 0)
        return false;
    if (count > 0)
        m_pCipher->decryption.ProcessData(output, input, count);
    return true;
}
