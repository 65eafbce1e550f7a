// SLibraryDlgPrompts: connects the library manager's questions to the library
// dialogs. The library manager itself shows nothing; the interface thread
// hands it these prompts (detection, adding and installing libraries, copying
// cues) or runs these calls (removing a library, offline storage folders).
//
// User-interface thread only. parent: the component the dialogs are centred
// around (null: the screen's centre).
#pragma once

#include "SLibraryMgr.h"

#include <vector>

namespace juce {
class Component;
}

class SLibraryDlgPrompts {
public:
    // The licence dialog, the copy dialog, the format dialog (its name the library manager's text of the
    // message key), the file chooser for a library file, and the media request (the copy-at-mount setting
    // preset from the user's settings and stored back when the user answered OK; Cancel ends the copy with
    // SLibraryMgr::kCopyCancelled).
    static SLibraryMgr::SInstallPrompts InstallPrompts(juce::Component* parent);

    // Asks whether to remove the library (offering to delete its audio when it has cues on the hard disk);
    // removes the audio when asked, then gives up the library. False when cancelled or when a step failed.
    static bool AskRemoveLibrary(SLibraryMgr& manager, SLibraryInfo& library, juce::Component* parent);

    // Asks for each offline storage folder in turn; when any came back, the locations are brought up to date
    // again. The locations still missing are handed back.
    static std::vector<SLocationInfo>
    RequestMissingLocations(SLibraryMgr& manager, const std::vector<SLocationInfo>& missing, juce::Component* parent);
};
