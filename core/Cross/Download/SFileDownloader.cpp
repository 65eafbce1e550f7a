#include "SFileDownloader.h"

#include "SAppInfo.h"
#include "SDecrypt.h"
#include "SDecryptStream.h"
#include "SHttpTransfer.h"

#include <optional>
#include <vector>

SFileDownloader::SFileDownloader(const SFileSpec& url, const SFileSpec& destination)
    : SFileDownloaderBase(url, destination)
{
}

SFileDownloader::~SFileDownloader()
{
    Close();
}

bool SFileDownloader::Open()
{
    Close();
    const SString address = GetURL().GetURL();
    if (!SHttpTransfer::IsSupportedURL(address))
        return false;
    if (!m_DestinationFile.Open(kWritePermission, true, GetDestination()))
        return false;
    m_pTransfer = std::make_unique<SHttpTransfer>();
    if (!m_pTransfer->Open(address, SAppInfo::Get()->GetName())) {
        SetLastError(m_pTransfer->GetError());
        Close();
        return false;
    }
    if (m_pTransfer->GetStatus() != 200) {
        Close();
        return false;
    }
    m_ContentLength = std::max<int64_t>(m_pTransfer->GetContentLength(), 0);
    return true;
}

bool SFileDownloader::WriteBody(const uint8_t* bytes, size_t count)
{
    const SDataBlock block(bytes, static_cast<uint32_t>(count), 0);
    return m_DestinationFile.Write(block) == static_cast<int32_t>(count);
}

bool SFileDownloader::Process()
{
    if (!m_pTransfer)
        return false;
    std::optional<SDecrypt> cipher;
    std::optional<SDecryptStream> stream;
    if (GetUseDecryption()) {
        cipher.emplace(GetDecryptionKey());
        stream.emplace(*cipher, [this](const uint8_t* bytes, size_t count) { return WriteBody(bytes, count); });
    }
    StartProgress(static_cast<double>(m_ContentLength));
    std::vector<uint8_t> block(kBlockSize);
    uint64_t total = 0;
    bool ok = true;
    for (;;) {
        const int32_t got =
            m_pTransfer->Read(block.data(), block.size(), [&] { return UpdateProgress(static_cast<double>(total)); });
        if (got < 0) {
            if (got == SHttpTransfer::kReadError)
                SetLastError(m_pTransfer->GetError());
            ok = false;
            break;
        }
        if (got == 0)
            break;
        const size_t count = static_cast<size_t>(got);
        ok = stream ? stream->Write(block.data(), count) : WriteBody(block.data(), count);
        total += count;
        if (!ok || !UpdateProgress(static_cast<double>(total))) {
            ok = false;
            break;
        }
    }
    if (ok && stream)
        ok = stream->Finish();
    // Only a complete body replaces the destination.
    ok = ok ? m_DestinationFile.Close() : m_DestinationFile.Discard();
    StopProgress();
    return ok;
}

void SFileDownloader::Close()
{
    m_pTransfer.reset();
    // Still open here means the body never completed: nothing replaces the destination.
    m_DestinationFile.Discard();
}
