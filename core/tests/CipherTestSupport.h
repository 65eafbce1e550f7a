// Reference forms of the data-file cipher for the tests, built straight on
// Crypto++ so that the classes are checked against an independent encoder.
#pragma once

#define CRYPTOPP_ENABLE_NAMESPACE_WEAK 1
#include <cryptopp/aes.h>
#include <cryptopp/md5.h>
#include <cryptopp/modes.h>

#include <algorithm>
#include <cstdint>
#include <string>

namespace tf::test {

// Encrypts as the legacy writer does: chunks of 16384 bytes, the last one padded
// with 0xFE to whole 16-byte blocks, no length block.
inline std::string LegacyEncrypt(const std::string& plain, const std::string& key)
{
    CryptoPP::ECB_Mode<CryptoPP::AES>::Encryption cipher(reinterpret_cast<const CryptoPP::byte*>(key.data()),
                                                         key.size());
    std::string out;
    for (size_t at = 0; at < plain.size(); at += 16384) {
        std::string chunk = plain.substr(at, 16384);
        chunk.resize((chunk.size() + 15) / 16 * 16, '\xFE');
        std::string enciphered(chunk.size(), '\0');
        cipher.ProcessData(reinterpret_cast<CryptoPP::byte*>(enciphered.data()),
                           reinterpret_cast<const CryptoPP::byte*>(chunk.data()), chunk.size());
        out += enciphered;
    }
    return out;
}

// The default key: the MD5 digest of the key text.
inline std::string DigestKey(const std::string& text)
{
    std::string digest(CryptoPP::Weak::MD5::DIGESTSIZE, '\0');
    CryptoPP::Weak::MD5().CalculateDigest(reinterpret_cast<CryptoPP::byte*>(digest.data()),
                                          reinterpret_cast<const CryptoPP::byte*>(text.data()), text.size());
    return digest;
}

// Bytes that never end in 0xFE unless asked to: a simple counting pattern.
inline std::string Pattern(size_t size, unsigned seed = 1)
{
    std::string out(size, '\0');
    for (size_t i = 0; i < size; ++i)
        out[i] = static_cast<char>((i * 7 + seed) % 251);
    return out;
}

} // namespace tf::test
