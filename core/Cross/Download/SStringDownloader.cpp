/*
 * Collects a whole answer in memory through an SHttpTransfer created by Open and dropped by Close.
 * Process drains it and leaves the decoded text in m_Text, which survives Close.
 */
#include "SStringDownloader.h"

#include "SAppInfo.h"
#include "SHttpTransfer.h"

#include <string>

namespace {

SString DecodeBody(const std::string& bytes)
{
    const SString text = SString::FromUTF8(bytes);
    return text.IsEmpty() && !bytes.empty() ? SString::FromLatin1(bytes) : text;
}

} // namespace

SStringDownloader::SStringDownloader(const SFileSpec& url) : SStringDownloaderBase(url) {}

SStringDownloader::~SStringDownloader()
{
    Close();
}

bool SStringDownloader::Open()
{
    Close();
    const SString address = GetSource().GetURL();
    if (!SHttpTransfer::IsSupportedURL(address))
        return false;
    m_pTransfer = std::make_unique<SHttpTransfer>();
    if (!m_pTransfer->Open(address, SAppInfo::Get()->GetName())) {
        SetLastError(m_pTransfer->GetError());
        return false;
    }
    // Another status fails without setting an error text.
    return m_pTransfer->GetStatus() == 200;
}

bool SStringDownloader::Process()
{
    if (!m_pTransfer)
        return false;
    m_Text = SString();
    std::string bytes;
    uint8_t piece[kPieceSize];
    bool ok = true;
    for (;;) {
        const int32_t got = m_pTransfer->Read(piece, sizeof piece);
        if (got < 0) {
            SetLastError(m_pTransfer->GetError());
            ok = false;
            break;
        }
        if (got == 0)
            break;
        // Subtracting avoids overflow, as bytes never grows past m_MaxLength. With a limit of 1000
        // and 900 bytes held, a piece of 101 is refused.
        if (static_cast<size_t>(got) > m_MaxLength - bytes.size()) {
            SetLastError(SString(u"The answer from the server is too long."));
            ok = false;
            break;
        }
        bytes.append(reinterpret_cast<const char*>(piece), static_cast<size_t>(got));
    }
    // Decoded only here because a multi-byte character may be split between two pieces.
    m_Text = DecodeBody(bytes);
    return ok;
}

void SStringDownloader::Close()
{
    m_pTransfer.reset();
}
