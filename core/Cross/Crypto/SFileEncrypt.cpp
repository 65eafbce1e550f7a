/*
 * Encrypts a whole file or a block of memory with AES in the data-file scheme. Both ways pad the
 * text to whole blocks and then ask SDecryptStream whether a length block must follow, so writer
 * and reader share one definition of it. Process needs Open first and ends in CommitDestination;
 * EncryptMemory uses only the key. The key is set anew in each call.
 */
#include "SFileEncrypt.h"

#include "SDecryptStream.h"

#include <cryptopp/aes.h>
#include <cryptopp/modes.h>

#include <algorithm>

SFileEncrypt::SFileEncrypt(const SFileSpec& source, const SFileSpec& destination, const unsigned char* key,
                           unsigned int keyLength)
    : SCryptoBase(source, destination, key, keyLength)
{
}

SFileEncrypt::~SFileEncrypt()
{
    CloseFiles();
}

bool SFileEncrypt::Open()
{
    return OpenFiles();
}

void SFileEncrypt::Close()
{
    CloseFiles();
}

bool SFileEncrypt::Process()
{
    SDataBlock readBuffer(kChunkSize, kPadByte);
    SDataBlock writeBuffer(kChunkSize, 0);
    CryptoPP::ECB_Mode<CryptoPP::AES>::Encryption cipher;
    try {
        cipher.SetKey(GetKeyBytes(), GetKeyLength());
    } catch (const CryptoPP::Exception&) {
        // Nothing has been read yet; the opened destination is discarded later by Close or the
        // destructor.
        return false;
    }
    const int64_t total = m_SourceFile.GetFileSize();
    StartProgress(static_cast<double>(total));
    int64_t done = 0;
    uint8_t lastByte = 0;
    bool ok = true;
    while (ok && done < total) {
        const int32_t want = static_cast<int32_t>(std::min<int64_t>(total - done, kChunkSize));
        const int32_t got = m_SourceFile.Read(readBuffer, want, true);
        ok = got > 0;
        if (ok) {
            // Taken at the last byte read, ahead of any padding, so after the loop it is the last
            // byte of the plaintext itself.
            lastByte = readBuffer.GetPtr()[got - 1];
            // Rounds up to whole blocks: 20 bytes become 32, while a full chunk of 16384 stays as
            // it is.
            const uint32_t padded = (static_cast<uint32_t>(got) + kBlockSize - 1) / kBlockSize * kBlockSize;
            readBuffer.SetValidDataSize(padded);
            cipher.ProcessData(writeBuffer.GetPtr(padded), readBuffer.GetPtr(), padded);
            ok = m_DestinationFile.Write(writeBuffer) == static_cast<int32_t>(padded);
            done += got;
        }
        if (ok && !UpdateProgress(static_cast<double>(done)))
            ok = false;
    }
    // An empty file gets no length block, so its encrypted form is empty too.
    if (ok && done > 0 && SDecryptStream::NeedsLengthBlock(lastByte)) {
        // Records the plaintext size, not the padded one: 20 bytes ending in 0xFE give 32
        // enciphered bytes plus this block, 48 in all.
        const SDecryptStream::Block length = SDecryptStream::MakeLengthBlock(static_cast<uint64_t>(done));
        cipher.ProcessData(writeBuffer.GetPtr(kBlockSize), length.data(), kBlockSize);
        ok = m_DestinationFile.Write(writeBuffer) == static_cast<int32_t>(kBlockSize);
    }
    UpdateProgress(static_cast<double>(done));
    ok = CommitDestination(ok);
    StopProgress();
    return ok;
}

// The bytes must not lie inside the result vector, which is cleared and refilled before they are
// copied. They are not touched when count is 0.
bool SFileEncrypt::EncryptMemory(const uint8_t* bytes, size_t count, std::vector<uint8_t>& encrypted)
{
    encrypted.clear();
    CryptoPP::ECB_Mode<CryptoPP::AES>::Encryption cipher;
    try {
        cipher.SetKey(GetKeyBytes(), GetKeyLength());
    } catch (const CryptoPP::Exception&) {
        return false;
    }
    // Chunks are enciphered block by block (ECB), so the whole text is one chunk here.
    const size_t padded = (count + kBlockSize - 1) / kBlockSize * kBlockSize;
    const bool lengthBlock = count > 0 && SDecryptStream::NeedsLengthBlock(bytes[count - 1]);
    // Filling with the pad byte first means that the copy below leaves the padding already in
    // place.
    encrypted.assign(padded + (lengthBlock ? kBlockSize : 0), kPadByte);
    if (count > 0)
        std::copy_n(bytes, count, encrypted.begin());
    if (lengthBlock) {
        const SDecryptStream::Block length = SDecryptStream::MakeLengthBlock(static_cast<uint64_t>(count));
        std::copy(length.begin(), length.end(), encrypted.begin() + static_cast<ptrdiff_t>(padded));
    }
    // Enciphers in place, the length block included, since ECB treats each block on its own.
    cipher.ProcessData(encrypted.data(), encrypted.data(), encrypted.size());
    return true;
}
