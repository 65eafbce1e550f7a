/*
 * Checks file digests, Ed25519 signatures and the check of a file against the signature file
 * beside it. Keys are generated for each test, and the digest of an in-memory string serves as the
 * reference for digests taken from files. The public key used by Verify and VerifyFile is state
 * shared by the whole process, so a test installs its own through a scoped object and the built-in
 * one returns at the end. A signature covers a statement made of a fixed text, the digest and the
 * length, which one test rebuilds by hand and signs with the OpenSSL command line.
 */
#include "SFileSignature.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

using tf::test::ReadFileBytes;
using tf::test::ScopedTempDir;
using tf::test::WriteFileBytes;

namespace {

SFileSpec Spec(const std::filesystem::path& path)
{
    return SFileSpec(SString::FromUTF8(path.string()));
}

SFileSignature::Digest DigestOf(const std::string& bytes)
{
    SFileSignature::Hasher hasher;
    hasher.Update(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    return hasher.Final();
}

std::string Bytes(const uint8_t* data, size_t size)
{
    return std::string(reinterpret_cast<const char*>(data), size);
}

// The key checks use, for one test.
class ScopedPublicKey {
public:
    explicit ScopedPublicKey(const SFileSignature::Key& key) { SFileSignature::SetPublicKey(key); }
    // Runs also when a failed ASSERT leaves the test early, so a test's key cannot stay in force
    // for the tests after it.
    ~ScopedPublicKey() { SFileSignature::ResetPublicKey(); }
};

TEST(FileSignatureTest, DigestsAreSha256OfTheWholeFile)
{
    EXPECT_EQ(SFileSignature::ToHex(DigestOf("")), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(SFileSignature::ToHex(DigestOf("abc")),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // A file larger than one read, given in pieces.
    const ScopedTempDir dir;
    // 1060921 bytes: one MiB and an uneven rest, so the last read is a partial one.
    std::string big((1 << 20) + 12345, '\0');
    // Neighbouring bytes differ, so a byte lost or read twice between two reads changes the
    // digest, which a file of equal bytes would show only by its length.
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 7);
    WriteFileBytes(dir / "big.bin", big);
    SFileSignature::Digest digest{};
    uint64_t length = 0;
    ASSERT_TRUE(SFileSignature::DigestFile(Spec(dir / "big.bin"), digest, length));
    EXPECT_EQ(length, big.size());
    EXPECT_EQ(digest, DigestOf(big));
    EXPECT_FALSE(SFileSignature::DigestFile(Spec(dir / "missing.bin"), digest, length));

    // Capital digits and white space around the text are accepted. The two refusals below are a
    // text that is too short and one of the right length whose first character is no hex digit.
    const auto parsed =
        SFileSignature::DigestFromHex(SString(u" E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855\n"));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(*parsed, DigestOf(""));
    EXPECT_FALSE(SFileSignature::DigestFromHex(SString(u"e3b0")));
    EXPECT_FALSE(
        SFileSignature::DigestFromHex(SString(u"g3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855")));
}

// Signatures are standard Ed25519 over the documented statement: OpenSSL's
// command-line signer makes signatures that the check accepts, from the same key.
TEST(FileSignatureTest, SignaturesAreEd25519OverTheStatementAndAgreeWithOpenSSL)
{
    const ScopedTempDir dir;
    SFileSignature::Key privateKey{};
    SFileSignature::Key publicKey{};
    ASSERT_TRUE(SFileSignature::GenerateKey(privateKey, publicKey));

    // The private key in PKCS #8 form for OpenSSL.
    const std::string pkcs8 = std::string("\x30\x2e\x02\x01\x00\x30\x05\x06\x03\x2b\x65\x70\x04\x22\x04\x20", 16) +
                              Bytes(privateKey.data(), privateKey.size());
    WriteFileBytes(dir / "key.der", pkcs8);
    const std::string content = "an update archive";
    const SFileSignature::Digest digest = DigestOf(content);
    std::string statement = "Tenorfield signed file 1\n" + Bytes(digest.data(), digest.size());
    // The length ends the statement as eight bytes, lowest first: for the 17 bytes of this
    // content, 0x11 and then seven zeros.
    for (int i = 0; i < 8; ++i)
        statement += static_cast<char>((content.size() >> (8 * i)) & 0xFF);
    WriteFileBytes(dir / "statement.bin", statement);
    // With -rawin OpenSSL gets the statement itself rather than a digest of it, as Ed25519 does
    // its own hashing. The two commands are joined by &&, so a failure of either gives a nonzero
    // status.
    const std::string command = "openssl pkeyutl -sign -rawin -keyform DER -inkey '" + (dir / "key.der").string() +
                                "' -in '" + (dir / "statement.bin").string() + "' -out '" +
                                (dir / "openssl.sig").string() + "' && openssl pkey -inform DER -in '" +
                                (dir / "key.der").string() + "' -pubout -outform DER -out '" +
                                (dir / "public.der").string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string opensslSignature = ReadFileBytes(dir / "openssl.sig");
    ASSERT_EQ(opensslSignature.size(), SFileSignature::kSignatureBytes);
    const std::string publicDer = ReadFileBytes(dir / "public.der");
    // The DER form of an Ed25519 public key ends with the raw 32 bytes, so its tail can be
    // compared without parsing the rest.
    EXPECT_EQ(publicDer.substr(publicDer.size() - 32), Bytes(publicKey.data(), publicKey.size()));

    SFileSignature::Signature ours{};
    ASSERT_TRUE(SFileSignature::Sign(digest, content.size(), privateKey, ours));
    // Ed25519 is deterministic: the same key signs the same statement identically.
    EXPECT_EQ(Bytes(ours.data(), ours.size()), opensslSignature);

    const ScopedPublicKey key(publicKey);
    EXPECT_TRUE(SFileSignature::Verify(
        digest, content.size(), reinterpret_cast<const uint8_t*>(opensslSignature.data()), opensslSignature.size()));
}

TEST(FileSignatureTest, OnlyTheFileItsKeySignedPassesTheCheck)
{
    const ScopedTempDir dir;
    SFileSignature::Key privateKey{};
    SFileSignature::Key publicKey{};
    SFileSignature::Key otherPrivate{};
    SFileSignature::Key otherPublic{};
    ASSERT_TRUE(SFileSignature::GenerateKey(privateKey, publicKey));
    ASSERT_TRUE(SFileSignature::GenerateKey(otherPrivate, otherPublic));
    const std::string content(100000, 'u');
    WriteFileBytes(dir / "list.zip", content);
    SFileSignature::Signature signature{};
    ASSERT_TRUE(SFileSignature::SignFile(Spec(dir / "list.zip"), privateKey, signature));
    const std::string good = Bytes(signature.data(), signature.size());

    // The release key built into the program does not know the tests' key.
    WriteFileBytes(dir / "list.zip.sig", good);
    // The signature file is already in place and matches the content, so only the key can be the
    // reason for the refusal. The same call succeeds once the test's key is installed below.
    EXPECT_FALSE(SFileSignature::VerifyFile(Spec(dir / "list.zip")));

    const ScopedPublicKey key(publicKey);
    SFileSignature::Digest digest{};
    EXPECT_TRUE(SFileSignature::VerifyFile(Spec(dir / "list.zip"), &digest));
    EXPECT_EQ(digest, DigestOf(content));
    EXPECT_EQ(SFileSignature::SignatureFileOf(Spec(dir / "list.zip")).GetPath().ToUTF8(),
              (dir / "list.zip.sig").string());

    SFileSignature::Signature other{};
    // A valid signature over the same content, so the "another key" case differs from the good one
    // in nothing but the key.
    ASSERT_TRUE(SFileSignature::SignFile(Spec(dir / "list.zip"), otherPrivate, other));
    std::string flipped = good;
    flipped[10] ^= 0x40;
    struct Case {
        const char* what;
        std::string file;
        std::string signature; // "-": no signature file
    };
    // Each case spoils one thing. The changed file keeps its length, 50000 + 1 + 49999 = 100000
    // bytes, so only the digest can give it away; the signatures of 63 and 65 bytes miss the
    // required 64 by one on either side.
    const std::vector<Case> cases = {
        {"a byte of the file changed", std::string(50000, 'u') + "v" + std::string(49999, 'u'), good},
        {"the file cut short", content.substr(1), good},
        {"the file grown", content + "u", good},
        {"another key", content, Bytes(other.data(), other.size())},
        {"a bit of the signature changed", content, flipped},
        {"a short signature", content, good.substr(0, 63)},
        {"a long signature", content, good + "x"},
        {"no signature", content, "-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFileBytes(dir / "list.zip", c.file);
        // Removes the signature of the previous case, which the "no signature" case would
        // otherwise still find.
        std::filesystem::remove(dir / "list.zip.sig");
        if (c.signature != "-")
            WriteFileBytes(dir / "list.zip.sig", c.signature);
        EXPECT_FALSE(SFileSignature::VerifyFile(Spec(dir / "list.zip"), &digest));
    }
    // The digest of one length does not pass for another length.
    EXPECT_FALSE(SFileSignature::Verify(DigestOf(content), content.size() + 1, signature.data(), signature.size()));
}

} // namespace
