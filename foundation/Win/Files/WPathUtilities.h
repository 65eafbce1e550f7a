// WPathUtilities: one path text split into its parts, with the questions that the
// file system answers about it.
//
// Paths are POSIX: the separator is "/", a folder path ends with "/", and there are
// no drive letters. A path in Windows form, as older stored files hold it, is
// converted when it is set: a leading drive letter ("C:" followed by a separator)
// is dropped and every backslash becomes "/". A path that begins with "//" is a
// network path (//server/share/...), kept apart from local paths as before.
//
// The "drive" of a local path is the volume that holds it: GetDrivePath gives the
// mount point of that volume (such as "/" or "/media/user/Disk2/"), and the drive
// label is that volume's label. GetDrive always gives an empty text.
//
// Parsing happens when a path is set; the folder list and the argument list are
// derived from the stored texts on first use; file information is read from the
// file system on every question. One thread at a time per object: even the const
// questions fill caches.
#pragma once

#include "SString.h"

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

class WPathUtilities {
public:
    // One argument of a command line: "/name value", "-name" or a bare value.
    class CArgument {
    public:
        CArgument() = default;
        CArgument(char switchChar, const SString& name, const SString& value)
            : m_Switch(switchChar), m_Name(name), m_Value(value)
        {
        }
        virtual ~CArgument() = default;
        CArgument(const CArgument&) = default;
        CArgument& operator=(const CArgument&) = default;

        char m_Switch = '/';
        SString m_Name;
        SString m_Value;
    };

    // What SetPath(source) parses.
    enum ePathSource : uint32_t { kCommandLine = 0, kExecutable = 1 };

    WPathUtilities();
    WPathUtilities(const SString& text, int folderFlag = 0, int argumentsFlag = 0);
    explicit WPathUtilities(uint32_t source);
    WPathUtilities(const WPathUtilities& other);
    virtual ~WPathUtilities();

    WPathUtilities& operator=(const WPathUtilities& other);
    WPathUtilities& operator=(const char16_t* text);
    // GetPath(0, 0), kept in the object until the next conversion.
    operator const char16_t*() const;

    void SetPath(const SString& text, int folderFlag = 0, int argumentsFlag = 0);
    void SetPath(uint32_t source);
    void SetFileName(const SString& name);
    void SetFileExtension(const SString& extension);
    void RemoveFileName();
    void Reset();

    // Always empty: POSIX paths have no drive letters.
    SString GetDrive() const;
    // The mount point of the volume that holds a local path, ending with "/";
    // empty for relative and network paths.
    SString GetDrivePath() const;
    // A negative index gives the whole folder text.
    SString GetDir(int32_t index) const;
    int32_t GetDirCount() const;
    SString GetLocation() const;
    SString GetFileTitle() const;
    SString GetExtName() const;
    SString GetExtension() const;
    SString GetFileName() const;
    SString GetPath(int argumentsFlag = 0, int givenTextFlag = 0) const;

    int IsFilePath() const;
    int IsFolderPath() const;
    // Absolute and not a network path.
    int IsLocalPath() const;
    int IsRelativePath() const;
    int IsNetworkPath() const;

    void SetArguments(const SString& text);
    int32_t GetArgCount() const;
    // A negative index gives the whole argument text; nameFlag chooses name or value.
    SString GetArgument(int32_t index, int nameFlag) const;
    int32_t FindArgument(const SString& name) const;
    void AddSetArgument(const SString& name, const SString& value);
    void RemoveArgument(int32_t index);

    // Appends "/" unless the text is empty or already ends with "/" or "\". The
    // flag chose between "/" and "\" on Windows; here the separator is always "/".
    static SString AddBackSlash(const char16_t* text, int slashFlag = 0);
    // Removes one trailing "/" or "\".
    static SString RemoveBackSlash(const char16_t* text);

    int ExistFile() const;
    int ExistLocation() const;
    int Exists() const;
    // Size in bytes of a regular file that can be opened for reading.
    bool GetFileSize(uint64_t& size) const;
    // which: 0 creation (birth time when the file system keeps it, else the last
    // status change), 2 last write, other last access; seconds since 1970 (UTC).
    bool GetFileTime(time_t& time, int which) const;
    // Read-only: no owner write permission, or this process may not write it.
    int IsFileReadOnly() const;
    // With serverFlag set, a network path gives its server name.
    SString GetDriveLabel(int serverFlag) const;
    // No short names exist on Linux: both give the path itself when it exists.
    SString GetLongPath() const;
    SString GetShortPath() const;
    // A relative path resolved against base, with "." and ".." resolved.
    SString GetAbsolutePath(const SString& base) const;
    // The path relative to the folder base ("../Music/a.wav", "Sub/a.wav").
    SString GetRelativePath(const SString& base) const;

    // The Windows-form conversion alone: drive letter dropped, "\" turned into "/".
    static SString ToPosixForm(const SString& text);
    // Most characters a file name may hold, in UTF-16 units.
    static constexpr size_t kMaxNameLength = 255;
    // Most characters of a whole path.
    static constexpr size_t kMaxPathLength = 4095;

private:
    void FillDirArray() const;
    void FillArgArray() const;
    bool FillFileInfoStruct(struct stat& info) const;
    std::string NativePath() const;
    std::string NativeLocation() const;

    std::u16string m_GivenText;
    mutable std::u16string m_DriveLabel;
    mutable std::vector<std::u16string> m_Dirs;
    mutable bool m_DirsFilled = false;
    std::u16string m_Folder;
    std::u16string m_Title;
    std::u16string m_Extension;
    mutable std::u16string m_ArgumentText;
    mutable std::vector<CArgument> m_Arguments;
    int32_t m_Relative = 0;
    mutable std::u16string m_FullPathCache;
};
