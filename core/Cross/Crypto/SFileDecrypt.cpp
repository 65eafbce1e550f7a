/*
 * Decrypts a whole file, either into the destination file or into memory. Both ways read the
 * source in chunks and push them through an SDecryptStream, whose sink writes or appends the
 * plaintext. Finish has to succeed before the result counts, because the padding and the length
 * block are settled there. Process needs Open first, while DecryptToMemory opens its own source
 * and leaves the member files alone.
 */
#include "SFileDecrypt.h"

#include "SDecrypt.h"
#include "SDecryptStream.h"

#include <algorithm>

SFileDecrypt::SFileDecrypt(const SFileSpec& source, const SFileSpec& destination, const unsigned char* key,
                           unsigned int keyLength, const unsigned char* extra)
    : SCryptoBase(source, destination, key, keyLength)
{
    if (extra)
        std::copy_n(extra, m_Extra.size(), m_Extra.begin());
}

SFileDecrypt::~SFileDecrypt()
{
    // Discards a destination that was opened but never committed.
    CloseFiles();
}

bool SFileDecrypt::Open()
{
    return OpenFiles();
}

void SFileDecrypt::Close()
{
    CloseFiles();
}

bool SFileDecrypt::Process()
{
    SDecrypt cipher(GetKeyBytes(), GetKeyLength());
    SDataBlock readBuffer(kChunkSize, 0);
    SDecryptStream stream(cipher, [this](const uint8_t* bytes, size_t count) {
        const SDataBlock block(bytes, static_cast<uint32_t>(count), 0);
        // A short write returns false, which makes the stream fail and ends the loop.
        return m_DestinationFile.Write(block) == static_cast<int32_t>(count);
    });
    const int64_t total = m_SourceFile.GetFileSize();
    StartProgress(static_cast<double>(total));
    int64_t done = 0;
    bool ok = true;
    while (ok && done < total) {
        // A file of 40000 bytes is read as 16384, 16384 and 7232.
        const int32_t want = static_cast<int32_t>(std::min<int64_t>(total - done, kChunkSize));
        const int32_t got = m_SourceFile.Read(readBuffer, want, true);
        ok = got > 0 && stream.Write(readBuffer.GetPtr(), static_cast<size_t>(got));
        // A negative result from a failed read must not move the progress count backwards.
        done += std::max(got, 0);
        if (ok && !UpdateProgress(static_cast<double>(done)))
            ok = false;
    }
    ok = ok && stream.Finish();
    UpdateProgress(static_cast<double>(done));
    // Called on failure as well, since it also closes the source and removes the temporary file.
    ok = CommitDestination(ok);
    StopProgress();
    return ok;
}

bool SFileDecrypt::DecryptToMemory(std::vector<uint8_t>& plaintext, uint64_t maxBytes)
{
    plaintext.clear();
    SRawFile source;
    if (!source.Open(kReadPermission, true, GetSource()))
        return false;
    const int64_t total = source.GetFileSize();
    // The sign is tested before the cast, which would turn a negative size into a huge one. The
    // block check refuses a damaged length before anything is decrypted.
    if (total < 0 || static_cast<uint64_t>(total) > maxBytes || total % kBlockSize != 0)
        return false;
    // The plaintext is never longer than the file, so the sink's appends do not reallocate.
    plaintext.reserve(static_cast<size_t>(total));
    SDecrypt cipher(GetKeyBytes(), GetKeyLength());
    SDecryptStream stream(cipher, [&plaintext](const uint8_t* bytes, size_t count) {
        plaintext.insert(plaintext.end(), bytes, bytes + count);
        return true;
    });
    SDataBlock readBuffer(kChunkSize, 0);
    int64_t done = 0;
    bool ok = true;
    while (ok && done < total) {
        const int32_t want = static_cast<int32_t>(std::min<int64_t>(total - done, kChunkSize));
        const int32_t got = source.Read(readBuffer, want, true);
        ok = got > 0 && stream.Write(readBuffer.GetPtr(), static_cast<size_t>(got));
        done += std::max(got, 0);
    }
    ok = ok && stream.Finish();
    source.Close();
    // The sink has already appended earlier pieces by the time a later one fails, so the partial
    // text is dropped.
    if (!ok)
        plaintext.clear();
    return ok;
}
