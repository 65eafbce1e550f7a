/*
 * Carries a Vegas session over the pipe, from the host's first answer to the return of the
 * exported file. GetInitInfo must run first: it fills the project type, export file, markers,
 * length and frame-rate code that the open methods read later. OpenProject then leads through the
 * base to OpenProjectNew or OpenProjectFromFile, and the base's export ends in SendInfoToPlugin.
 * The connected flag and the connection counter are static, so they outlive each controller and
 * are shared by all of them.
 */
#include "SSonyVegasPluginController.h"

#include "SAppInfo.h"
#include "SApplicationController.h"
#include "SBroadcast.h"
#include "SElementBase.h"
#include "SFileOps.h"
#include "SMessageDialog.h"
#include "SOrvalonCore.h"
#include "SPluginManager.h"
#include "SProjectController.h"
#include "SProjectData.h"
#include "SSeqTrackEdit.h"
#include "STempestoDlg.h"
#include "STempestoShowStruct.h"
#include "WHostDialog.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace {

// Whether the host project's length and every marker's time lie within what
// a project can hold (a NaN or an infinity does not).
bool VegasRequestTimesInRange(const SPipeMessageTwo& answer)
{
    if (!SProjectData::IsTimeInRange(answer.GetLength()))
        return false;
    // One marker out of range is enough to refuse the whole request; with no markers the length
    // alone decides.
    for (int32_t i = 0; i < answer.GetMarkerCount(); ++i) {
        double time = 0;
        answer.GetMarker(i, time);
        if (!SProjectData::IsTimeInRange(time))
            return false;
    }
    return true;
}

} // namespace

SSonyVegasPluginController::SSonyVegasPluginController()
{
    m_CloseMessage = kCloseMessageName;
}

SSonyVegasPluginController::~SSonyVegasPluginController()
{
    // The pipe is closed before the state is ended, so a disconnect from this connection that is
    // still waiting on the message thread finds an older number and does nothing.
    ClosePipe();
    SPluginManager::EndPluginState();
}

void SSonyVegasPluginController::OpenPipe()
{
    m_Pipe.Open();
}

void SSonyVegasPluginController::ClosePipe()
{
    m_Pipe.Close();
}

bool SSonyVegasPluginController::WaitToConnect(long n)
{
    return m_Pipe.WaitToConnect(n);
}

bool SSonyVegasPluginController::GetInitInfo()
{
    if (m_Pipe.Get() == nullptr || !m_Pipe.Get()->SendRequest(SPipeMessageTwo(1, eMsgInit, u"Default", u"Default")))
        return false;
    const SPipeMessageTwo answer = m_Pipe.Get()->GetReceivedMsgTwo();
    // An answer of any type but open-file counts as new music.
    m_ProjectType = answer.GetType() == eMsgOpenFile ? kVegasProjOpenFile : kVegasProjNew;
    if (answer.GetHost() != eHostVegas)
        return false;
    // A request with a length or a marker no project can hold is refused as a
    // whole, before anything of it is taken.
    if (!VegasRequestTimesInRange(answer))
        return false;
    SPluginManager::Get()->SetPluginType(kPlugInVegas);
    SPluginManager::NotifyTempesto();

    // The host's path is split and put together again: an empty folder becomes the documents
    // folder, and new music gets a subfolder of its own. A file to be opened keeps its folder,
    // because the path must still lead to the host's file.
    m_ExportFile.SetPath(SString(answer.GetMessageString(eMsgStr1)));
    SString folder = m_ExportFile.GetPathNoFileName();
    if (folder.IsEmpty())
        folder = SPluginManager::DocumentsFolder();
    if (m_ProjectType == kVegasProjNew)
        folder += u"Tenorfield Pro/";
    const SString name = m_ExportFile.GetFileName();
    // Without a file name from the host, the export file holds just the folder.
    if (name.IsEmpty())
        m_ExportFile.SetPath(folder, true);
    else
        m_ExportFile.SetPathAndFileName(folder, name);

    m_MarkerCount = answer.GetMarkerCount();
    for (long i = 0; i < m_MarkerCount; ++i) {
        // Time and name are copied into the controller's own array, because the answer is a local
        // record and OpenProjectNew reads the markers after it is gone.
        Marker& marker = m_Markers[i];
        const char16_t* text = answer.GetMarker(int32_t(i), marker.time);
        PipeText::Copy(marker.name, SPipeMessageTwo::kMarkerNameUnits, text);
    }
    m_ProjectLength = STime(answer.GetLength());
    // The present code is passed as the fallback, so a rate outside the table leaves it unchanged.
    m_FrameRateCode = FrameRateCode(answer.GetFrameRate(), m_FrameRateCode);
    return true;
}

bool SSonyVegasPluginController::OpenProject()
{
    if (SSonyVegasPluginControllerBase::OpenProject())
        return true;
    // A failed open ends the whole connection: the host's dialog is asked to close, the pipe is
    // closed and the plug-in state is reset.
    SendDisconnectToPlugin(true);
    return false;
}

// Works through optional steps, each skipped when its object or value is absent, and reports
// success in every case. OpenProject therefore does not disconnect the host over a missing
// document or window.
bool SSonyVegasPluginController::OpenProjectNew()
{
    SApplicationController* application = SApplicationController::Get();
    if (application == nullptr)
        return true;
    // A document is made here just for the markers; without any, the user starts from the store
    // window with no new document.
    if (m_MarkerCount > 0) {
        SProjectController* document = application->NewDocument(0);
        SProjectData* project = document != nullptr ? document->GetProjectData() : nullptr;
        if (project != nullptr) {
            // Elements can be created through the track's editing type alone, so a marker track of
            // another type gets none.
            if (auto* markers = dynamic_cast<SSeqTrackEdit*>(project->GetMasterMarkerTrack().get())) {
                for (long i = 0; i < m_MarkerCount; ++i) {
                    SElementPtr marker = markers->CreateElement(SElementBase::kMarkerElement, STime(m_Markers[i].time));
                    if (marker)
                        marker->SetName(SString(m_Markers[i].name));
                }
            }
        }
    }
    application->FocusStoreWindow();
    if (m_ProjectLength > STime(0.0)) {
        if (STempestoDlg* tempesto = application->GetTempesto()) {
            STempestoShowStruct request;
            request.m_Kind = 2;
            request.m_CueID = 0;
            request.m_Start = STime(0.0);
            request.m_Length = m_ProjectLength;
            tempesto->ShowInTempesto(request);
        }
    }
    // Zero means the host gave no usable rate, and the program keeps its own.
    if (m_FrameRateCode != 0)
        if (SOrvalonCore* core = SOrvalonCore::Get())
            core->SetAppFrameRate(m_FrameRateCode);
    return true;
}

bool SSonyVegasPluginController::OpenProjectFromFile()
{
    if (SAppInfo::Get() == nullptr)
        return false;
    // The host's path is kept apart, because the duplicate's name is derived from the same file
    // and the two are compared below.
    const SFileSpec hostFile = m_ExportFile;
    SFileSpec duplicate = m_ExportFile;
    duplicate.MakeUnique();
    // The copy refuses what is not a regular file without waiting on it (a pipe
    // or a device the host names would otherwise hold the program).
    if (duplicate == hostFile || SFileOps(hostFile).DuplicateInPlace(duplicate.GetFileName()) != 0) {
        SMessageDialog::Get()->ShowMessage(juce::String("The project/audio file provide by the VEGAS Pro/Movie "
                                                        "Studio plugin could not be opened by Tenorfield Pro."),
                                           juce::String("OK"), juce::String());
        return false;
    }
    // From here on the export file names the duplicate, so OpenFile opens the copy and not the
    // host's original.
    m_ExportFile = duplicate;
    const bool opened = OpenFile();
    // The waiting broadcasts and the frame rate are handled whether or not the document opened;
    // the result is returned afterwards.
    SBroadcast::Get()->BroadcastAllWaiting();
    if (m_FrameRateCode != 0)
        if (SOrvalonCore* core = SOrvalonCore::Get())
            core->SetAppFrameRate(m_FrameRateCode);
    return opened;
}

bool SSonyVegasPluginController::OpenFile()
{
    SApplicationController* application = SApplicationController::Get();
    return application != nullptr && application->OpenDocument(m_ExportFile) != nullptr;
}

bool SSonyVegasPluginController::SendInfoToPlugin()
{
    // A dialog other than 0 also means that the client exists, so the pipe is used below without
    // another null test.
    const unsigned long dialog = m_Pipe.FindDialogForResult(kDialogTitle);
    if (dialog == 0)
        return false;
    SPipeMessageTwo info(1, eMsgInfo, u"Default", u"Default");
    info.SetMessageString(eMsgStr1, m_ExportFile.GetPath().Str().c_str());
    // The order matters: the path goes out while the pipe is open, then the dialog is told to
    // close, and the pipe is closed last.
    m_Pipe.Get()->SendRequest(info);
    WHostDialog::PostMessage(dialog, m_CloseMessage.c_str());
    ClosePipe();
    return true;
}

bool SSonyVegasPluginController::SendDisconnectToPlugin(bool closeWindow)
{
    m_Pipe.Disconnect(kDialogTitle, m_CloseMessage, closeWindow);
    return true;
}

bool SSonyVegasPluginController::MinimizeWindows()
{
    WHostDialog::MinimiseMainWindow();
    return true;
}
