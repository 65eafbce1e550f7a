// SPluginExport: the export that the Premiere/After Effects and Vegas
// controllers hand to their host: the whole soundtrack of the active document
// (or of the music-search window's project) rendered without a dialog, with
// the project embedded, into a file of a free name, and checked afterwards.
//
// The file is never one that exists already: new music goes under the
// suggested name into the chosen folder; for a host that named a file of its
// own, the export goes beside that file under a free name derived from it, so
// that the host's file is never overwritten. An export counts only when the
// export reported no failure, ran to its end and left a file that JUCE reads;
// what the host is told of the file (bits, channels, frames, rate) is what
// JUCE reads in it.
//
// Interface thread only.
#pragma once

#include "SExportSettings.h"
#include "SFileSpec.h"
#include "SString.h"

#include <cstdint>

// The audio format of an exported file as JUCE reads it.
struct SPluginAudioInfo {
    int32_t fileType = 0; // 0 WAV, 1 AIFF
    int32_t samplingRate = 0;
    int32_t bitDepth = 0;
    int32_t channels = 0;
    int32_t frames = 0;
};

// What the controller asks for.
struct SPluginExportJob {
    bool fromTempesto = false; // the music-search window's project, else the active document
    bool newMusic = true;      // the host asked for new music (it named no file of its own)
    ExportQuality quality = kExportQuality48k;
    ExportFileType fileType = kExportFileWAV;
    ExportBitDepth bitDepth = kExportBitDepth16;
    SString folder; // the settings' folder: empty for the host's, or kInvalidPath
};

class SUserPrefs;

// The export settings of one host, as accessors of the user settings.
struct SPluginHostPrefs {
    int32_t (SUserPrefs::*getFileType)() const;
    bool (SUserPrefs::*setFileType)(int32_t);
    int32_t (SUserPrefs::*getSampleRate)() const;
    int32_t (SUserPrefs::*getFolderOption)() const;
    SString (SUserPrefs::*getExportFolder)() const;
};

class SPluginExport {
public:
    // The folder of a cancelled folder choice.
    static constexpr const char16_t* kInvalidPath = u"Invalid Path";

    // Asks the user for the export folder with the prompt (over the active
    // window, starting nowhere in particular); kInvalidPath when the user chose none.
    static SString ChooseFolder(const SString& prompt);
    // The "TEXT_SELECT_FOLDER_FOR_EXPORT" text of a controller's package.
    static SString FolderPrompt(const char* package);

    // A host's export choices: the file type (an unset one, -1, becomes
    // unsetType and is stored), the sample-rate index, and the folder by the
    // folder option: 2 the fixed folder; 1 asked for (with the
    // "TEXT_SELECT_FOLDER_FOR_EXPORT" text of promptPackage) when newMusic;
    // otherwise left as it is.
    static void ReadHostPrefs(const SPluginHostPrefs& keys, int32_t unsetType, bool newMusic, const char* promptPackage,
                              ExportQuality& quality, ExportFileType& fileType, SString& folder);

    // Exports as the job says. exportFile: the file the host named (or its
    // folder); afterwards the file written. True when the file was written
    // and reads as audio (info then holds its format); false, with nothing
    // handed over, otherwise (a failure of the export itself has been shown
    // by the export).
    static bool Run(const SPluginExportJob& job, SFileSpec& exportFile, SPluginAudioInfo& info);

    // The format of an audio file as JUCE reads it; false when it does not read.
    static bool ReadAudioInfo(const SFileSpec& file, SPluginAudioInfo& info);
};
