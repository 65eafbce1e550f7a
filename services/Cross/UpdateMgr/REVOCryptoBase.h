// REVOCryptoBase: an XML document (REVODatabase) that lives on disk enciphered when
// its file's extension is "kxml" (any case) and as plain XML otherwise: the local
// update stores, the downloaded update list and the lists inside update packs.
//
// The cipher is the core services' whole-file scheme with its default key
// (SFileEncrypt, SFileDecrypt). The key ships with the program, so the cipher keeps
// a store from casual reading and proves nothing about where a file came from:
// lists from outside are trusted only through their signatures (SFileSignature),
// checked by whoever fetched them.
//
// An enciphered store is deciphered in memory and saved from memory: its plain text
// never reaches the disk. Every save goes through the safe writer (a failed save
// leaves the old store as it was) and makes files readable by their owner only
// (0600). A store whose file is missing, or does not parse, opens as a new document
// whose root element is the root name ("Updates" unless changed).
//
// Copies share the document as REVODatabase copies do and start with an empty
// store file, an empty root name and both flags clear. Each object keeps the XML
// library initialized while it lives. One thread at a time.
#pragma once

#include "REVODatabase.h"
#include "SFileSpec.h"
#include "SString.h"

class REVOCryptoBase : public REVODatabase {
public:
    // The extension of enciphered stores.
    static constexpr const char16_t* kEncipheredExtension = u"kxml";
    static constexpr int kStoreFileMode = 0600;

    explicit REVOCryptoBase(const SFileSpec* file = nullptr);
    REVOCryptoBase(const REVOCryptoBase& other);
    REVOCryptoBase& operator=(const REVOCryptoBase& other);
    ~REVOCryptoBase() override;

    // Opens the file (null: the document's own file). False, with the document left
    // as it was, for an enciphered file that cannot be deciphered; otherwise the
    // file's document or, when the file is missing or does not parse, a new one.
    bool Open(const SFileSpec* file = nullptr) override;
    // Saves to the file (null: the document's own file). A document opened from an
    // enciphered file, or saved to a "kxml" file, is saved enciphered under the
    // target's name with the extension "kxml". Always the root element alone
    // (wholeDocument is not evaluated). False when no document is open or the
    // save failed; then the file on disk is as it was.
    bool Save(const SFileSpec* file = nullptr, bool onlyIfModified = true, bool wholeDocument = false) override;
    // REVODatabase::Close, and the local-store flag cleared.
    void Close() override;
    // Deletes the store file unless it is open as the local store.
    virtual void DeleteDatabase();
    // The root element of the next document made for a missing file.
    virtual void SetRootNodeName(const SString& name) { m_RootName = name; }
    const SString& GetRootNodeName() const { return m_RootName; }

    // The file chosen for this document (by the update manager); empty at first.
    const SFileSpec& GetStoreFile() const { return m_StoreFile; }
    void SetStoreFile(const SFileSpec& file) { m_StoreFile = file; }
    // Whether the open document is the local update store.
    bool IsLocalStoreOpen() const { return m_bLocalStoreOpen; }
    void SetLocalStoreOpen(bool open) { m_bLocalStoreOpen = open; }
    // Whether the open document came from an enciphered file.
    bool IsEnciphered() const { return m_bEnciphered; }

    static bool IsEncipheredName(const SFileSpec& file);

private:
    SFileSpec m_StoreFile;
    SString m_RootName;
    bool m_bLocalStoreOpen = false;
    bool m_bEnciphered = false;
};
