// SStringDownloader: fetches a small text answer from an http or https address.
//
// Open succeeds only for status 200. Process gathers the whole body and decodes it
// once, as UTF-8 (a body that is not valid UTF-8 is read as Latin-1); a broken
// connection, a body shorter than its Content-Length or one longer than the
// length limit (kDefaultMaxLength unless changed) fails, with what arrived up to
// then still decoded. Network failures leave their message in GetLastError.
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
    // The longest body taken, in bytes: the answers are small texts, and a body
    // is held whole in memory.
    static constexpr size_t kDefaultMaxLength = 16u << 20;

    explicit SStringDownloader(const SFileSpec& url);
    ~SStringDownloader() override;

    bool Open() override;
    bool Process() override;
    void Close() override;
    SString GetString() const override { return m_Text; }
    void SetMaxLength(size_t bytes) { m_MaxLength = bytes; }

private:
    std::unique_ptr<SHttpTransfer> m_pTransfer;
    SString m_Text;
    size_t m_MaxLength = kDefaultMaxLength;
};
