/*
 * Checks the data-file cipher and the string scrambler against forms built straight on Crypto++.
 * Files go through RunEncrypt and RunDecrypt and are compared byte for byte with LegacyEncrypt;
 * SDecrypt and SDecryptStream are fed the same kind of cipher text from memory. Tests that change
 * a key first create SiteSettings, so that the change stays in temporary settings.
 */
#include "CipherTestSupport.h"
#include "FileSpecSupport.h"
#include "SAppPrefs.h"
#include "SDecrypt.h"
#include "SDecryptStream.h"
#include "SFileDecrypt.h"
#include "SFileEncrypt.h"
#include "SProgressBoxNonUI.h"
#include "SStringObfuscator.h"
#include "TestSupport.h"

#include <cryptopp/base64.h>
#include <cryptopp/des.h>
#include <cryptopp/filters.h>

#include <gtest/gtest.h>

#include <set>

using tf::test::DigestKey;
using tf::test::LegacyEncrypt;
using tf::test::Pattern;
using tf::test::ReadFileBytes;
using tf::test::ScopedEnv;
using tf::test::ScopedHome;
using tf::test::ScopedTempDir;
using tf::test::WriteFileBytes;

namespace {

// Sixteen characters, used as raw key bytes, give the smallest AES key size.
const std::string kKey16 = "0123456789abcdef";
// Must equal the key text that holds when the setting is untouched; DigestKey turns it into the
// 16-byte default key.
const std::string kDefaultKeyText = "Tenorfield data files 3337ee0377216d984a9ebe5c";

// The pointer belongs to the string and is good only as long as the string lives unchanged.
const unsigned char* CipherBytes(const std::string& s)
{
    return reinterpret_cast<const unsigned char*>(s.data());
}

using tf::test::Spec;

// An empty key is passed as a null pointer with length 0, which selects the default key. Process
// runs only after a successful Open, while Close runs in either case, so a failed run is closed
// too.
bool RunEncrypt(const std::filesystem::path& from, const std::filesystem::path& to, const std::string& key,
                SProgressBoxBase* box = nullptr)
{
    SFileEncrypt encrypt(Spec(from), Spec(to), key.empty() ? nullptr : CipherBytes(key), static_cast<unsigned>(key.size()));
    encrypt.SetShowProgress(box);
    const bool ok = encrypt.Open() && encrypt.Process();
    encrypt.Close();
    return ok;
}

// The counterpart of RunEncrypt, with the same rule for an empty key.
bool RunDecrypt(const std::filesystem::path& from, const std::filesystem::path& to, const std::string& key)
{
    SFileDecrypt decrypt(Spec(from), Spec(to), key.empty() ? nullptr : CipherBytes(key), static_cast<unsigned>(key.size()));
    const bool ok = decrypt.Open() && decrypt.Process();
    decrypt.Close();
    return ok;
}

// Cancels once the given number of bytes has been reported.
class CancellingBox : public SProgressBoxNonUI {
public:
    explicit CancellingBox(double at) : m_At(at) {}
    void SetBytesTransferred(double bytes) override
    {
        // The cancel is raised from inside the progress report, so the work is stopped while it is
        // under way and not before it starts.
        if (bytes >= m_At)
            SetUserCanceled(true);
    }

private:
    double m_At;
};

} // namespace

namespace {

// Settings of a site of its own (a private home and machine-wide settings),
// for tests that change the cipher and scrambler keys.
struct SiteSettings {
    // The members are built before this body runs, so SetPath already meets the private home and
    // machine directory.
    SiteSettings() { SAppPrefs::Get()->SetPath(u"SOFTWARE\\Orvalon Software\\Tenorfield6.1"); }
    // Runs before the members are destroyed, so the settings object is gone before its directories
    // and environment are.
    ~SiteSettings() { SAppPrefs::Destroy(); }
    SiteSettings(const SiteSettings&) = delete;
    SiteSettings& operator=(const SiteSettings&) = delete;

    ScopedHome home;
    ScopedTempDir machine;
    // Takes the path of machine, which therefore has to be declared first.
    ScopedEnv machineEnv{"TENORFIELD_MACHINE_CONFIG", machine.path().string()};
};

} // namespace

TEST(SDecrypt, DecryptsWholeBlocksInPlaceAndRefusesPartOnes)
{
    // 64 bytes are four whole blocks, so LegacyEncrypt adds no padding and the 0xFE bytes at the
    // end are data of the test.
    const std::string plain = Pattern(48) + std::string(16, '\xFE');
    for (const std::string& key : {kKey16, std::string(24, 'k'), std::string(32, 'K')}) {
        SCOPED_TRACE(key.size());
        const std::string cipher = LegacyEncrypt(plain, key);
        SDataBlock block(cipher.data(), static_cast<uint32_t>(cipher.size()), 0);
        SDecrypt decrypt(CipherBytes(key), static_cast<unsigned>(key.size()));
        ASSERT_TRUE(decrypt.Decrypt(block));
        // Padding bytes stay at this level.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(block.GetPtr()), block.GetSize()), plain);
    }

    // An empty block is a success with nothing to do. The 15 bytes below are one short of a block:
    // the call fails and must leave them untouched.
    SDecrypt decrypt;
    SDataBlock empty;
    EXPECT_TRUE(decrypt.Decrypt(empty));
    EXPECT_EQ(empty.GetSize(), 0u);
    const std::string odd = Pattern(15);
    SDataBlock partial(odd.data(), 15, 0);
    EXPECT_FALSE(decrypt.Decrypt(partial));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(partial.GetPtr()), 15), odd);

    // AES takes keys of 16, 24 or 32 bytes. A length of 5 shows up only as a failing Decrypt, as
    // the constructor has no result to report it with.
    SDecrypt badKey(CipherBytes(kKey16), 5);
    SDataBlock block(Pattern(16).data(), 16, 0);
    EXPECT_FALSE(badKey.Decrypt(block));
}

TEST(SDecrypt, TheDefaultKeyIsTheDigestOfTheKeySetting)
{
    const std::string plain = Pattern(32);
    const std::string cipher = LegacyEncrypt(plain, DigestKey(kDefaultKeyText));
    // Two rounds show that a second object arrives at the same default key as the first.
    for (int i = 0; i < 2; ++i) {
        // The cast picks the constructor that takes a data block; a null one means the default
        // key.
        SDecrypt decrypt(static_cast<const SDataBlock*>(nullptr));
        std::string out = cipher;
        // Source and destination are the same buffer, so this covers decryption in place as well.
        ASSERT_TRUE(decrypt.Decrypt(CipherBytes(out), reinterpret_cast<unsigned char*>(out.data()), out.size()));
        EXPECT_EQ(out, plain);
    }

    // A site that sets its own key text gets its own default key.
    const SiteSettings site;
    ASSERT_TRUE(SAppPrefs::Get()->SetCipherKeyText(u"another site"));
    const std::string siteCipher = LegacyEncrypt(plain, DigestKey("another site"));
    // Built after the key text was set, so it has to pick up the new one.
    SDecrypt decrypt;
    std::string out = siteCipher;
    ASSERT_TRUE(decrypt.Decrypt(CipherBytes(out), reinterpret_cast<unsigned char*>(out.data()), out.size()));
    EXPECT_EQ(out, plain);
    SAppPrefs::Destroy();
}

TEST(SFileEncrypt, WritesTheChunkedFormatAndDecryptsBack)
{
    const ScopedTempDir dir;
    // Sizes around the chunk and block edges; the last chunk of 16370 bytes is padded
    // to a full chunk, which the legacy reader kept as data.
    for (const size_t size : {0, 1, 16, 20, 16384, 16370, 16400, 40000}) {
        SCOPED_TRACE(size);
        // The size also serves as the seed, so the patterns of different sizes start with
        // different bytes.
        const std::string plain = Pattern(size, static_cast<unsigned>(size));
        WriteFileBytes(dir / "plain", plain);
        ASSERT_TRUE(RunEncrypt(dir / "plain", dir / "cipher", kKey16));
        // Pattern yields values up to 250 and so never 0xFE (254). No plaintext here ends like
        // padding, no length block is needed, and the file equals the legacy form exactly: 20
        // bytes become 32, and 40000 stay 40000, being two chunks and 7232 bytes, or 452 blocks.
        EXPECT_EQ(ReadFileBytes(dir / "cipher"), LegacyEncrypt(plain, kKey16));
        ASSERT_TRUE(RunDecrypt(dir / "cipher", dir / "back", kKey16));
        EXPECT_EQ(ReadFileBytes(dir / "back"), plain);
    }

    // The default key, through the same files.
    const std::string plain = Pattern(100);
    WriteFileBytes(dir / "plain", plain);
    // The empty key stands for none given, so both directions must find the default key by
    // themselves.
    ASSERT_TRUE(RunEncrypt(dir / "plain", dir / "cipher", ""));
    EXPECT_EQ(ReadFileBytes(dir / "cipher"), LegacyEncrypt(plain, DigestKey(kDefaultKeyText)));
    ASSERT_TRUE(RunDecrypt(dir / "cipher", dir / "back", ""));
    EXPECT_EQ(ReadFileBytes(dir / "back"), plain);
}

// When the text itself ends in 0xFE, padding and data look alike, so the writer adds a block that
// lets the reader find the true end.
TEST(SFileEncrypt, APlaintextEndingInPadBytesSurvivesItsOwnRoundTrip)
{
    const ScopedTempDir dir;
    const std::vector<std::string> plains = {
        Pattern(17) + "\xFE\xFE\xFE",
        std::string(32, '\xFE'),
        "\xFE",
        Pattern(16383) + "\xFE",
        Pattern(20000) + std::string(20000, '\xFE'),
    };
    for (const std::string& plain : plains) {
        SCOPED_TRACE(plain.size());
        WriteFileBytes(dir / "plain", plain);
        ASSERT_TRUE(RunEncrypt(dir / "plain", dir / "cipher", kKey16));
        const std::string cipher = ReadFileBytes(dir / "cipher");
        // The legacy body, then one length block.
        const std::string legacy = LegacyEncrypt(plain, kKey16);
        // The extra block comes on top of the padding: 20 bytes are padded to 32 and make a file
        // of 48, and the single byte makes one of 32.
        ASSERT_EQ(cipher.size(), legacy.size() + 16);
        EXPECT_EQ(cipher.substr(0, legacy.size()), legacy);
        ASSERT_TRUE(RunDecrypt(dir / "cipher", dir / "back", kKey16));
        EXPECT_EQ(ReadFileBytes(dir / "back"), plain);
    }

    // A legacy file cannot hold them: its trailing 0xFE bytes read as padding.
    WriteFileBytes(dir / "legacy", LegacyEncrypt(Pattern(17) + "\xFE\xFE", kKey16));
    // The 19 bytes were padded to 32. With no length block the reader drops the 13 pad bytes and
    // the two real 0xFE bytes alike, which leaves 17.
    ASSERT_TRUE(RunDecrypt(dir / "legacy", dir / "back", kKey16));
    EXPECT_EQ(ReadFileBytes(dir / "back"), Pattern(17));
}

TEST(SFileEncrypt, FailuresAndCancelsLeaveTheOldDestination)
{
    const ScopedTempDir dir;
    WriteFileBytes(dir / "plain", Pattern(100000));
    WriteFileBytes(dir / "cipher", "previous");

    // 30000 of 100000 bytes lets the run get well into the file before the cancel, so the old
    // destination is at stake.
    CancellingBox box(30000);
    EXPECT_FALSE(RunEncrypt(dir / "plain", dir / "cipher", kKey16, &box));
    EXPECT_EQ(ReadFileBytes(dir / "cipher"), "previous");

    // The source does not exist; the destination must survive this failure as well.
    EXPECT_FALSE(RunEncrypt(dir / "missing", dir / "cipher", kKey16));
    EXPECT_EQ(ReadFileBytes(dir / "cipher"), "previous");

    // Not a whole number of blocks: not a file of this scheme.
    WriteFileBytes(dir / "odd", Pattern(33));
    WriteFileBytes(dir / "back", "previous");
    EXPECT_FALSE(RunDecrypt(dir / "odd", dir / "back", kKey16));
    EXPECT_EQ(ReadFileBytes(dir / "back"), "previous");

    // Encrypting a file onto itself works: the source is read before it is replaced.
    WriteFileBytes(dir / "same", Pattern(5000));
    ASSERT_TRUE(RunEncrypt(dir / "same", dir / "same", kKey16));
    EXPECT_EQ(ReadFileBytes(dir / "same"), LegacyEncrypt(Pattern(5000), kKey16));

    // The five names are the files this test made itself. A leftover from the cancelled or failed
    // runs would add a sixth.
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        names.insert(entry.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"plain", "cipher", "odd", "back", "same"})) << "no temporary files left";
}

TEST(SDecryptStream, AnySplitOfTheInputGivesTheSamePlaintext)
{
    // These 5050 bytes hold a run of 0xFE in the middle, which must come through as data, and end
    // in 0xFE, which calls for a length block. The file has 5056 + 16 = 5072 bytes.
    const std::string plain = Pattern(5000) + std::string(40, '\xFE') + Pattern(9) + "\xFE";
    ScopedTempDir dir;
    WriteFileBytes(dir / "plain", plain);
    ASSERT_TRUE(RunEncrypt(dir / "plain", dir / "cipher", kKey16));
    const std::string cipher = ReadFileBytes(dir / "cipher");

    // The steps cut inside blocks, exactly on them and just past them; 32768 is more than the
    // file, so it arrives in one Write.
    for (const size_t step : {1, 7, 15, 16, 17, 1000, 32768}) {
        SCOPED_TRACE(step);
        SDecrypt decrypt(CipherBytes(kKey16), 16);
        std::string out;
        SDecryptStream stream(decrypt, [&](const uint8_t* bytes, size_t count) {
            out.append(reinterpret_cast<const char*>(bytes), count);
            return true;
        });
        for (size_t at = 0; at < cipher.size(); at += step)
            ASSERT_TRUE(stream.Write(CipherBytes(cipher) + at, std::min(step, cipher.size() - at)));
        // What the last bytes mean is settled only when the input ends, so the output is compared
        // after Finish and not before.
        ASSERT_TRUE(stream.Finish());
        EXPECT_EQ(out, plain);
    }

    // A stream that stops inside a block fails at its end; a failing sink stops it.
    SDecrypt decrypt(CipherBytes(kKey16), 16);
    SDecryptStream cut(decrypt, [](const uint8_t*, size_t) { return true; });
    // 40 bytes are two blocks and a half. Write accepts them, as more could follow; only Finish
    // can tell that the rest never came.
    ASSERT_TRUE(cut.Write(CipherBytes(cipher), 40));
    EXPECT_FALSE(cut.Finish());
    SDecryptStream refused(decrypt, [](const uint8_t*, size_t) { return false; });
    // The refusal may surface in Write or only in Finish; the test accepts either, but not success
    // in both.
    EXPECT_FALSE(refused.Write(CipherBytes(cipher), cipher.size()) && refused.Finish());
}

TEST(SStringObfuscator, HideAndRecoverRoundTrip)
{
    // Covers no text, a short one, the longest allowed (100) and one with bytes above 0x7F, which
    // are negative where char is signed.
    const std::vector<std::string> texts = {"", "secret", std::string(100, 'x'), "p\xE4ss w\xF6rd!"};
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        const std::string first = SStringObfuscator::Hide(text.c_str());
        const std::string second = SStringObfuscator::Hide(text.c_str());
        // The size is the same for each text, so it does not give away the length.
        EXPECT_EQ(first.size(), 224u);
        EXPECT_NE(first, second) << "random filler";
        EXPECT_EQ(SStringObfuscator::Recover(first.c_str()), text);
        EXPECT_EQ(SStringObfuscator::Recover(second.c_str()), text);
    }
    // 101 characters are one too many; the refusal is an empty result, not a shortened text.
    EXPECT_TRUE(SStringObfuscator::Hide(std::string(101, 'x').c_str()).empty());

    // The SString forms go through 8-bit text: characters beyond it are lost.
    const SString hidden = SStringObfuscator::Hide(SString(u"K\u00e4se \u20ac"));
    EXPECT_EQ(SStringObfuscator::Recover(hidden), SString(u"K\u00e4se ?"));

    // Not a scrambled form: bad Base64 length, bad padding, too long, empty.
    const std::string good = SStringObfuscator::Hide("abc");
    // Cut to 220, the text decodes to 165 bytes, which is no whole number of 8-byte blocks. The
    // second keeps the length of 224 but has its last 9 bytes overwritten, and with them the block
    // that carries the padding.
    for (const std::string& bad :
         {good.substr(0, 220), good.substr(0, 212) + "AAAAAAAAAAAA", std::string(256, 'A'), std::string()}) {
        EXPECT_TRUE(SStringObfuscator::Recover(bad.c_str()).empty()) << bad;
    }
}

TEST(SStringObfuscator, ALengthThatLeavesTheBlockRecoversNothing)
{
    const SiteSettings site;
    ASSERT_TRUE(SAppPrefs::Get()->SetScramblerKey(u"00112233445566778899AABBCCDDEEFF0011223344556677"));
    // The same 24 bytes that the 48 hexadecimal digits of the setting spell; the two must be
    // changed together.
    const CryptoPP::byte key[24] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB,
                                    0xCC, 0xDD, 0xEE, 0xFF, 0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77};
    // Well-formed scrambled blocks whose length byte, wherever the position
    // table puts it, is negative.
    for (const char fill : {'\x80', '\xFF'}) {
        // Filling the block with one value makes the test independent of where the length is kept:
        // as a signed byte it reads -128 in the first round and -1 in the second.
        std::string block(160, fill);
        block[159] = '\0';
        std::string scrambled;
        CryptoPP::ECB_Mode<CryptoPP::DES_EDE3>::Encryption cipher(key, sizeof key);
        // The source pumps everything at once because of the true argument, and each filter owns
        // the one attached to it, so nothing needs deleting. The false keeps line breaks out of
        // the Base64 text.
        CryptoPP::StringSource source(block, true,
                                      new CryptoPP::StreamTransformationFilter(
                                          cipher,
                                          new CryptoPP::Base64Encoder(new CryptoPP::StringSink(scrambled), false),
                                          CryptoPP::StreamTransformationFilter::PKCS_PADDING));
        // PKCS padding adds 8 bytes to the 160, and 168 bytes make 224 Base64 characters. The size
        // is thus right, and only the length inside can cause the refusal.
        ASSERT_EQ(scrambled.size(), 224u);
        EXPECT_TRUE(SStringObfuscator::Recover(scrambled.c_str()).empty()) << static_cast<int>(fill);
    }
}

TEST(SStringObfuscator, TheKeyComesFromTheSettings)
{
    const SiteSettings site;
    // Hidden before the key is changed, so the next Recover meets a text made with another key.
    const std::string hidden = SStringObfuscator::Hide("secret");
    ASSERT_TRUE(SAppPrefs::Get()->SetScramblerKey(u"00112233445566778899AABBCCDDEEFF0011223344556677"));
    // Only a difference is asked for, since what a wrong key yields is not fixed.
    EXPECT_NE(SStringObfuscator::Recover(hidden.c_str()), "secret");
    EXPECT_EQ(SStringObfuscator::Recover(SStringObfuscator::Hide("secret").c_str()), "secret");
    // The setting accepts any text; that it is no usable key shows only when Hide returns nothing.
    ASSERT_TRUE(SAppPrefs::Get()->SetScramblerKey(u"not a key"));
    EXPECT_TRUE(SStringObfuscator::Hide("secret").empty());
}
