#include "SFileDownloader.h"

#include "SAppInfo.h"
#include "SDecrypt.h"
#include "SDecryptStream.h"
#include "SHttpTransfer.h"

#include <optional>
#include <string>
#include <vector>

SFileDownloader::SFileDownloader(const SFileSpec& url, const SFileSpec& destination)
    : SFileDownloaderBase(url, destination)
{
}

SFileDownloader::~SFileDownloader()
{
    Close();
}

namespace {

SString FileDownloaderTooLong(uint64_t limit)
{
    return SString::FromUTF8("The file is larger than a file of its kind can be (" + std::to_string(limit) +
                             " bytes).");
}

} // namespace

bool SFileDownloader::Open()
{
    Close();
    m_bCancelled = false;
    m_bSignatureRefused = false;
    const SString address = GetURL().GetURL();
    if (!SHttpTransfer::IsSupportedURL(address))
        return false;
    const SHttpTransfer::WaitFunc wait = [this] { return KeepWaiting(); };
    if (m_RequireSignature && !FetchSignature(address))
        return false;
    if (!m_DestinationFile.Open(kWritePermission, true, GetDestination()))
        return false;
    m_pTransfer = std::make_unique<SHttpTransfer>();
    if (!m_pTransfer->Open(address, SAppInfo::Get()->GetName(), wait)) {
        m_bCancelled = m_pTransfer->WasCancelled();
        SetLastError(m_pTransfer->GetError());
        Close();
        return false;
    }
    if (m_pTransfer->GetStatus() != 200) {
        Close();
        return false;
    }
    // A body longer than the file can be is refused before any of it is read.
    const int64_t declared = m_pTransfer->GetContentLength();
    if (declared > 0 && static_cast<uint64_t>(declared) > m_MaxLength) {
        SetLastError(FileDownloaderTooLong(m_MaxLength));
        Close();
        return false;
    }
    m_ContentLength = std::max<int64_t>(declared, 0);
    return true;
}

bool SFileDownloader::FetchSignature(const SString& address)
{
    if (!SHttpTransfer::IsSecureURL(address)) {
        SetLastError(SString(u"A signed file is only fetched over https."));
        return false;
    }
    SHttpTransfer transfer;
    const SHttpTransfer::WaitFunc wait = [this] { return KeepWaiting(); };
    if (!transfer.Open(address + SString(SFileSignature::kSignatureSuffix), SAppInfo::Get()->GetName(), wait)) {
        m_bCancelled = transfer.WasCancelled();
        SetLastError(transfer.GetError());
        return false;
    }
    if (transfer.GetStatus() != 200) {
        m_bSignatureRefused = transfer.GetStatus() == 404;
        SetLastError(SString(u"The file's signature could not be fetched."));
        return false;
    }
    if (transfer.GetContentLength() > static_cast<int64_t>(SFileSignature::kSignatureBytes)) {
        m_bSignatureRefused = true;
        SetLastError(SString(u"The file's signature is not a signature."));
        return false;
    }
    // One byte more than a signature tells a longer body from a signature.
    std::vector<uint8_t> body(SFileSignature::kSignatureBytes + 1);
    size_t got = 0;
    while (got < body.size()) {
        const int32_t read = transfer.Read(body.data() + got, body.size() - got, wait);
        if (read < 0) {
            m_bCancelled = read == SHttpTransfer::kReadCancelled;
            SetLastError(transfer.GetError());
            return false;
        }
        if (read == 0)
            break;
        got += static_cast<size_t>(read);
    }
    if (got != SFileSignature::kSignatureBytes) {
        m_bSignatureRefused = true;
        SetLastError(SString(u"The file's signature is not a signature."));
        return false;
    }
    body.resize(got);
    m_Signature = std::move(body);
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
    SFileSignature::Hasher hasher;
    bool ok = true;
    for (;;) {
        const int32_t got =
            m_pTransfer->Read(block.data(), block.size(), [&] { return UpdateProgress(static_cast<double>(total)); });
        if (got < 0) {
            if (got == SHttpTransfer::kReadError)
                SetLastError(m_pTransfer->GetError());
            m_bCancelled = got == SHttpTransfer::kReadCancelled;
            ok = false;
            break;
        }
        if (got == 0)
            break;
        const size_t count = static_cast<size_t>(got);
        // Nothing past what a file of its kind can be is taken.
        if (count > m_MaxLength - total) {
            SetLastError(FileDownloaderTooLong(m_MaxLength));
            ok = false;
            break;
        }
        hasher.Update(block.data(), count);
        ok = stream ? stream->Write(block.data(), count) : WriteBody(block.data(), count);
        total += count;
        if (!ok)
            break;
        if (!UpdateProgress(static_cast<double>(total))) {
            m_bCancelled = true;
            ok = false;
            break;
        }
    }
    if (ok && stream)
        ok = stream->Finish();
    m_BytesReceived = total;
    m_Digest = hasher.Final();
    if (ok && m_RequireSignature && !SFileSignature::Verify(m_Digest, total, m_Signature.data(), m_Signature.size())) {
        SetLastError(SString(u"The file's signature does not match the file."));
        m_bSignatureRefused = true;
        ok = false;
    }
    // Only a complete body replaces the destination.
    ok = ok ? m_DestinationFile.Close() : m_DestinationFile.Discard();
    StopProgress();
    return ok;
}

void SFileDownloader::Close()
{
    m_pTransfer.reset();
    m_Signature.clear();
    // Still open here means the body never completed: nothing replaces the destination.
    m_DestinationFile.Discard();
}
