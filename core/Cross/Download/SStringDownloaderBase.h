// SStringDownloaderBase: the state shared by the text downloaders (the address and
// the text of the last network failure) and the one-call text download.
//
// Not copyable; one thread at a time.
#pragma once

#include "SFileProcessor.h"

class SStringDownloaderBase : public SFileProcessor {
public:
    SStringDownloaderBase(const SStringDownloaderBase&) = delete;
    SStringDownloaderBase& operator=(const SStringDownloaderBase&) = delete;
    ~SStringDownloaderBase() override;

    virtual SString GetLastError() const { return m_LastError; }
    virtual SString GetString() const = 0;

    // Open, Process when Open succeeded, Close in every case; the text gathered,
    // empty when Open failed. Failure shows as an empty text or in GetLastError.
    SString DownloadAndGetString();

protected:
    explicit SStringDownloaderBase(const SFileSpec& url);

    void SetLastError(const SString& text) { m_LastError = text; }

private:
    SString m_LastError;
};
