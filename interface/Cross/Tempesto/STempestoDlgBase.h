// STempestoDlgBase: the handle through which the host plug-in bridge and the
// main program reach the one music-search controller of the process without
// knowing the window that shows it: it forwards host requests (open this
// project, show this cue, export) and keeps a start and a length for its
// caller.
//
// The controller is set once both exist and is never owned; while none is
// set every forwarder does nothing and every question answers false or null.
// STempestoDlg is the concrete class. User-interface thread only.
#pragma once

#include "SCrossPlatformDlg.h"
#include "SString.h"
#include "STime.h"

class SBitFlags;
class SExportSettings;
class SFileSpec;
class SProjectController;
class SProjectData;
class SResult;
class SRunModeInfo;
class STempestoController;
struct STempestoShowStruct;

class STempestoDlgBase : public SCrossPlatformDlg {
public:
    void SetTempestoController(STempestoController* controller) { m_pController = controller; }
    STempestoController* GetTempestoController() const { return m_pController; }

    void SetStartTime(const STime& start) { m_Start = start; }
    STime GetStartTime() const { return m_Start; }
    void SetLengthTime(const STime& length) { m_Length = length; }
    STime GetLengthTime() const { return m_Length; }

    SProjectController* GetProjectController() const;
    SProjectData* GetProjectData() const;
    bool OpenDocument(const SFileSpec& file, const SBitFlags& flags, const SRunModeInfo* runMode, SResult* result);
    bool OpenProject(SProjectData& project, const SRunModeInfo* runMode, SResult* result) const;
    void CloseDocument();
    // The controller's own settings, operation 0, no time.
    void Export();
    // A copy of the given settings, no time.
    void Export(SExportSettings* settings);
    void ResetExportSettings();
    bool IsExportEnabled() const;
    bool IsReportEnabled() const;
    void Report(const SString& title);
    void SelectSearchUsingTempo(float bpm, const STime& start, const STime& length);
    void ShowInTempesto(const STempestoShowStruct& request);
    void NotifyPluginAvailability();
    // The controller's window is told that the cue changed.
    void OnCueChanged();

protected:
    explicit STempestoDlgBase(juce::Component* parent);

private:
    STime m_Start;
    STime m_Length;
    STempestoController* m_pController = nullptr;
};
