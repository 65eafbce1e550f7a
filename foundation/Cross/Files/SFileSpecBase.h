// SFileSpecBase: the interface by which the system names a file, a folder or a web
// address, and the operations that need nothing but that interface (the folder
// writability probe, the base rule of unique names, URL parameters, the long
// extension, the folder test and valid file names).
//
// SFileSpec is its only implementation. Results of the changing operations
// (SErrorCodes.h): kNoErr for success, kRefusedErr for a refused request,
// kFileNotFoundErr for a missing file.
#pragma once

#include "SDateTime.h"
#include "SErrorCodes.h"
#include "SString.h"

#include <cstdint>

class SFileSpec;

class SFileSpecBase {
public:
    // Longest URL that AddURLParam builds.
    static constexpr uint32_t kMaxURLLength = 2080;

    virtual ~SFileSpecBase();

    virtual bool operator==(const SFileSpec& other) const = 0;
    virtual void Reset() = 0;
    virtual SString GetPath() const = 0;
    virtual int32_t SetPath(const SString& text, bool folder = false) = 0;
    virtual SString GetURL() const = 0;
    virtual SString GetFileName() const = 0;
    virtual SString GetFileNameNoExtension() const = 0;
    virtual SString GetFileNameExtension() const = 0;
    virtual SString GetPathNoFileName() const = 0;
    virtual SFileSpec GetSpecNoFileName() const = 0;
    virtual SString GetParentName() const = 0;
    virtual SString GetGrandparentPath() const = 0;
    virtual int32_t SetFileName(const SString& name) = 0;
    virtual int32_t SetFileNameExtension(const SString& extension) = 0;
    virtual int32_t SetPathAndFileName(const SString& folder, const SString& name) = 0;
    virtual int32_t AppendToPath(const SString& part, bool folder) = 0;
    virtual int32_t SetToApplicationPath() = 0;
    virtual int32_t SetToApplicationLocation() = 0;
    virtual int32_t SetToTempFile(const SString& name) = 0;
    virtual bool IsValid() const = 0;
    virtual bool Exists() const = 0;
    virtual uint64_t Size() const = 0;
    virtual bool IsRemote() const = 0;
    virtual bool IsLocal() const = 0;
    virtual bool IsFile() const = 0;
    virtual bool IsFolder() const = 0;
    virtual bool IsLocked() const = 0;
    // For a folder: whether a file can be created in it (a probe file is created
    // and removed again). For anything else: false here; SFileSpec answers for files.
    virtual bool IsWritable() const;
    // Base rule: "Take.wav" becomes "Take(2).wav", "Take(3).wav", ... until the name
    // is free. A URL is left alone.
    virtual void MakeUnique();
    virtual bool IsExclusiveUse() const = 0;
    virtual bool SetExclusiveUse() const = 0;
    virtual void ReleaseExclusiveUse() const = 0;
    virtual void ReadFromString(const SString& text) = 0;
    virtual SString WriteToString() const = 0;
    virtual void ShowLocation() const = 0;
    virtual int32_t Rename(const SString& newName) = 0;
    virtual SDateTime GetTimeStamp() const = 0;

    // Appends "name=value" to the URL, the value escaped; false when the name or the
    // value is empty or the URL would grow past kMaxURLLength (then nothing changes).
    bool AddURLParam(const SString& name, const SString& value);
    bool AddURLParam(const SString& name, int32_t number);
    // The part of the file name after its last "."; unlike the extension, of any length.
    SString GetLongExtension() const;
    // Whether folder is a folder spec whose path begins this spec's path.
    bool IsInFolder(const SFileSpec& folder) const;
    bool operator!=(const SFileSpec& other) const;

    // The text with each of \ / : * ? " < > | replaced by "-".
    static SString String2ValidFileName(const SString& text);
    // Whether name names an entry of a folder and nothing else: not empty, not
    // "." or "..", and without a separator ("/" or "\") or a zero that could
    // lead out of the folder. What renames and copies "within the folder" take.
    static bool IsNameWithinFolder(const SString& name);

protected:
    SFileSpecBase() = default;
    SFileSpecBase(const SFileSpecBase&) = default;
    SFileSpecBase(const SString&, bool) {}
    SFileSpecBase& operator=(const SFileSpecBase&) = default;

private:
    bool AppendURLParameter(const SString& name, const SString& encodedValue);
};
