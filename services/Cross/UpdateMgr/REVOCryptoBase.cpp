/*
 * Reads and writes an XML document either enciphered or plain, choosing by file extension. Open
 * deciphers into memory and imports the text, or leaves a plain file to REVODatabase, and falls
 * back to a new document when neither yields one. It records the choice in m_bEnciphered, which
 * Save consults later.
 */
#include "REVOCryptoBase.h"

#include "SFileDecrypt.h"
#include "SFileEncrypt.h"
#include "SFileOps.h"

#include <vector>

REVOCryptoBase::REVOCryptoBase(const SFileSpec* file) : REVODatabase(file), m_RootName(u"Updates")
{
    REVODatabase::InitializeXMLFramework();
    SetFileMode(kStoreFileMode);
}

REVOCryptoBase::REVOCryptoBase(const REVOCryptoBase& other) : REVODatabase(other)
{
    // Each constructor initializes the framework once to balance the one terminate in the
    // destructor; assignment does not, as its object already did.
    REVODatabase::InitializeXMLFramework();
}

REVOCryptoBase& REVOCryptoBase::operator=(const REVOCryptoBase& other)
{
    if (this == &other)
        return *this;
    REVODatabase::operator=(other);
    m_StoreFile = SFileSpec();
    m_RootName = SString();
    m_bLocalStoreOpen = false;
    m_bEnciphered = false;
    return *this;
}

REVOCryptoBase::~REVOCryptoBase()
{
    REVODatabase::TerminateXMLFramework();
}

bool REVOCryptoBase::IsEncipheredName(const SFileSpec& file)
{
    return file.GetFileNameExtension().CompareIgnoreCase(SString(kEncipheredExtension)) == 0;
}

bool REVOCryptoBase::Open(const SFileSpec* file)
{
    const SFileSpec spec = file ? *file : GetDatabasePath();
    const bool enciphered = IsEncipheredName(spec);
    bool opened = false;
    // A missing enciphered file skips both branches and reaches CreateDocument with opened still
    // false.
    if (enciphered && spec.Exists()) {
        std::vector<uint8_t> plain;
        SFileDecrypt decrypt(spec, SFileSpec());
        if (!decrypt.DecryptToMemory(plain, REVODatabase::kMaxDocumentBytes))
            return false;
        opened = ImportXMLString(plain.data(), static_cast<uint32_t>(plain.size()));
        SetDatabasePath(spec);
    } else if (!enciphered) {
        opened = REVODatabase::Open(&spec);
    }
    // Set even when the document is new, so a store created for a missing "kxml" file is
    // enciphered on its first save.
    m_bEnciphered = enciphered;
    if (!opened) {
        opened = CreateDocument(m_RootName);
        SetDatabasePath(spec);
    }
    return opened;
}

bool REVOCryptoBase::Save(const SFileSpec* file, bool onlyIfModified, bool /*wholeDocument*/)
{
    if (!IsDatabaseOpen())
        return false;
    SFileSpec target = file ? *file : GetDatabasePath();
    // Plain saving needs both conditions. A document opened from "a.kxml" and saved to "b.xml" is
    // therefore written enciphered as "b.kxml".
    if (!m_bEnciphered && !IsEncipheredName(target))
        return REVODatabase::Save(&target, onlyIfModified, false);
    if (!IsEncipheredName(target))
        target.SetFileNameExtension(SString(kEncipheredExtension));
    return SaveEncoded(&target, onlyIfModified, false,
                       [](const uint8_t* bytes, size_t count, std::vector<uint8_t>& encoded) {
                           // Both file names are empty because EncryptMemory works on the buffers
                           // alone.
                           SFileEncrypt encrypt{SFileSpec(), SFileSpec()};
                           return encrypt.EncryptMemory(bytes, count, encoded);
                       });
}

void REVOCryptoBase::Close()
{
    REVODatabase::Close();
    m_bLocalStoreOpen = false;
}

void REVOCryptoBase::DeleteDatabase()
{
    if (m_bLocalStoreOpen || !m_StoreFile.Exists())
        return;
    SFileOps(m_StoreFile).Delete(nullptr);
}
