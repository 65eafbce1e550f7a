// SAdobePluginControllerBase: the part of the Premiere Pro, Premiere Elements
// and After Effects controller that does not touch the plug-in pipe: what the
// host asked for (new music, a file to open, a legacy cue request), the file
// the host named or the export writes, the audio format of the last export,
// and the name of the message that closes the host's dialog.
//
// Interface thread only.
#pragma once

#include "SExportSettings.h"
#include "SFileSpec.h"
#include "SString.h"

#include <cstdint>
#include <string>

enum ePremProjType : int32_t { kPremProjNone = 0, kPremProjNew = 1, kPremProjOpenFile = 2, kPremProjLegacy = 3 };

class SAdobePluginControllerBase {
public:
    SAdobePluginControllerBase() = default;
    SAdobePluginControllerBase(const SAdobePluginControllerBase&) = delete;
    SAdobePluginControllerBase& operator=(const SAdobePluginControllerBase&) = delete;
    virtual ~SAdobePluginControllerBase() = default;

    virtual bool GetInitInfo() { return true; }
    // By the project type: new music, the host's file, or the legacy request;
    // false for none. On success the Tempesto window learns the change.
    virtual bool OpenProject();
    // Brings the main window forward. True.
    virtual bool OpenProjectNew();
    virtual bool OpenProjectLegacy() = 0;
    // Opens the export file as a document tab; a failure ends the plug-in's
    // connection state (plug-in type 0).
    virtual bool OpenFile();
    virtual bool SendInfoToPlugin() = 0;
    virtual bool SendDisconnectToPlugin(bool closeWindow) = 0;
    virtual bool ClosePopupWindows() = 0;
    virtual bool MinimizeWindows() = 0;

    // The export choices of the connected host's settings: file type (an
    // unset one becomes the platform's and is stored), sample-rate index and
    // folder (the fixed folder, or asked for new music; "Invalid Path" when
    // the user chose none). Other hosts leave the three as they are. False
    // without application information.
    virtual bool GetFromPrefs(ExportQuality& quality, ExportFileType& fileType, SString& folder);
    // Exports the soundtrack (of the music-search window's project with
    // fromTempesto, else of the active document) as the host's settings say
    // and hands the file to the host, closing its dialog. False, with nothing
    // handed over, when the export failed or the dialog is not there.
    bool ExportToPlugin(bool fromTempesto);
    // The active document when it holds an element, else the music-search window's project.
    bool SendToAdobe();
    bool SendToAdobeTempesto() { return ExportToPlugin(true); }
    bool SendToAdobeTimeline() { return ExportToPlugin(false); }
    // Whether the active document holds an element.
    static bool TimelineProject();

    ePremProjType GetProjectType() const { return m_ProjectType; }
    const SFileSpec& GetExportFile() const { return m_ExportFile; }
    // The registered name of the message that closes the host's dialog.
    const std::string& GetCloseMessage() const { return m_CloseMessage; }

    // The audio format of the export being handed over (0 between exports).
    int32_t GetFileType() const { return m_FileType; }
    int32_t GetSamplingRate() const { return m_SamplingRate; }
    int32_t GetBitDepth() const { return m_BitDepth; }
    int32_t GetChannels() const { return m_Channels; }
    int32_t GetFrames() const { return m_Frames; }

protected:
    // An unset file type: WAV on Windows, AIFF elsewhere.
    static int32_t AdobeDefaultFileType();
    // Opens the host's file (project or audio file with an embedded project) as a document tab.
    virtual bool OpenProjectFromFile();
    ePremProjType m_ProjectType = kPremProjNone;
    SFileSpec m_ExportFile;
    int32_t m_FileType = 0;
    int32_t m_SamplingRate = 0;
    int32_t m_BitDepth = 0;
    int32_t m_Channels = 0;
    int32_t m_Frames = 0;
    std::string m_CloseMessage;
};
