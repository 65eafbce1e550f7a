/*
 * Turns a short text into a Base64 string of constant length and back. Hide fills a block with
 * random characters, puts the length and the text at one of sixteen offsets and enciphers it;
 * Recover deciphers, finds the offset through byte 3 and cuts the text out. Both read the key from
 * the preferences at each call, so Recover depends on the key that was set at the time of Hide.
 * Failures come back as an empty string, which Recover also gives for a hidden empty text.
 */
#include "SStringObfuscator.h"

#include "SAppPrefs.h"

#include <cryptopp/base64.h>
#include <cryptopp/des.h>
#include <cryptopp/filters.h>
#include <cryptopp/modes.h>

#include <array>
#include <cstring>
#include <mutex>
#include <optional>
#include <random>

namespace {

constexpr size_t kBlockLength = 160;
constexpr size_t kIndexByte = 3;
constexpr size_t kMaxScrambledLength = 255;
// Offsets of the length byte; each lies between 4 and 58, so that neither the
// length nor the longest text touches byte 3 or byte 159.
constexpr std::array<uint8_t, 16> kPositions = {29, 8, 45, 17, 54, 6, 38, 24, 10, 41, 13, 58, 31, 7, 36, 27};
constexpr char kFiller[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789!#$%&*";
static_assert(sizeof kFiller - 1 == 68);

using Key = std::array<uint8_t, CryptoPP::DES_EDE3::DEFAULT_KEYLENGTH>;

std::optional<Key> ReadKey()
{
    const std::string hex = SAppPrefs::Get()->GetScramblerKey().ToLatin1();
    Key key{};
    // Two digits make a byte, so the 24-byte key needs 48. Checking this first keeps hex[2 * i +
    // d] within the string.
    if (hex.size() != key.size() * 2)
        return std::nullopt;
    for (size_t i = 0; i < key.size(); ++i) {
        int value = 0;
        for (size_t d = 0; d < 2; ++d) {
            const char c = hex[2 * i + d];
            int digit = -1;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;
            else if (c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            if (digit < 0)
                return std::nullopt;
            // The first digit is the high one: "1F" gives 1, then 1 * 16 + 15 = 31.
            value = value * 16 + digit;
        }
        key[i] = static_cast<uint8_t>(value);
    }
    return key;
}

// The generator is seeded once and shared by all callers; the lock keeps its state whole when
// calls overlap.
uint32_t Random()
{
    static std::mutex lock;
    static std::mt19937 generator{std::random_device{}()};
    const std::lock_guard<std::mutex> guard(lock);
    return generator();
}

} // namespace

std::string SStringObfuscator::Hide(const char* text)
{
    const size_t length = text ? std::strlen(text) : 0;
    const std::optional<Key> key = ReadKey();
    if (length > kMaxTextLength || !key)
        return {};
    std::array<uint8_t, kBlockLength> block{};
    for (size_t i = 0; i + 1 < kBlockLength; ++i)
        block[i] = static_cast<uint8_t>(kFiller[Random() % (sizeof kFiller - 1)]);
    block[kBlockLength - 1] = 0;
    const uint8_t index = static_cast<uint8_t>(Random() % kPositions.size());
    // Only the low four bits carry the index, the rest stays filler: 'M' (0x4D) with index 2
    // becomes 0x42, which selects offset 45. A 3-character text then has its length in byte 45 and
    // its characters in bytes 46 to 48.
    block[kIndexByte] = static_cast<uint8_t>((block[kIndexByte] & 0xF0) | index);
    const size_t at = kPositions[index];
    block[at] = static_cast<uint8_t>(length);
    if (length > 0)
        std::memcpy(block.data() + at + 1, text, length);

    std::string scrambled;
    try {
        CryptoPP::ECB_Mode<CryptoPP::DES_EDE3>::Encryption cipher(key->data(), key->size());
        // The source pumps everything through within its constructor, so scrambled is complete on
        // the next line. The filters own what is attached to them, but cipher is held by reference
        // and must be declared first.
        CryptoPP::StringSource source(block.data(), block.size(), true,
                                      new CryptoPP::StreamTransformationFilter(
                                          cipher,
                                          new CryptoPP::Base64Encoder(new CryptoPP::StringSink(scrambled), false),
                                          CryptoPP::StreamTransformationFilter::PKCS_PADDING));
    } catch (const CryptoPP::Exception&) {
        return {};
    }
    return scrambled;
}

SString SStringObfuscator::Hide(const SString& text)
{
    const std::string latin1 = text.ToLatin1();
    // The overload called below measures with strlen and would cut the text at an embedded null,
    // so such a text is refused whole.
    if (latin1.find('\0') != std::string::npos)
        return {};
    return SString::FromLatin1(Hide(latin1.c_str()));
}

std::string SStringObfuscator::Recover(const char* scrambled)
{
    const size_t length = scrambled ? std::strlen(scrambled) : 0;
    const std::optional<Key> key = ReadKey();
    if (length == 0 || length > kMaxScrambledLength || !key)
        return {};
    std::string plain;
    try {
        CryptoPP::ECB_Mode<CryptoPP::DES_EDE3>::Decryption cipher(key->data(), key->size());
        CryptoPP::StringSource source(
            reinterpret_cast<const CryptoPP::byte*>(scrambled), length, true,
            new CryptoPP::Base64Decoder(new CryptoPP::StreamTransformationFilter(
                cipher, new CryptoPP::StringSink(plain), CryptoPP::StreamTransformationFilter::PKCS_PADDING)));
    } catch (const CryptoPP::Exception&) {
        return {};
    }
    // Input of any length may have been deciphered, so each index is checked before it is used.
    if (plain.size() <= kIndexByte)
        return {};
    const size_t at = kPositions[static_cast<uint8_t>(plain[kIndexByte]) & 0x0F];
    if (at >= plain.size())
        return {};
    // Read as signed, a length byte of 128 or more turns negative and is refused below. At offset
    // 29 a count of 5 needs at least 35 deciphered bytes.
    const int count = static_cast<int8_t>(plain[at]);
    // The text must lie within what was deciphered.
    if (count < 0 || at + 1 + static_cast<size_t>(count) > plain.size())
        return {};
    return plain.substr(at + 1, static_cast<size_t>(count));
}

SString SStringObfuscator::Recover(const SString& scrambled)
{
    return SString::FromLatin1(Recover(scrambled.ToLatin1().c_str()));
}
