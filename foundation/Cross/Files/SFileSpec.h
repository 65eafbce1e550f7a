// SFileSpec: the one type by which the system names a file, a folder or a web
// address (URL).
//
// A local path is held split into its parts by WPathUtilities (POSIX paths; a path
// in Windows form is converted when set); a URL ("http://", "https://") is held as
// text. A folder spec has no file title and its path ends with "/".
//
// Classifying a text (construction, SetPath):
//   1. "http://..." or "https://..." (any case, longer than 7 characters): a URL.
//   2. No ":", "/" or "\": with the folder flag a volume name (the spec becomes the
//      mount point of the first volume so labelled, or empty); else a file name.
//   3. ":" but no separator: an old colon path "Volume:Folder:Name", converted to
//      the mount point of that volume followed by Folder/Name; construction adds
//      ".kds" when the name has no extension.
//   4. Beginning with ".": relative to the folder of the running program.
//   5. Anything else: a path.
//
// Exclusive use holds the file open with an exclusive advisory lock (flock): while
// a spec holds it, SRawFile and other specs in any process of this system cannot
// open the file. Copies never share that lock; it is released by ReleaseExclusiveUse,
// Reset, every setter, assignment and destruction.
//
// A spec is used by one thread at a time. The program's own paths are computed once
// per process.
#pragma once

#include "SFileSpecBase.h"
#include "WPathUtilities.h"

class SFileSpec : public SFileSpecBase {
public:
    // The default extension of colon paths: the system's own audio files.
    static constexpr const char16_t* kDefaultColonExtension = u"kds";

    SFileSpec();
    explicit SFileSpec(const SString& text, bool folder = false);
    SFileSpec(const SFileSpec& other);
    ~SFileSpec() override;

    SFileSpec& operator=(const SFileSpec& other);
    // Two path specs are equal when their paths are (case-sensitive, as the file
    // system is); two URL specs when their URL texts are; a URL never equals a path.
    bool operator==(const SFileSpec& other) const override;
    using SFileSpecBase::operator!=;

    void Reset() override;
    SString GetPath() const override;
    int32_t SetPath(const SString& text, bool folder = false) override;
    // A URL spec gives its URL; a path gives "file://" followed by the absolute path.
    SString GetURL() const override;
    SString GetFileName() const override;
    SString GetFileNameNoExtension() const override;
    SString GetFileNameExtension() const override;
    SString GetPathNoFileName() const override;
    SFileSpec GetSpecNoFileName() const override;
    SString GetParentName() const override;
    SString GetGrandparentPath() const override;
    int32_t SetFileName(const SString& name) override;
    int32_t SetFileNameExtension(const SString& extension) override;
    int32_t SetPathAndFileName(const SString& folder, const SString& name) override;
    int32_t AppendToPath(const SString& part, bool folder) override;
    // The folder of the running program's executable (from /proc/self/exe).
    int32_t SetToApplicationPath() override;
    int32_t SetToApplicationLocation() override;
    // The temporary folder ($TMPDIR, else /tmp) followed by the name; creates nothing.
    int32_t SetToTempFile(const SString& name) override;
    bool IsValid() const override;
    bool Exists() const override;
    uint64_t Size() const override;
    bool IsRemote() const override;
    bool IsLocal() const override;
    bool IsFile() const override;
    bool IsFolder() const override;
    bool IsLocked() const override;
    bool IsWritable() const override;
    // "Take.wav" becomes "Take (2).wav", "Take (3).wav", ... until the name is free.
    // Folders, missing files and URLs are left alone.
    void MakeUnique() override;
    bool IsExclusiveUse() const override;
    bool SetExclusiveUse() const override;
    void ReleaseExclusiveUse() const override;
    void ReadFromString(const SString& text) override;
    SString WriteToString() const override;
    // Opens the folder (or the folder that holds the file) in the desktop's file
    // browser. Nothing happens for a path that does not exist.
    void ShowLocation() const override;
    // Renames the file within its folder, replacing a file of the new name in one
    // step; kNoErr, kRefusedErr (a name that is not IsNameWithinFolder, or the
    // move failed; nothing changed) or kFileNotFoundErr (missing or not a file).
    int32_t Rename(const SString& newName) override;
    // The last-write time in local time; a default (invalid) date when nothing
    // exists at the path.
    SDateTime GetTimeStamp() const override;

    SString GetURLNoFileName() const;
    // The label of the volume that holds the path.
    SString GetVolumeName() const;
    SString GetNetLocation() const;

    SString GetDriveLabel(int serverFlag) const;
    // The mount point of the volume that holds the path, ending with "/".
    SString GetDrivePath() const;
    // Moves the path onto the volume that now carries the named volume: the part
    // below the old volume's mount point is put below the mount point of the first
    // volume so labelled (with check, the first on which the path exists).
    bool ReplaceDriveLetter(const SString& volume, bool check);

    // Whether a volume label answers to a volume name: labels of up to 11 characters
    // match every name of which the label begins with the name's first 11
    // characters; longer labels match when the name's first 16 characters begin with
    // the label. Blanks at the ends are ignored, letter case too.
    static bool MatchesVolumeLabel(const SString& label, const SString& name);

    // The parsed parts (read-only).
    const WPathUtilities& GetParts() const { return *m_pParts; }

private:
    bool IsURL() const { return IsRemote(); }
    void Classify(const SString& text, bool folder, bool construction);
    static bool CheckDriveForVolume(const SString& root, const SString& name);
    // The mount point of the first volume at or after index `first` of the volume
    // list whose label matches the name; empty when none does. The index of the
    // volume found goes to foundIndex.
    static SString ConvertVolumeNameToDrive(const SString& name, size_t first = 0, size_t* foundIndex = nullptr);
    static SString ConvertMacPathToLocalPath(const SString& text);

    std::unique_ptr<WPathUtilities> m_pParts;
    SString m_URL;
    mutable int m_ExclusiveFd = -1;
};
