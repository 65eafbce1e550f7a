/*
 * Runs file and string downloads against an HTTP server on the loopback address and checks what
 * reaches the disk, the progress box and the caller. SetUp registers routes for bodies that are
 * whole, cut short, slow, enciphered or text; a test picks one, opens the download, processes it
 * and closes it before it looks at the result. Handlers read the fixture's bodies when a request
 * comes in, so m_Cipher must be filled before Open. One test adds a route that stays silent,
 * another starts a TLS server in Python, and the last checks the code ranges of SOnlineResult
 * without a server.
 */
#include "CipherTestSupport.h"
#include "LoopbackHttpServer.h"
#include "SFileDownloader.h"
#include "SFileEncrypt.h"
#include "SOnlineResult.h"
#include "SProgressBoxNonUI.h"
#include "SStringDownloader.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <thread>

using tf::test::DigestKey;
using tf::test::LegacyEncrypt;
using tf::test::LoopbackHttpServer;
using tf::test::Pattern;
using tf::test::ReadFileBytes;
using tf::test::ScopedEnv;
using tf::test::ScopedTempDir;
using tf::test::WriteFileBytes;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Sixteen characters, the length passed to SetDecryptionKey; the same key enciphers and deciphers,
// so the two sides must change together.
const std::string kKey = "fedcba9876543210";

// Remembers the byte total and cancels once the given count has arrived.
class TransferBox : public SProgressBoxNonUI {
public:
    // A negative limit, the default, turns cancelling off; a limit of 0 would cancel at the first
    // report.
    explicit TransferBox(double cancelAt = -1) : m_CancelAt(cancelAt) {}
    void SetBytesTransferred(double bytes) override
    {
        // Stored before the cancel check, so the report that triggers the cancel is kept as well.
        last = bytes;
        if (m_CancelAt >= 0 && bytes >= m_CancelAt)
            SetUserCanceled(true);
    }
    // Starts at -1 so that a transfer that never reported differs from one that reported 0 bytes.
    double last = -1;

private:
    double m_CancelAt;
};

class DownloadTest : public ::testing::Test {
protected:
    // The handlers that serve m_Body or m_Cipher capture the fixture and not a copy of the text,
    // so a test can give m_Cipher new bytes between two requests to the same route.
    void SetUp() override
    {
        m_Server.Route("/normal", [this](int s) { LoopbackHttpServer::Send(s, Head(m_Body) + m_Body); });
        m_Server.Route("/exact", [](int s) {
            const std::string body = Pattern(65536);
            LoopbackHttpServer::Send(s, Head(body) + body);
        });
        // The length -1 leaves the Content-Length out, so the end of the connection is what ends
        // this body.
        m_Server.Route("/no-length", [this](int s) {
            LoopbackHttpServer::Send(s, LoopbackHttpServer::Head(200, -1));
            LoopbackHttpServer::SendInPieces(s, m_Body, {3000, 5000}, 200us);
        });
        // The head promises 100000 bytes, but 100000 / 3 = 33333 follow.
        m_Server.Route("/closed-early", [this](int s) {
            LoopbackHttpServer::Send(s, Head(m_Body) + m_Body.substr(0, m_Body.size() / 3));
        });
        // A chunked body cut inside a chunk: no length to compare, only the
        // transfer itself can tell that it broke.
        m_Server.Route("/chunked-cut", [](int s) {
            // The chunk size is hexadecimal: 400 promises 1024 bytes, of which 300 arrive, and no
            // closing chunk follows.
            LoopbackHttpServer::Send(s, LoopbackHttpServer::Head(200, -1, "Transfer-Encoding: chunked\r\n") +
                                            "400\r\n" + Pattern(300));
        });
        // The relative Location keeps the scheme of the request, which makes this a redirect from
        // http to http.
        m_Server.Route("/redirect", [](int s) {
            LoopbackHttpServer::Send(s, LoopbackHttpServer::Head(302, 0, "Location: /normal\r\n"));
        });
        // 4 MiB in pieces of 16384 bytes with pauses, which leaves a cancel at the half time to
        // take effect before the body ends.
        m_Server.Route("/slow", [](int s) {
            const std::string body = Pattern(4 << 20);
            LoopbackHttpServer::Send(s, Head(body));
            LoopbackHttpServer::SendInPieces(s, body, {16384}, 100us);
        });
        m_Server.Route("/cipher", [this](int s) {
            LoopbackHttpServer::Send(s, Head(m_Cipher));
            // Pieces that end inside cipher blocks, with pauses so that reads come back short.
            LoopbackHttpServer::SendInPieces(s, m_Cipher, {1, 7, 100, 3, 1000, 17, 4101, 33000}, 1ms);
        });
        // Each round adds 1 + 2 + 3 = 6 bytes, 4200 in all. The second cut falls after 1023 + 5 =
        // 1028 bytes, which is 171 rounds and 2 bytes, so it splits the two-byte character;
        // decoding each piece by itself would damage it.
        m_Server.Route("/text", [](int s) {
            std::string body;
            for (int i = 0; i < 700; ++i)
                body += "a\xC3\xA4\xE2\x82\xAC";
            LoopbackHttpServer::Send(s, Head(body));
            LoopbackHttpServer::SendInPieces(s, body, {1023, 5}, 1ms);
        });
        // 0xE4 would begin a three-byte UTF-8 sequence, but "s" cannot continue one, so this body
        // is not valid UTF-8.
        m_Server.Route("/latin1", [](int s) { LoopbackHttpServer::Send(s, Head("K\xE4se") + "K\xE4se"); });
    }

    static std::string Head(const std::string& body)
    {
        return LoopbackHttpServer::Head(200, static_cast<long long>(body.size()));
    }

    SFileSpec Url(const std::string& path) const { return SFileSpec(SString::FromUTF8(m_Server.Url(path))); }
    SFileSpec Dest() const { return SFileSpec(SString::FromUTF8(m_Destination.string())); }

    // What the folder of the destination holds: no temporary files may stay.
    std::set<std::string> Folder() const
    {
        // A set, because directory_iterator promises no order.
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_Dir.path()))
            names.insert(entry.path().filename().string());
        return names;
    }

    // Keeps a proxy named in the environment from standing between the downloads and the loopback
    // server.
    ScopedEnv m_NoProxy{"no_proxy", "*"};
    LoopbackHttpServer m_Server;
    // Must stay above m_Destination, whose initializer uses it: members are initialized in the
    // order of their declaration.
    ScopedTempDir m_Dir;
    fs::path m_Destination = m_Dir / "file.bin";
    std::string m_Body = Pattern(100000);
    std::string m_Cipher;
};

} // namespace

TEST_F(DownloadTest, AWholeBodyReplacesTheDestination)
{
    // Each path is made a std::string, so the comparisons with == below compare text and not
    // pointers.
    for (const std::string path : {"/normal", "/no-length", "/exact"}) {
        SCOPED_TRACE(path);
        // Written anew in each round: "/normal" and "/no-length" serve the same body, so a second
        // download that wrote nothing would otherwise pass on the file left by the first.
        WriteFileBytes(m_Destination, "previous");
        TransferBox box;
        SFileDownloader download(Url(path), Dest());
        download.SetShowProgress(&box);
        ASSERT_TRUE(download.Open());
        EXPECT_TRUE(download.Process());
        download.Close();
        const std::string expected = path == "/exact" ? Pattern(65536) : m_Body;
        EXPECT_EQ(ReadFileBytes(m_Destination), expected);
        // The last report has to be the full size, also when no length was announced: 100000 for
        // m_Body, 65536 for "/exact".
        EXPECT_EQ(box.last, static_cast<double>(expected.size()));
        // Without a Content-Length the progress has no maximum.
        EXPECT_EQ(box.GetBytesToTransfer(), path == "/no-length" ? 0.0 : static_cast<double>(expected.size()));
        EXPECT_EQ(Folder(), std::set<std::string>{"file.bin"});
    }

    // A redirect that stays on plain http is not followed: redirects lead to https only.
    WriteFileBytes(m_Destination, "previous");
    SFileDownloader redirected(Url("/redirect"), Dest());
    EXPECT_FALSE(redirected.Open());
    redirected.Close();
    EXPECT_EQ(ReadFileBytes(m_Destination), "previous");
}

TEST_F(DownloadTest, RefusedAndFailedDownloadsLeaveNoPartialFile)
{
    // Status 404, an ftp address, a closed port: Open fails and nothing is touched.
    WriteFileBytes(m_Destination, "previous");
    const std::string closedPort = "http://127.0.0.1:1/nothing";
    // No handler is registered for "/missing", which gives the 404; the ftp address fails for its
    // scheme, and the last one because nothing is expected to listen on port 1.
    for (const std::string& url : {m_Server.Url("/missing"), std::string("ftp://127.0.0.1/file"), closedPort}) {
        SCOPED_TRACE(url);
        SFileDownloader download(SFileSpec(SString::FromUTF8(url)), Dest());
        EXPECT_FALSE(download.Open());
        // Process after a failed Open must fail too, and must not touch the old file.
        EXPECT_FALSE(download.Process());
        download.Close();
        // Both sides are truth values: the error text must be empty for the 404 and the ftp
        // address, and filled for the closed port, where the connection itself failed.
        EXPECT_EQ(download.GetLastError().IsEmpty(), url != closedPort) << download.GetLastError().ToUTF8();
        EXPECT_EQ(ReadFileBytes(m_Destination), "previous");
        EXPECT_EQ(Folder(), std::set<std::string>{"file.bin"});
    }

    // A connection that closes before the Content-Length is reached, or inside
    // a chunk of a body without one.
    fs::remove(m_Destination);
    for (const std::string path : {"/closed-early", "/chunked-cut"}) {
        SCOPED_TRACE(path);
        SFileDownloader early(Url(path), Dest());
        // The head arrives whole, so Open succeeds; the break shows when Process reads the body.
        ASSERT_TRUE(early.Open());
        EXPECT_FALSE(early.Process());
        early.Close();
        EXPECT_FALSE(early.GetLastError().IsEmpty());
        // The old file was removed above, so an empty folder rules out a partial destination as
        // well as a temporary file.
        EXPECT_TRUE(Folder().empty());
    }
}

TEST_F(DownloadTest, ACancelHalfWayStopsTheTransfer)
{
    // The limit is 2097152 bytes of 4194304. The box sets its flag at the first report at or above
    // it, and Process has to notice the flag and return false.
    TransferBox box(2 << 20);
    SFileDownloader download(Url("/slow"), Dest());
    download.SetShowProgress(&box);
    ASSERT_TRUE(download.Open());
    EXPECT_FALSE(download.Process());
    download.Close();
    EXPECT_TRUE(box.UserHasCanceled());
    // Reports may pass the limit by some bytes, so the check asks just that the transfer ended
    // before the full 4 MiB.
    EXPECT_LT(box.last, static_cast<double>(4 << 20));
    EXPECT_TRUE(Folder().empty());
}

// A download on a worker that is told to exit stops waiting for a server that has
// not answered yet: the worker ends before the answer comes.
TEST_F(DownloadTest, AWorkerToldToExitStopsWaitingForASilentServer)
{
    // The handler runs while the test goes on, so both flags are atomic: the test sets release to
    // let it answer, and the handler sets answered once it has sent.
    std::atomic<bool> release{false};
    std::atomic<bool> answered{false};
    m_Server.Route("/silent", [&](int s) {
        // Waits at most 2000 * 5 ms = 10 s. A download that ignored the exit signal would thus get
        // its answer in the end and fail the checks below instead of hanging.
        for (int i = 0; i < 2000 && !release; ++i)
            std::this_thread::sleep_for(5ms);
        LoopbackHttpServer::Send(s, Head("late") + "late");
        answered = true;
    });
    // The download has to run on a juce::Thread, since the signal to stop is that thread's exit
    // flag.
    class DownloadTestFetchThread : public juce::Thread {
    public:
        DownloadTestFetchThread(SFileSpec url, SFileSpec destination)
            : juce::Thread("download test"), m_Url(std::move(url)), m_Destination(std::move(destination))
        {
        }
        void run() override
        {
            SFileDownloader download(m_Url, m_Destination);
            opened = download.Open();
            download.Close();
        }
        // Starts as true, so the check for false passes only if run() got a refusal from Open.
        std::atomic<bool> opened{true};

    private:
        SFileSpec m_Url;
        SFileSpec m_Destination;
    } fetch(Url("/silent"), Dest());
    ASSERT_TRUE(fetch.startThread());
    // Gives the worker time to send its request and begin waiting; a signal sent at once could end
    // it before it reached the server.
    std::this_thread::sleep_for(200ms);
    fetch.signalThreadShouldExit();
    // -1 waits without a limit, so the thread object is not destroyed while run() still uses it.
    EXPECT_TRUE(fetch.waitForThreadToExit(-1));
    // Must be checked before release is set: still false here means that the worker ended without
    // the server's help.
    EXPECT_FALSE(answered);
    EXPECT_FALSE(fetch.opened);
    EXPECT_TRUE(Folder().empty());
    release = true;
    // The handler holds references to the two local flags, so the test may not return before it
    // has finished with them.
    while (!answered)
        std::this_thread::sleep_for(5ms);
}

TEST_F(DownloadTest, EncipheredBodiesInUnevenPiecesDecryptExactly)
{
    // A folder apart from the destination's, because the plain and cipher files would otherwise
    // show up in Folder().
    ScopedTempDir work;
    struct Case {
        std::string plain;
        std::string key;
        bool own; // written by this system (with the length block when needed)
    };
    // Sizes on both sides of a multiple of 16: 48 and 40000 are multiples, 70005 leaves 5 and
    // 16370 leaves 2. The first text ends in five 0xFE bytes of its own, which must survive
    // decryption.
    const std::vector<Case> cases = {
        {Pattern(70000) + std::string(5, '\xFE'), kKey, true},
        {Pattern(48), kKey, false},
        {Pattern(40000), "", false},
        {Pattern(16370), kKey, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plain.size());
        // SFileEncrypt works from file to file, so the text goes through the disk; LegacyEncrypt
        // below returns the cipher text directly.
        if (c.own) {
            WriteFileBytes(work / "plain", c.plain);
            SFileEncrypt encrypt(SFileSpec(SString::FromUTF8((work / "plain").string())),
                                 SFileSpec(SString::FromUTF8((work / "cipher").string())),
                                 reinterpret_cast<const unsigned char*>(c.key.data()),
                                 static_cast<unsigned>(c.key.size()));
            // The && keeps Process from running after a failed Open; the Close that follows comes
            // before the cipher file is read.
            ASSERT_TRUE(encrypt.Open() && encrypt.Process());
            encrypt.Close();
            m_Cipher = ReadFileBytes(work / "cipher");
        } else {
            m_Cipher = LegacyEncrypt(
                c.plain, c.key.empty() ? DigestKey("Tenorfield data files 3337ee0377216d984a9ebe5c") : c.key);
        }
        SFileDownloader download(Url("/cipher"), Dest());
        download.SetUseDecryption(true);
        // Set in every round, so that the reset below has an earlier key to undo.
        download.SetDecryptionKey(reinterpret_cast<const unsigned char*>(kKey.data()), 16);
        if (c.key.empty())
            download.SetDecryptionKey(nullptr, 0); // back to the default key
        ASSERT_TRUE(download.Open());
        EXPECT_TRUE(download.Process());
        download.Close();
        EXPECT_EQ(ReadFileBytes(m_Destination), c.plain);
    }

    // A body that is not whole cipher blocks fails and leaves nothing.
    fs::remove(m_Destination);
    // 33 is odd and so cannot be a whole number of blocks. Open still succeeds, as the fault shows
    // in the body.
    m_Cipher = std::string(33, 'x');
    SFileDownloader download(Url("/cipher"), Dest());
    download.SetUseDecryption(true);
    ASSERT_TRUE(download.Open());
    EXPECT_FALSE(download.Process());
    download.Close();
    EXPECT_TRUE(Folder().empty());

    // Without decryption the same bytes arrive unchanged, trailing 0xFE included.
    m_Cipher = Pattern(40) + "\xFE\xFE";
    // Decryption is off unless asked for, so all 40 + 2 bytes must reach the file.
    SFileDownloader plain(Url("/cipher"), Dest());
    ASSERT_TRUE(plain.Open() && plain.Process());
    plain.Close();
    EXPECT_EQ(ReadFileBytes(m_Destination), m_Cipher);
}

TEST_F(DownloadTest, TextBodiesAreDecodedOnceAsUTF8)
{
    SStringDownloader text(Url("/text"));
    const SString got = text.DownloadAndGetString();
    // Built as UTF-16: 700 rounds of three units make 2100, against 4200 bytes on the wire.
    // Decoding twice would give a longer text.
    std::u16string expected;
    for (int i = 0; i < 700; ++i)
        expected += u"a\u00e4\u20ac";
    EXPECT_EQ(got, SString(expected));

    // Bytes that are not UTF-8 are taken as Latin-1, where 0xE4 is U+00E4.
    EXPECT_EQ(SStringDownloader(Url("/latin1")).DownloadAndGetString(), SString(u"K\u00e4se"));

    // A body longer than the limit fails; what came within it is kept.
    SStringDownloader tooLong(Url("/text"));
    // The body has 4200 bytes, so it passes this limit well before its end.
    tooLong.SetMaxLength(1024);
    ASSERT_TRUE(tooLong.Open());
    EXPECT_FALSE(tooLong.Process());
    EXPECT_FALSE(tooLong.GetLastError().IsEmpty());
    EXPECT_LE(tooLong.GetString().Length(), 1024u);
    tooLong.Close();

    // An answer of 404 gives an empty string; its error page must not come back as text.
    SStringDownloader missing(Url("/missing"));
    EXPECT_TRUE(missing.DownloadAndGetString().IsEmpty());

    SStringDownloader unreachable(SFileSpec(u"http://127.0.0.1:1/"));
    EXPECT_TRUE(unreachable.DownloadAndGetString().IsEmpty());
    // The returned string is empty for a 404 as well; the error text is what tells a failed
    // connection.
    EXPECT_FALSE(unreachable.GetLastError().IsEmpty());

    for (const std::string path : {"/closed-early", "/chunked-cut"}) {
        SCOPED_TRACE(path);
        SStringDownloader early(Url(path));
        ASSERT_TRUE(early.Open());
        EXPECT_FALSE(early.Process());
        EXPECT_FALSE(early.GetLastError().IsEmpty());
    }
}

// An https server on the loopback address with a certificate that nobody
// signed: the download must refuse it.
TEST_F(DownloadTest, AnUncheckedCertificateIsRefused)
{
    ScopedTempDir tls;
    const std::string key = (tls / "key.pem").string();
    const std::string cert = (tls / "cert.pem").string();
    const std::string make = "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 -addext "
                             "subjectAltName=IP:127.0.0.1 -keyout '" +
                             key + "' -out '" + cert + "' >/dev/null 2>&1";
    // A machine without the tool skips the test, since no certificate means nothing to check.
    if (std::system(make.c_str()) != 0)
        GTEST_SKIP() << "openssl is not available";
    // Serves one request, then ends (or after 20 s without one).
    WriteFileBytes(tls / "serve.py", R"(import socket, ssl, sys
ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
ctx.load_cert_chain(sys.argv[1], sys.argv[2])
s = socket.socket()
s.bind(('127.0.0.1', 0))
s.listen(1)
s.settimeout(20)
print(s.getsockname()[1], flush=True)
try:
    c, _ = s.accept()
    t = ctx.wrap_socket(c, server_side=True)
    t.recv(4096)
    t.sendall(b'HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n\r\nhello')
    t.close()
except Exception:
    pass
)");
    // The order of the arguments matters: the script loads argv[1] as the certificate and argv[2]
    // as its key.
    const std::string run = "python3 '" + (tls / "serve.py").string() + "' '" + cert + "' '" + key + "' 2>/dev/null";
    FILE* server = ::popen(run.c_str(), "r");
    ASSERT_NE(server, nullptr);
    int port = 0;
    // The script binds to port 0, lets the system choose and prints the number after listen(), so
    // once it is read here a connection can be made. If the script dies first, the read meets the
    // end of the pipe and started is false.
    const bool started = std::fscanf(server, "%d", &port) == 1 && port > 0;
    if (!started) {
        ::pclose(server);
        GTEST_SKIP() << "python3 with ssl is not available";
    }

    WriteFileBytes(m_Destination, "previous");
    SFileDownloader download(SFileSpec(SString::FromUTF8("https://127.0.0.1:" + std::to_string(port) + "/file")),
                             Dest());
    // The handshake happens inside Open, so the refusal comes before any request is sent.
    EXPECT_FALSE(download.Open());
    // The pipe is closed after the download because pclose waits for the script, which ends once
    // its one connection has come and gone.
    download.Close();
    ::pclose(server);
    // The text has to name the certificate; a bare failure could also mean that the server was not
    // reached. It stays readable after Close.
    EXPECT_NE(download.GetLastError().ToUTF8().find("certificate"), std::string::npos)
        << download.GetLastError().ToUTF8();
    EXPECT_EQ(ReadFileBytes(m_Destination), "previous");
    EXPECT_EQ(Folder(), std::set<std::string>{"file.bin"});
}

TEST(SOnlineResult, CodesUpTo127SucceedFrom128Fail)
{
    struct Case {
        SOnlineResult result;
        bool succeeded;
        bool failed;
    };
    // 127 is the last code that succeeds, and a default result counts as failed. -1 lies outside
    // both ranges, so DidFail is not simply the opposite of DidSucceed.
    const std::vector<Case> cases = {{SOnlineResult(), false, true},
                                     {SOnlineResult::Success(), true, false},
                                     {SOnlineResult::Failure(), false, true},
                                     {SOnlineResult(127), true, false},
                                     {SOnlineResult(-1), false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result.GetCode());
        EXPECT_EQ(c.result.DidSucceed(), c.succeeded);
        EXPECT_EQ(c.result.DidFail(), c.failed);
    }
    // A default result is 255 and Failure() is 128: both fail, but they are different codes.
    EXPECT_TRUE(SOnlineResult() == 255);
    EXPECT_TRUE(SOnlineResult::Failure() == SOnlineResult(128));
}
