// SLocator: resolves the file references of older projects and finds their
// moved sound files.
//
// Older projects refer to a sound file by a record of the movie engine that
// holds the file's last path; without that engine the stored path is all there
// is. Resolution keeps the order: the stored path, then (when asked) the music
// library, which knows a cue's file by its name and can copy it from its
// media, then the user, through the file chooser the interface layer handed
// over (SLocatorBase::SetFileChooser), titled "Locate:  " and the file's name.
// Without a chooser the result is -43 (the interface asks later).
//
// No data; copied freely. User-interface thread only.
#pragma once

#include "SLocatorBase.h"

class SLocator : public SLocatorBase {
public:
    SLocator() = default;
    SLocator(const SLocator&) = default;
    SLocator& operator=(const SLocator&) = default;
    ~SLocator() override;

    long ResolveAndLocateSoundFile(const SFileSpec& stored, bool tryLibrary, bool* aliasChanged,
                                   SFileSpec& result) override;
};
