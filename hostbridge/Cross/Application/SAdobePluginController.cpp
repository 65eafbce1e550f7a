#include "SAdobePluginController.h"

#include "SAppInfo.h"
#include "SApplicationController.h"
#include "SLocation.h"
#include "SMessageDialog.h"
#include "SPipeMessage.h"
#include "SPluginManager.h"
#include "STempestoDlg.h"
#include "STempestoShowStruct.h"
#include "WHostDialog.h"
#include "WPipeController.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <charconv>

namespace {

// The legacy request's texts as the host's fields hold them: at most
// fieldBytes - 1 bytes (the terminator takes the last).
std::string AdobeLegacyField(const std::string& text, size_t fieldBytes)
{
    return text.substr(0, fieldBytes - 1);
}

} // namespace

SAdobePluginController::SAdobePluginController()
{
    m_CloseMessage = kCloseMessageName;
}

SAdobePluginController::~SAdobePluginController()
{
    ClosePipe();
    EndPluginState();
}

void SAdobePluginController::OpenPipe()
{
    if (m_pPipe != nullptr)
        return;
    const uint64_t connection = ++s_Connection;
    m_pPipe = std::make_unique<WPipeController>(eControlClient, ePipeMsgOne);
    m_pPipe->SetDisconnectCallback([connection](void*) {
        // The pipe thread: only the flag here; the plug-in state belongs to the message thread.
        if (s_Connection.load() != connection)
            return;
        s_bConnected.store(false);
        juce::MessageManager::callAsync([connection] {
            if (s_Connection.load() != connection)
                return;
            EndPluginState();
        });
    });
}

void SAdobePluginController::ClosePipe()
{
    ++s_Connection; // whatever the old client still reports is of an ended connection
    m_pPipe.reset();
}

bool SAdobePluginController::WaitToConnect(long n)
{
    // A client whose host went away is of an ended connection, even if it has
    // found a new host since: the new connection gets a client of its own.
    if (m_pPipe != nullptr && !s_bConnected.load())
        ClosePipe();
    OpenPipe();
    const bool connected = m_pPipe->WaitToConnect(n);
    s_bConnected.store(connected);
    return connected;
}

bool SAdobePluginController::GetInitInfo()
{
    if (m_pPipe == nullptr)
        return false;
    SPipeMessage answer;
    answer.SetMsgNone();
    if (m_pPipe->SendRequest(SPipeMessage(1, eMsgInit, u"Default", u"Default", u"Default")))
        answer = m_pPipe->GetReceivedMsg();
    else
        answer = SPipeMessage(0, eMsgNone, nullptr, nullptr, nullptr);

    const eMsgType type = answer.GetType();
    m_ProjectType = type == eMsgOpenFile ? kPremProjOpenFile : type == eMsgLegacy ? kPremProjLegacy : kPremProjNew;
    ePlugInType pluginType = kPlugInNone;
    switch (answer.GetHost()) {
    case eHostPremiereElements:
        pluginType = kPlugInPremiereElements;
        break;
    case eHostPremierePro:
        pluginType = kPlugInPremierePro;
        break;
    case eHostAfterEffects:
        pluginType = kPlugInAfterEffects;
        break;
    default:
        return false;
    }
    SPluginManager::Get()->SetPluginType(pluginType);
    SPluginManager::NotifyTempesto();

    SString folderText(answer.GetMessageString(eMsgStr1));
    if (!SFileSpec(folderText).IsValid())
        folderText = SLocation::Get()->GetFolder(kFolderDocuments).GetPath();
    m_ExportFile.SetPath(folderText);
    SString folder = m_ExportFile.GetPathNoFileName();
    if (m_ProjectType == kPremProjNew)
        folder += u"Tenorfield Pro/";
    m_ExportFile.SetPathAndFileName(folder, m_ExportFile.GetFileName());
    return true;
}

bool SAdobePluginController::OpenProject()
{
    if (SAdobePluginControllerBase::OpenProject())
        return true;
    SendDisconnectToPlugin(true);
    return false;
}

bool SAdobePluginController::OpenProjectLegacy()
{
    SPipeLegacyData legacy;
    if (m_pPipe != nullptr) {
        const SPipeMessage received = m_pPipe->GetReceivedMsg();
        // A request that does not read whole is not acted on in part.
        SPipeLegacyData::Read(received.GetLegacyData(), SPipeMessage::kLegacySize, legacy);
    }
    legacy.title.text1 = AdobeLegacyField(legacy.title.text1, 16);
    legacy.title.cueNumber = AdobeLegacyField(legacy.title.cueNumber, 16);
    legacy.title.text3 = AdobeLegacyField(legacy.title.text3, 512);
    legacy.variation.text = AdobeLegacyField(legacy.variation.text, 514);
    m_Legacy = legacy;

    SApplicationController* application = SApplicationController::Get();
    if (application == nullptr)
        return false;
    application->FocusStoreWindow();
    STempestoDlg* tempesto = application->GetTempesto();
    if (tempesto == nullptr)
        return false;
    STempestoShowStruct request;
    request.m_Kind = 3;
    const std::string& digits = m_Legacy.title.cueNumber;
    uint32_t cue = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), cue);
    request.m_CueID = cue;
    request.m_Start = STime(0.0);
    request.m_Length = STime(double(int64_t(m_Legacy.length.seconds)));
    tempesto->ShowInTempesto(request);
    return true;
}

bool SAdobePluginController::SendInfoToPlugin()
{
    const unsigned long dialog = WHostDialog::Find(kDialogTitle);
    if (dialog == 0 || m_pPipe == nullptr) {
        SMessageDialog::Get()->ShowMessage(juce::String("Error: Plug-in connection failure"), juce::String("OK"),
                                           juce::String());
        return false;
    }
    SPipeMessage info(1, eMsgInfo, u"Default", u"Default", u"Default");
    info.SetMessageString(eMsgStr1, m_ExportFile.GetPath().Str().c_str());
    info.SetNumChannels(m_Channels);
    info.SetBitDepth(m_BitDepth);
    info.SetSamplingRate(m_SamplingRate);
    info.SetNumFrames(m_Frames);
    m_pPipe->SendRequest(info);
    WHostDialog::PostMessage(dialog, m_CloseMessage.c_str());
    ClosePipe();
    return true;
}

bool SAdobePluginController::SendDisconnectToPlugin(bool closeWindow)
{
    const unsigned long dialog = WHostDialog::Find(kDialogTitle);
    if (dialog != 0) {
        if (closeWindow) {
            MinimizeWindows();
            WHostDialog::PostClose(dialog);
        } else {
            WHostDialog::PostMessage(dialog, m_CloseMessage.c_str());
        }
        ClosePipe();
    }
    EndPluginState();
    return true;
}

bool SAdobePluginController::MinimizeWindows()
{
    SAppInfo* info = SAppInfo::Get();
    void* handle = info != nullptr ? info->GetAppHandle() : nullptr;
    if (handle == nullptr)
        return true;
    juce::Desktop& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i) {
        juce::Component* window = desktop.getComponent(i);
        if (window != nullptr && window->getWindowHandle() == handle) {
            if (juce::ComponentPeer* peer = window->getPeer())
                peer->setMinimised(true);
            break;
        }
    }
    return true;
}
