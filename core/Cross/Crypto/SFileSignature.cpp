/*
 * Signs files and checks their signatures with Ed25519. A file is first reduced to its SHA-256
 * digest and length; Statement packs both behind a fixed text, and that statement is what Sign
 * signs and Verify checks. VerifyFile reads the signature from a separate file, by default the one
 * SignatureFileOf names. The public key is one process-wide value behind a mutex, starting as the
 * release key. The hex functions carry digests and keys as text.
 */
#include "SFileSignature.h"

#include <cryptopp/osrng.h>
#include <cryptopp/sha.h>
#include <cryptopp/xed25519.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <vector>

namespace {

// The maker's release signing key (public half). Update lists and block files are
// signed with its private half, which never leaves the maker's release machine.
constexpr SFileSignature::Key kFileSignatureReleaseKey = {
    0xaf, 0x40, 0x1e, 0xe0, 0x2c, 0x3e, 0xfa, 0xdc, 0xd6, 0x22, 0xc8, 0x6a, 0x62, 0xd9, 0x3d, 0xb0,
    0x1f, 0xf1, 0x9c, 0xb2, 0xac, 0x88, 0x7a, 0xde, 0x12, 0x3b, 0x80, 0xd4, 0x6a, 0x2b, 0x29, 0x55};

// Part of every signed statement: changing a single character makes all existing signatures fail.
constexpr char kFileSignatureStatementText[] = "Tenorfield signed file 1\n";
// Files are read in pieces of this size.
constexpr size_t kFileSignatureReadSize = 1 << 20;

struct FileSignatureKeyState {
    std::mutex lock;
    SFileSignature::Key key = kFileSignatureReleaseKey;
};

FileSignatureKeyState& FileSignatureKeys()
{
    // Built on first use, which C++ makes thread-safe, so callers need no set-up order.
    static FileSignatureKeyState state;
    return state;
}

// Closes a descriptor when it goes out of scope.
class FileSignatureFd {
public:
    explicit FileSignatureFd(const SFileSpec& file)
    {
        // An invalid or remote file leaves m_Fd at -1, which callers see as a failed open.
        // O_CLOEXEC keeps the descriptor out of programs started by exec.
        if (file.IsValid() && !file.IsRemote())
            m_Fd = ::open(file.GetPath().ToUTF8().c_str(), O_RDONLY | O_CLOEXEC);
    }
    ~FileSignatureFd()
    {
        if (m_Fd >= 0)
            ::close(m_Fd);
    }
    // A copy would close the same descriptor a second time.
    FileSignatureFd(const FileSignatureFd&) = delete;
    FileSignatureFd& operator=(const FileSignatureFd&) = delete;
    int Get() const { return m_Fd; }

private:
    int m_Fd = -1;
};

} // namespace

struct SFileSignature::Hasher::Impl {
    CryptoPP::SHA256 sha;
};

SFileSignature::Hasher::Hasher() : m_pImpl(std::make_unique<Impl>()) {}

SFileSignature::Hasher::~Hasher() = default;

void SFileSignature::Hasher::Update(const uint8_t* bytes, size_t count)
{
    m_pImpl->sha.Update(bytes, count);
    // Counted beside the hash because the signed statement needs the length as well.
    m_Length += count;
}

SFileSignature::Digest SFileSignature::Hasher::Final()
{
    Digest digest{};
    // Crypto++ restarts the hash here; with the length reset too, the object can take a new
    // message.
    m_pImpl->sha.Final(digest.data());
    m_Length = 0;
    return digest;
}

// The two results are written only on success. An empty file succeeds with length 0 and the digest
// of no bytes.
bool SFileSignature::DigestFile(const SFileSpec& file, Digest& digest, uint64_t& length)
{
    const FileSignatureFd fd(file);
    if (fd.Get() < 0)
        return false;
    ::posix_fadvise(fd.Get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    std::vector<uint8_t> buffer(kFileSignatureReadSize);
    Hasher hasher;
    for (;;) {
        const ssize_t got = ::read(fd.Get(), buffer.data(), buffer.size());
        if (got < 0) {
            // A signal interrupted the read before any data came, so it is simply repeated.
            if (errno == EINTR)
                continue;
            return false;
        }
        if (got == 0)
            break;
        hasher.Update(buffer.data(), static_cast<size_t>(got));
    }
    // Has to be read before Final, which sets the count back to 0.
    length = hasher.GetLength();
    digest = hasher.Final();
    return true;
}

// The layout is the text, the raw digest bytes and the length in 8 bytes, lowest first: 1000
// (0x03E8) ends in 0xE8, 0x03 and six zero bytes. Signer and verifier both build it here, so they
// cannot differ.
std::string SFileSignature::Statement(const Digest& digest, uint64_t length)
{
    std::string statement(kFileSignatureStatementText);
    statement.append(reinterpret_cast<const char*>(digest.data()), digest.size());
    for (int i = 0; i < 8; ++i)
        statement.push_back(static_cast<char>((length >> (8 * i)) & 0xFF));
    return statement;
}

bool SFileSignature::Verify(const Digest& digest, uint64_t length, const uint8_t* signature, size_t signatureLength)
{
    if (signature == nullptr || signatureLength != kSignatureBytes)
        return false;
    // Works on a copy, so a key change in another thread affects the next check and not this one.
    const Key key = GetPublicKey();
    const std::string statement = Statement(digest, length);
    try {
        const CryptoPP::ed25519::Verifier verifier(key.data());
        return verifier.VerifyMessage(reinterpret_cast<const CryptoPP::byte*>(statement.data()), statement.size(),
                                      signature, signatureLength);
    } catch (const CryptoPP::Exception&) {
        return false;
    }
}

// The small signature file is read first, so a missing one or one of the wrong size fails before
// the whole file is hashed. The digest is optional and is written only after the signature has
// been accepted.
bool SFileSignature::VerifyFile(const SFileSpec& file, const SFileSpec& signatureFile, Digest* digest)
{
    Signature signature{};
    {
        const FileSignatureFd fd(signatureFile);
        if (fd.Get() < 0)
            return false;
        // A failed seek gives -1 and so fails the size test. The offset now stands at the end, but
        // pread names its own position.
        const off_t size = ::lseek(fd.Get(), 0, SEEK_END);
        // A signature file holds the signature and nothing else.
        if (size != static_cast<off_t>(kSignatureBytes) ||
            ::pread(fd.Get(), signature.data(), signature.size(), 0) != static_cast<ssize_t>(signature.size()))
            return false;
    }
    Digest fileDigest{};
    uint64_t length = 0;
    if (!DigestFile(file, fileDigest, length) || !Verify(fileDigest, length, signature.data(), signature.size()))
        return false;
    if (digest)
        *digest = fileDigest;
    return true;
}

bool SFileSignature::VerifyFile(const SFileSpec& file, Digest* digest)
{
    return VerifyFile(file, SignatureFileOf(file), digest);
}

SFileSpec SFileSignature::SignatureFileOf(const SFileSpec& file)
{
    // A folder or an invalid spec has no signature file and gives an empty spec.
    if (!file.IsValid() || file.IsFolder())
        return SFileSpec();
    return SFileSpec(file.GetPath() + SString(kSignatureSuffix));
}

void SFileSignature::SetPublicKey(const Key& key)
{
    FileSignatureKeyState& state = FileSignatureKeys();
    const std::lock_guard<std::mutex> guard(state.lock);
    state.key = key;
}

void SFileSignature::ResetPublicKey()
{
    // Leaves the locking to SetPublicKey; holding the mutex here too would deadlock, as it is not
    // recursive.
    SetPublicKey(kFileSignatureReleaseKey);
}

SFileSignature::Key SFileSignature::GetPublicKey()
{
    FileSignatureKeyState& state = FileSignatureKeys();
    const std::lock_guard<std::mutex> guard(state.lock);
    // The copy for the caller is made before the guard releases the lock.
    return state.key;
}

// Does not compare the key with the public one in use: Verify accepts the result only when the two
// belong together.
bool SFileSignature::Sign(const Digest& digest, uint64_t length, const Key& privateKey, Signature& signature)
{
    const std::string statement = Statement(digest, length);
    try {
        const CryptoPP::ed25519::Signer signer(privateKey.data());
        // Ed25519 is deterministic: the generator is not used.
        return signer.SignMessage(CryptoPP::NullRNG(), reinterpret_cast<const CryptoPP::byte*>(statement.data()),
                                  statement.size(), signature.data()) == signature.size();
    } catch (const CryptoPP::Exception&) {
        return false;
    }
}

bool SFileSignature::SignFile(const SFileSpec& file, const Key& privateKey, Signature& signature)
{
    Digest digest{};
    uint64_t length = 0;
    return DigestFile(file, digest, length) && Sign(digest, length, privateKey, signature);
}

bool SFileSignature::PublicKeyOf(const Key& privateKey, Key& publicKey)
{
    try {
        const CryptoPP::ed25519::Signer signer(privateKey.data());
        // A reference cast throws std::bad_cast on a mismatch, which is not a Crypto++ exception;
        // hence the wider catch below.
        const auto& key = dynamic_cast<const CryptoPP::ed25519PrivateKey&>(signer.GetPrivateKey());
        std::memcpy(publicKey.data(), key.GetPublicKeyBytePtr(), publicKey.size());
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool SFileSignature::GenerateKey(Key& privateKey, Key& publicKey)
{
    try {
        CryptoPP::AutoSeededRandomPool random;
        // Any 32 bytes form a usable Ed25519 private key, so random ones need no further test; the
        // public half is derived from them. After a false return neither output should be used.
        random.GenerateBlock(privateKey.data(), privateKey.size());
    } catch (const CryptoPP::Exception&) {
        return false;
    }
    return PublicKeyOf(privateKey, publicKey);
}

std::string SFileSignature::ToHex(const uint8_t* bytes, size_t count)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(count * 2);
    for (size_t i = 0; i < count; ++i) {
        // High half first: 0x1F becomes "1f".
        text.push_back(kDigits[bytes[i] >> 4]);
        text.push_back(kDigits[bytes[i] & 0x0F]);
    }
    return text;
}

namespace {

// Reads exactly N bytes from hex text in either letter case. Blanks and line ends around the text
// are dropped, as when it comes from a file, but one between digits is refused. The text is taken
// by value because it is trimmed in place.
template <size_t N> std::optional<std::array<uint8_t, N>> FileSignatureFromHex(std::string text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.back()))
        text.pop_back();
    size_t start = 0;
    while (start < text.size() && blank(text[start]))
        ++start;
    text.erase(0, start);
    if (text.size() != N * 2)
        return std::nullopt;
    const auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    std::array<uint8_t, N> bytes{};
    for (size_t i = 0; i < N; ++i) {
        const int high = nibble(text[2 * i]);
        const int low = nibble(text[2 * i + 1]);
        // Tested before the halves are joined, since -1 marks a character that is no hex digit.
        if (high < 0 || low < 0)
            return std::nullopt;
        // For "1f" the halves are 1 and 15, giving 16 + 15 = 31.
        bytes[i] = static_cast<uint8_t>(high << 4 | low);
    }
    return bytes;
}

} // namespace

std::optional<SFileSignature::Digest> SFileSignature::DigestFromHex(const SString& text)
{
    return FileSignatureFromHex<kDigestBytes>(text.ToUTF8());
}

std::optional<SFileSignature::Key> SFileSignature::KeyFromHex(const std::string& text)
{
    return FileSignatureFromHex<kKeyBytes>(text);
}
