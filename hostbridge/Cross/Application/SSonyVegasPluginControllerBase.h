// SSonyVegasPluginControllerBase: the part of the Vegas controller that does
// not touch the plug-in pipe: what the host asked for (new music or a file to
// open), the file the host named or the export writes, the host project's
// length, frame rate and markers, and the name of the message that closes the
// host's dialog.
//
// Interface thread only.
#pragma once

#include "SExportSettings.h"
#include "SFileSpec.h"
#include "SPipeMessageTwo.h"
#include "STime.h"

#include <cstdint>
#include <string>

enum eVegasProjType : int32_t { kVegasProjNone = 0, kVegasProjNew = 1, kVegasProjOpenFile = 2 };

class SSonyVegasPluginControllerBase {
public:
    struct Marker {
        double time = 0; // seconds
        char16_t name[SPipeMessageTwo::kMarkerNameUnits] = {};
    };

    SSonyVegasPluginControllerBase() = default;
    SSonyVegasPluginControllerBase(const SSonyVegasPluginControllerBase&) = delete;
    SSonyVegasPluginControllerBase& operator=(const SSonyVegasPluginControllerBase&) = delete;
    virtual ~SSonyVegasPluginControllerBase() = default;

    virtual bool GetInitInfo() { return true; }
    // By the project type: new music or the host's file; false for none. On
    // success the plug-in type is Vegas again and the Tempesto window learns it.
    virtual bool OpenProject();
    virtual bool OpenProjectNew() { return true; }
    virtual bool OpenFile() = 0;
    virtual bool SendInfoToPlugin() = 0;
    virtual bool SendDisconnectToPlugin(bool closeWindow) = 0;
    virtual bool ClosePopupWindows() = 0;
    virtual bool MinimizeWindows() = 0;

    // The export choices of the Vegas settings: file type (an unset one
    // becomes WAV and is stored), sample-rate index and folder (the fixed
    // folder, or asked for new music; "Invalid Path" when the user chose
    // none). False without application information.
    virtual bool GetFromPrefs(ExportQuality& quality, ExportFileType& fileType, SString& folder);
    // Exports the soundtrack (of the music-search window's project with
    // fromTempesto, else of the active document) as the settings say and
    // hands the file's path to the host, closing its dialog. False, with
    // nothing handed over, when the export failed or the dialog is not there.
    bool ExportToPlugin(bool fromTempesto);
    // The active document when it holds an element, else the music-search window's project.
    bool SendToPlugin();
    bool SendToPluginFromTempesto() { return ExportToPlugin(true); }
    bool SendToPluginFromTimeline() { return ExportToPlugin(false); }

    eVegasProjType GetProjectType() const { return m_ProjectType; }
    const SFileSpec& GetExportFile() const { return m_ExportFile; }
    const std::string& GetCloseMessage() const { return m_CloseMessage; }
    STime GetProjectLength() const { return m_ProjectLength; }
    long GetFrameRateCode() const { return m_FrameRateCode; }
    long GetMarkerCount() const { return m_MarkerCount; }
    const Marker& GetMarker(long index) const { return m_Markers[index]; }

    // The frame-rate code of a host's frame rate: the first of the rates
    // 10.1, 12.1, 15.1, 20.1, 24, 24.1, 25.1, 30, 31.1, 50.1, 60, 61.1 that
    // the rate is below gives 10, 12, 15, 20, 23, 24, 25, 30, 31, 50, 60, 61;
    // rates at or below 1 and of 61.1 or more keep current.
    static long FrameRateCode(double framesPerSecond, long current);

protected:
    // Duplicates the host's file under a free name beside it and opens the duplicate.
    virtual bool OpenProjectFromFile() = 0;

    eVegasProjType m_ProjectType = kVegasProjNone;
    SFileSpec m_ExportFile;
    std::string m_CloseMessage;
    STime m_ProjectLength;
    long m_FrameRateCode = 0;
    long m_MarkerCount = 0;
    Marker m_Markers[SPipeMessageTwo::kMaxMarkers];
};
