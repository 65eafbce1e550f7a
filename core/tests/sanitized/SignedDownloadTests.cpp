// Downloads over https from the HTTPS peer: the peer's certificate is checked,
// and a signed download keeps only a file whose detached signature verifies.
#include "OnlinePeer.h"
#include "SFileDownloader.h"
#include "SFileEncrypt.h"
#include "SFileSignature.h"
#include "SHttpTransfer.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using tf::test::OnlinePeer;
using tf::test::ReadFileBytes;
using tf::test::ScopedHome;
using tf::test::ScopedTempDir;
using tf::test::WriteFileBytes;

namespace {

// Makes the content of a .sig file: the raw signature over the digest and the byte count of the
// data.
std::string SignatureBytes(const std::string& bytes, const SFileSignature::Key& privateKey)
{
    SFileSignature::Hasher hasher;
    hasher.Update(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    // Taken in a statement of its own, because the order in which a call's arguments are worked
    // out isn't fixed and Final is called among them below.
    const uint64_t length = hasher.GetLength();
    SFileSignature::Signature signature{};
    // An ASSERT can't be used here, as it returns without a value and this function returns a
    // string.
    EXPECT_TRUE(SFileSignature::Sign(hasher.Final(), length, privateKey, signature));
    return std::string(reinterpret_cast<const char*>(signature.data()), signature.size());
}

class SignedDownloadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SFileSignature::GenerateKey(m_Private, m_Public));
        // The key is set for the whole process and not for one downloader, so TearDown has to put
        // the usual one back.
        SFileSignature::SetPublicKey(m_Public);
        // Multiplying by 31 alone would repeat every 256 bytes. The shifted part changes each such
        // block, so byte 0 is 0 and byte 256 is 1, and a block lost or swapped with its neighbour
        // shows.
        for (int i = 0; i < 300000; ++i)
            m_Body += static_cast<char>((i * 31) ^ (i >> 8));
    }
    void TearDown() override { SFileSignature::ResetPublicKey(); }

    // Downloads the peer's path into the destination; true when Open and Process
    // succeeded. m_Opened tells whether Open did.
    bool Download(const std::string& address, bool requireSignature, bool decrypt = false,
                  uint64_t maxLength = SFileDownloader::kMaxPackageBytes)
    {
        SFileDownloader downloader(SFileSpec(SString::FromUTF8(address)), Destination());
        downloader.SetRequireSignature(requireSignature);
        downloader.SetUseDecryption(decrypt);
        downloader.SetMaxLength(maxLength);
        // The signature rule, deciphering and length bound are all set before this call, since
        // Open can already refuse a download on account of them.
        m_Opened = downloader.Open();
        const bool ok = m_Opened && downloader.Process();
        // After a failure the digest and byte count keep the values of the last successful
        // download, so they mean something only when this returns true.
        if (ok) {
            m_Digest = downloader.GetDigest();
            m_Received = downloader.GetBytesReceived();
        }
        m_Error = downloader.GetLastError().ToUTF8();
        downloader.Close();
        return ok;
    }
    // The same file whatever the peer's path is, so a download of cipher.bin or big.bin also ends
    // up in file.bin.
    SFileSpec Destination() const { return SFileSpec(SString::FromUTF8((m_Dir / "file.bin").string())); }

    ScopedHome m_Home;
    ScopedTempDir m_Dir;
    OnlinePeer m_Peer;
    SFileSignature::Key m_Private{};
    SFileSignature::Key m_Public{};
    std::string m_Body;
    SFileSignature::Digest m_Digest{};
    uint64_t m_Received = 0;
    std::string m_Error;
    // Tells a refusal during Open from one while the body is being read.
    bool m_Opened = false;
};

TEST_F(SignedDownloadTest, TheServersCertificateIsChecked)
{
    m_Peer.Put("file.bin", m_Body);
    // Works without naming a certificate first, so the peer's own is already trusted at this
    // point.
    ASSERT_TRUE(Download(m_Peer.Url("/file.bin"), false));
    EXPECT_EQ(ReadFileBytes(m_Dir / "file.bin"), m_Body);
    EXPECT_EQ(m_Received, m_Body.size());

    // Without the peer's certificate among the trusted ones the connection is refused.
    std::filesystem::remove(m_Dir / "file.bin");
    SHttpTransfer::SetCertificateAuthorityFile(SString());
    EXPECT_FALSE(Download(m_Peer.Url("/file.bin"), false));
    EXPECT_FALSE(m_Error.empty());
    EXPECT_FALSE(std::filesystem::exists(m_Dir / "file.bin"));
    // Trust is restored, so that the next download depends on the host name alone.
    SHttpTransfer::SetCertificateAuthorityFile(SString::FromUTF8(m_Peer.Certificate()));
    // The certificate names 127.0.0.1 and localhost: the host name is checked against it.
    EXPECT_TRUE(Download("https://localhost:" + std::to_string(m_Peer.Port()) + "/file.bin", false));

    // The scheme is compared without regard to case.
    EXPECT_TRUE(SHttpTransfer::IsSecureURL(SString(u"HTTPS://example.org/a")));
    EXPECT_FALSE(SHttpTransfer::IsSecureURL(SString(u"http://example.org/a")));
    EXPECT_FALSE(SHttpTransfer::IsSecureURL(SString(u"ftp://example.org/a")));
}

TEST_F(SignedDownloadTest, OnlyAFileWhoseSignatureVerifiesReachesTheDestination)
{
    SFileSignature::Key otherPrivate{};
    SFileSignature::Key otherPublic{};
    ASSERT_TRUE(SFileSignature::GenerateKey(otherPrivate, otherPublic));
    std::string tampered = m_Body;
    // One flipped bit leaves the length as it was, so only the digest can give the change away.
    tampered[123456] ^= 0x01;

    struct Case {
        const char* what;
        std::string body;
        std::string signature; // "-": none on the server
        // The signature is fetched first. If it is missing or has the wrong size, the body isn't
        // requested at all.
        bool bodyFetched;
    };
    const std::vector<Case> cases = {
        {"altered file", tampered, SignatureBytes(m_Body, m_Private), true},
        {"another key", m_Body, SignatureBytes(m_Body, otherPrivate), true},
        {"no signature", m_Body, "-", false},
        {"a signature too long", m_Body, SignatureBytes(m_Body, m_Private) + "x", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFileBytes(m_Dir / "file.bin", "the previous file");
        m_Peer.Put("file.bin", c.body);
        // Clears the signature of the case before, which the "no signature" case would otherwise
        // find.
        m_Peer.Remove("file.bin.sig");
        if (c.signature != "-")
            m_Peer.Put("file.bin.sig", c.signature);
        // The peer's count runs on over the cases, so only the difference belongs to this one.
        const int before = m_Peer.RequestsFor("/file.bin");
        EXPECT_FALSE(Download(m_Peer.Url("/file.bin"), true));
        EXPECT_FALSE(m_Error.empty());
        EXPECT_EQ(m_Peer.RequestsFor("/file.bin") - before, c.bodyFetched ? 1 : 0);
        // A refused download must leave an existing file as it was, neither emptied nor removed.
        EXPECT_EQ(ReadFileBytes(m_Dir / "file.bin"), "the previous file");
    }

    // A plain address is refused before anything is asked for.
    const size_t requests = m_Peer.Requests().size();
    EXPECT_FALSE(Download("http://127.0.0.1:" + std::to_string(m_Peer.Port()) + "/file.bin", true));
    EXPECT_EQ(m_Peer.Requests().size(), requests);

    // The signed file arrives whole, with its digest.
    m_Peer.Put("file.bin", m_Body);
    m_Peer.Put("file.bin.sig", SignatureBytes(m_Body, m_Private));
    ASSERT_TRUE(Download(m_Peer.Url("/file.bin"), true));
    EXPECT_EQ(ReadFileBytes(m_Dir / "file.bin"), m_Body);
    SFileSignature::Hasher hasher;
    hasher.Update(reinterpret_cast<const uint8_t*>(m_Body.data()), m_Body.size());
    EXPECT_EQ(m_Digest, hasher.Final());

    // An enciphered file is signed as it travels and deciphered on arrival.
    WriteFileBytes(m_Dir / "plain.bin", m_Body);
    SFileEncrypt encrypt(SFileSpec(SString::FromUTF8((m_Dir / "plain.bin").string())),
                         SFileSpec(SString::FromUTF8((m_Dir / "cipher.bin").string())));
    ASSERT_TRUE(encrypt.Open() && encrypt.Process());
    encrypt.Close();
    // The signature is made over the enciphered bytes, since those are what travels, while the
    // destination must hold the plain body.
    const std::string cipher = ReadFileBytes(m_Dir / "cipher.bin");
    m_Peer.Put("cipher.bin", cipher);
    m_Peer.Put("cipher.bin.sig", SignatureBytes(cipher, m_Private));
    ASSERT_TRUE(Download(m_Peer.Url("/cipher.bin"), true, true));
    EXPECT_EQ(ReadFileBytes(m_Dir / "file.bin"), m_Body);
}

TEST_F(SignedDownloadTest, ARedirectIsFollowedOnlyToHttps)
{
    const std::string port = std::to_string(m_Peer.Port());
    m_Peer.Put("real.bin", m_Body);
    m_Peer.Put("real.bin.sig", SignatureBytes(m_Body, m_Private));
    // The peer answers plain http on its port too: an unchecked client would fetch there.
    struct Case {
        const char* what;
        std::string path;
        // The status code, a space and the address to go to.
        std::string redirect;
        bool signedFile;
    };
    const std::vector<Case> cases = {
        {"302 to plain http", "file.bin", "302 http://127.0.0.1:" + port + "/real.bin", false},
        {"301 to plain http", "file.bin", "301 http://127.0.0.1:" + port + "/real.bin", false},
        {"308 to plain http", "file.bin", "308 http://127.0.0.1:" + port + "/real.bin", false},
        {"a signed file's body to plain http", "file.bin", "302 http://127.0.0.1:" + port + "/real.bin", true},
        {"a signed file's signature to plain http", "file.bin.sig", "302 http://127.0.0.1:" + port + "/real.bin.sig",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case sets just one of the two redirects, so both are cleared first.
        m_Peer.Remove("file.bin.redirect");
        m_Peer.Remove("file.bin.sig.redirect");
        // A valid signature is in place each time, so a signed download can fail only because of
        // the redirect.
        m_Peer.Put("file.bin.sig", SignatureBytes(m_Body, m_Private));
        m_Peer.Put(c.path + ".redirect", c.redirect);
        WriteFileBytes(m_Dir / "file.bin", "the previous file");
        EXPECT_FALSE(Download(m_Peer.Url("/file.bin"), c.signedFile));
        EXPECT_FALSE(m_Error.empty());
        EXPECT_EQ(ReadFileBytes(m_Dir / "file.bin"), "the previous file");
        // The log covers the earlier cases too, not just the current one.
        for (const std::string& line : m_Peer.Requests())
            EXPECT_EQ(line.find(" http"), std::string::npos) << line;
    }

    // To https a download may go on, to another host as well.
    m_Peer.Remove("file.bin.sig.redirect");
    m_Peer.Put("file.bin.redirect", "302 https://localhost:" + port + "/real.bin");
    ASSERT_TRUE(Download(m_Peer.Url("/file.bin"), false)) << m_Error;
    EXPECT_EQ(ReadFileBytes(m_Dir / "file.bin"), m_Body);
    // A count of exactly one also shows that none of the refused cases reached this path.
    EXPECT_EQ(m_Peer.RequestsFor("/real.bin"), 1);
}

TEST_F(SignedDownloadTest, ABodyLongerThanItsKindCanBeIsRefused)
{
    WriteFileBytes(m_Dir / "file.bin", "the previous file");
    // Declared beyond the bound: refused once the headers are in, before the body is read.
    struct Case {
        const char* what;
        // The length to declare, or "-" for none, followed by the number of bytes to send.
        std::string length;
        uint64_t bound;
    };
    // 4294967296 is 2 to the power of 32 and would wrap to 0 in a 32-bit count, slipping under the
    // bound. 1048577 is one more than 1u << 20.
    const std::vector<Case> cases = {
        {"4 GiB declared", "4294967296 536870912", SFileDownloader::kMaxPackageBytes},
        {"a byte more than the bound", "1048577 1048577", 1u << 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_Peer.Put("big.bin.length", c.length);
        EXPECT_FALSE(Download(m_Peer.Url("/big.bin"), false, false, c.bound));
        // Open itself has to fail, as the declared length is known from the headers.
        EXPECT_FALSE(m_Opened);
        EXPECT_NE(m_Error.find("larger than"), std::string::npos) << m_Error;
        EXPECT_EQ(ReadFileBytes(m_Dir / "file.bin"), "the previous file");
    }

    // Without a declared length, reading stops at the bound.
    m_Peer.Put("big.bin.length", "- 67108864");
    // With nothing declared Open succeeds, and the 64 MiB body is stopped at 1 MiB during Process.
    EXPECT_FALSE(Download(m_Peer.Url("/big.bin"), false, false, 1u << 20));
    EXPECT_TRUE(m_Opened);
    EXPECT_NE(m_Error.find("larger than"), std::string::npos) << m_Error;
    EXPECT_EQ(ReadFileBytes(m_Dir / "file.bin"), "the previous file");

    // Up to the bound a body is taken whole.
    m_Peer.Put("big.bin.length", "- 1048576");
    // 1048576 bytes equal the bound exactly, so the bound itself is still allowed. The peer fills
    // such a body with the letter x.
    ASSERT_TRUE(Download(m_Peer.Url("/big.bin"), false, false, 1u << 20)) << m_Error;
    EXPECT_EQ(ReadFileBytes(m_Dir / "file.bin"), std::string(1u << 20, 'x'));
}

} // namespace
