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
// Network failures leave their message in GetLastError. Order: construct,
// SetUseDecryption/SetDecryptionKey and SetShowProgress (optional), Open, Process
// when Open succeeded, Close in every case. Blocks the calling thread for the whole
// transfer.
#pragma once

#include "SFileDownloaderBase.h"
#include "SRawFile.h"

#include <cstdint>
#include <memory>

class SHttpTransfer;

class SFileDownloader : public SFileDownloaderBase {
public:
    static constexpr uint32_t kBlockSize = 32768;

    SFileDownloader(const SFileSpec& url, const SFileSpec& destination);
    ~SFileDownloader() override;

    bool Open() override;
    bool Process() override;
    void Close() override;

    // The response's Content-Length, 0 when it gave none (the progress maximum).
    int64_t GetContentLength() const { return m_ContentLength; }

private:
    bool WriteBody(const uint8_t* bytes, size_t count);

    std::unique_ptr<SHttpTransfer> m_pTransfer;
    SRawFile m_DestinationFile;
    int64_t m_ContentLength = 0;
};
