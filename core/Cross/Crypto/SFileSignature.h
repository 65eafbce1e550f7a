// SFileSignature: detached Ed25519 signatures of the files that the program
// takes from the maker's servers (update lists, library block files), and the
// SHA-256 digests they rest on.
//
// A signature ("<file>.sig", exactly 64 bytes) signs the 73-byte statement
//     "Tenorfield signed file 1\n" (25 bytes)
//     the SHA-256 digest of the file (32 bytes)
//     the file's length in bytes (8 bytes, little-endian)
// so checking a file costs one SHA-256 pass over it, the same pass that gives
// the digest a record of an update list may name for its data file. The
// statement's text keeps these signatures from being taken for anything else the
// key might sign.
//
// Signatures are checked against one public key, the maker's release key built
// into the program; SetPublicKey replaces it for the rest of the process (the
// tests' own key pair; the program never calls it). Signing and making keys are
// for tools/sign_update.
//
// Streams and files are read in large pieces; nothing is written. The key is read
// under a lock, so checks may run on any thread.
#pragma once

#include "SFileSpec.h"
#include "SString.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class SFileSignature {
public:
    static constexpr size_t kDigestBytes = 32;
    static constexpr size_t kSignatureBytes = 64;
    static constexpr size_t kKeyBytes = 32;
    // What a signature file's name adds to the signed file's name (and an
    // address's to the signed address).
    static constexpr const char16_t* kSignatureSuffix = u".sig";

    using Digest = std::array<uint8_t, kDigestBytes>;
    using Signature = std::array<uint8_t, kSignatureBytes>;
    using Key = std::array<uint8_t, kKeyBytes>;

    // SHA-256 of a stream of bytes given in pieces.
    class Hasher {
    public:
        Hasher();
        ~Hasher();
        Hasher(const Hasher&) = delete;
        Hasher& operator=(const Hasher&) = delete;
        void Update(const uint8_t* bytes, size_t count);
        // The digest of everything given; the hasher starts again afterwards.
        Digest Final();
        uint64_t GetLength() const { return m_Length; }

    private:
        struct Impl;
        std::unique_ptr<Impl> m_pImpl;
        uint64_t m_Length = 0;
    };

    // The digest and length of a file; false when it cannot be read whole.
    static bool DigestFile(const SFileSpec& file, Digest& digest, uint64_t& length);

    // Whether signature signs a file of that digest and length under the current key.
    static bool Verify(const Digest& digest, uint64_t length, const uint8_t* signature, size_t signatureLength);
    // Reads the file and its signature file; true when the signature verifies. The
    // file's digest goes to digest when it is given and the check succeeded.
    static bool VerifyFile(const SFileSpec& file, const SFileSpec& signatureFile, Digest* digest = nullptr);
    // The same with the signature file beside the file ("<file>.sig").
    static bool VerifyFile(const SFileSpec& file, Digest* digest = nullptr);
    // The signature file of a file: its name followed by ".sig".
    static SFileSpec SignatureFileOf(const SFileSpec& file);

    // The key checks use from now on, for the whole process.
    static void SetPublicKey(const Key& key);
    // Back to the built-in release key.
    static void ResetPublicKey();
    static Key GetPublicKey();

    // Signing, with the 32-byte private key (the seed of RFC 8032).
    static bool Sign(const Digest& digest, uint64_t length, const Key& privateKey, Signature& signature);
    static bool SignFile(const SFileSpec& file, const Key& privateKey, Signature& signature);
    // A new private key from the system's random source, and its public key.
    static bool GenerateKey(Key& privateKey, Key& publicKey);
    static bool PublicKeyOf(const Key& privateKey, Key& publicKey);

    // Lower-case hexadecimal, and its reading (either case, blanks at the ends
    // ignored; nullopt for anything else or another length).
    static std::string ToHex(const uint8_t* bytes, size_t count);
    template <size_t N> static std::string ToHex(const std::array<uint8_t, N>& bytes) { return ToHex(bytes.data(), N); }
    static std::optional<Digest> DigestFromHex(const SString& text);
    static std::optional<Key> KeyFromHex(const std::string& text);

private:
    // The statement a signature signs.
    static std::string Statement(const Digest& digest, uint64_t length);
};
