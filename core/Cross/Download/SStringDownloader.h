// SStringDownloader: fetches a small text answer from an http or https address.
//
// Open succeeds only for status 200. Process gathers the whole body and decodes it
// once, as UTF-8 (a body that is not valid UTF-8 is read as Latin-1); a broken
// connection or a body shorter than its Content-Length fails, with what arrived
// still decoded. Network failures leave their message in GetLastError.
//
// Order: construct, Open, Process when Open succeeded, Close (or the one call
// DownloadAndGetString). Blocks the calling thread.
#pragma once

#include "SStringDownloaderBase.h"

#include <memory>

class SHttpTransfer;

class SStringDownloader : public SStringDownloaderBase {
public:
    static constexpr uint32_t kPieceSize = 1024;

    explicit SStringDownloader(const SFileSpec& url);
    ~SStringDownloader() override;

    bool Open() override;
    bool Process() override;
    void Close() override;
    SString GetString() const override { return m_Text; }

private:
    std::unique_ptr<SHttpTransfer> m_pTransfer;
    SString m_Text;
};
