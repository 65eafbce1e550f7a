// SLocatorBase: finds a file that a project refers to again when it has moved.
//
// LocateFile keeps a file that still exists; otherwise it tries the same file
// name in the folder of a hint (the project file) and in the folder where the
// user last found a missing file, and last asks the user through the file
// chooser that the interface layer handed over (SetFileChooser). Without a
// chooser, or while blocking interface is suspended, nobody is asked: the
// result is -43 with reason 13 in the SResult.
//
// The last located file is process-wide (shared by all locators, without a
// lock: user-interface thread only). A locator is a local object of its
// caller.
#pragma once

#include "SFileSpec.h"

#include <cstdint>

class SFileChooserBase;
class SResult;
class SRunModeInfo;

class SLocatorBase {
public:
    // Reason left in the SResult when no one could be asked.
    static constexpr int32_t kReasonChooserNotAllowed = 13;

    SLocatorBase() = default;
    SLocatorBase(const SLocatorBase&) = default;
    SLocatorBase& operator=(const SLocatorBase&) = default;
    virtual ~SLocatorBase();

    // Resolves a file reference of an older project (the reference's stored
    // path) to a path: 0 with the path in result, else a code (-128 when the
    // user cancelled). aliasChanged (may be null) tells whether the file was
    // found elsewhere, so that the reference should be updated.
    virtual long ResolveAndLocateSoundFile(const SFileSpec& stored, bool tryLibrary, bool* aliasChanged,
                                           SFileSpec& result) = 0;

    // 0 when the file exists afterwards (file updated to where it was found),
    // -43 when it was not found. found (may be null) is true only when the file
    // was found in a new place.
    virtual short LocateFile(SFileSpec& file, const SFileSpec& hint, bool* found, const SRunModeInfo* runMode,
                             SResult* result);

    // The chooser of the interface layer (not owned; null: nobody can be asked).
    static void SetFileChooser(SFileChooserBase* chooser);
    static SFileChooserBase* GetFileChooser();
    static const SFileSpec& GetLastLocatedFile();
    static void ResetLastLocatedFile();

protected:
    // A path that names an existing regular file.
    static bool IsUsableFile(const SFileSpec& file);
};
