// SFileDownloader: fetches an http or https address into a file, block by block,
// with progress, cancel and, when switched on, decryption of the data-file scheme
// (see SCryptoBase and SDecryptStream).
//
// Open sends the request and succeeds only for status 200 with the destination's
// temporary file ready. Process writes the body beside the destination and moves it
// into place only when the whole body arrived (a body shorter than its
// Content-Length fails) and, when decrypting, the stream ended on whole cipher
// blocks. A failed, refused or cancelled download leaves no partial file and an
// existing destination as it was. A cancel in the progress box is noticed between
// two blocks and while the network is silent.
//
// A signed download (SetRequireSignature) takes https addresses only and first
// fetches the detached signature at the address followed by ".sig" (see
// SFileSignature); the body is moved into place only when that signature verifies
// for the bytes as they arrived (before any decryption), so an unsigned, tampered
// or otherwise signed file never reaches the destination. Every download keeps the
// SHA-256 digest of the bytes received (GetDigest), for callers that know the digest
// a file must have.
//
// Each kind of download is bounded by what a file of its kind can be
// (SetMaxLength, the k...Bytes limits below): a response that declares a longer
// body is refused before any of it is read, and a body that runs past the bound
// (declared or not) fails as soon as it does.
//
// While the server has not answered yet (the signature's and the file's headers),
// the progress box is kept answering (SFileProcessor::KeepWaiting) and its Cancel
// ends the wait; WasCancelled then tells a cancel from a failure.
//
// Network failures leave their message in GetLastError. Order: construct,
// SetUseDecryption/SetDecryptionKey and SetShowProgress (optional), Open, Process
// when Open succeeded, Close in every case. Blocks the calling thread for the whole
// transfer; SWorkerDownload runs Open and Process on a thread of their own.
#pragma once

#include "SFileDownloaderBase.h"
#include "SFileSignature.h"
#include "SRawFile.h"

#include <cstdint>
#include <memory>
#include <vector>

class SHttpTransfer;

class SFileDownloader : public SFileDownloaderBase {
public:
    static constexpr uint32_t kBlockSize = 32768;
    // The largest file of each kind: a signed update list archive, a library's
    // block-file archive, a cue's preview, a data file of an update record or a
    // purchase (a sound file or a library database), an update or download pack.
    static constexpr uint64_t kMaxUpdateListBytes = 64ull << 20;
    static constexpr uint64_t kMaxBlockArchiveBytes = 256ull << 20;
    static constexpr uint64_t kMaxPreviewBytes = 256ull << 20;
    static constexpr uint64_t kMaxDataFileBytes = 1ull << 30;
    static constexpr uint64_t kMaxPackageBytes = 2ull << 30;

    SFileDownloader(const SFileSpec& url, const SFileSpec& destination);
    ~SFileDownloader() override;

    bool Open() override;
    bool Process() override;
    void Close() override;

    // The response's Content-Length, 0 when it gave none (the progress maximum).
    int64_t GetContentLength() const { return m_ContentLength; }

    // Before Open: the longest body taken (kMaxPackageBytes unless set).
    void SetMaxLength(uint64_t bytes) { m_MaxLength = bytes; }
    uint64_t GetMaxLength() const { return m_MaxLength; }
    // Whether the last Open or Process ended by the user's cancel.
    bool WasCancelled() const { return m_bCancelled; }
    // Whether a signed download was refused for its signature: none at the
    // address (404), one that is no signature, or one that does not verify.
    bool SignatureRefused() const { return m_bSignatureRefused; }

    // Before Open: whether the file must carry a valid detached signature.
    void SetRequireSignature(bool require) { m_RequireSignature = require; }
    bool GetRequireSignature() const { return m_RequireSignature; }
    // After a successful Process: the SHA-256 digest and length of the bytes received.
    const SFileSignature::Digest& GetDigest() const { return m_Digest; }
    uint64_t GetBytesReceived() const { return m_BytesReceived; }

private:
    bool WriteBody(const uint8_t* bytes, size_t count);
    // Fetches the signature of the address into m_Signature.
    bool FetchSignature(const SString& address);

    std::unique_ptr<SHttpTransfer> m_pTransfer;
    SRawFile m_DestinationFile;
    int64_t m_ContentLength = 0;
    bool m_RequireSignature = false;
    std::vector<uint8_t> m_Signature;
    uint64_t m_MaxLength = kMaxPackageBytes;
    bool m_bCancelled = false;
    bool m_bSignatureRefused = false;
    SFileSignature::Digest m_Digest{};
    uint64_t m_BytesReceived = 0;
};
