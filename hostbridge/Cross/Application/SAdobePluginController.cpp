#include "SAdobePluginController.h"

#include "SApplicationController.h"
#include "SPipeMessage.h"
#include "SPluginManager.h"
#include "SProjectData.h"
#include "STempestoDlg.h"
#include "STempestoShowStruct.h"
#include "WHostDialog.h"
#include "WPipeController.h"

#include <charconv>
#include <cmath>

namespace {

// The legacy request's texts as the host's fields hold them: at most
// fieldBytes - 1 bytes (the terminator takes the last).
std::string AdobeLegacyField(const std::string& text, size_t fieldBytes)
{
    return text.substr(0, fieldBytes - 1);
}

// Whether a legacy request's wanted length, when it has one, lies within what
// a project can hold (a NaN or an infinity does not).
bool AdobeLegacyLengthInRange(const SPipeMessage& record)
{
    SPipeLegacyData legacy;
    SPipeLegacyData::Read(record.GetLegacyData(), SPipeMessage::kLegacySize, legacy);
    return !legacy.length.present || SProjectData::IsTimeInRange(double(legacy.length.seconds));
}

} // namespace

SAdobePluginController::SAdobePluginController()
{
    m_CloseMessage = kCloseMessageName;
}

SAdobePluginController::~SAdobePluginController()
{
    ClosePipe();
    SPluginManager::EndPluginState();
}

void SAdobePluginController::OpenPipe()
{
    m_Pipe.Open();
}

void SAdobePluginController::ClosePipe()
{
    m_Pipe.Close();
}

bool SAdobePluginController::WaitToConnect(long n)
{
    return m_Pipe.WaitToConnect(n);
}

bool SAdobePluginController::GetInitInfo()
{
    if (m_Pipe.Get() == nullptr)
        return false;
    SPipeMessage answer;
    answer.SetMsgNone();
    if (m_Pipe.Get()->SendRequest(SPipeMessage(1, eMsgInit, u"Default", u"Default", u"Default")))
        answer = m_Pipe.Get()->GetReceivedMsg();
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
    // A request with a length no project can hold is refused as a whole,
    // before anything of it is taken.
    if (m_ProjectType == kPremProjLegacy && !AdobeLegacyLengthInRange(answer))
        return false;
    SPluginManager::Get()->SetPluginType(pluginType);
    SPluginManager::NotifyTempesto();

    SString folderText(answer.GetMessageString(eMsgStr1));
    if (!SFileSpec(folderText).IsValid())
        folderText = SPluginManager::DocumentsFolder();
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
    if (m_Pipe.Get() != nullptr) {
        const SPipeMessage received = m_Pipe.Get()->GetReceivedMsg();
        if (!AdobeLegacyLengthInRange(received))
            return false;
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
    request.m_Length = STime(std::trunc(double(m_Legacy.length.seconds)));
    tempesto->ShowInTempesto(request);
    return true;
}

bool SAdobePluginController::SendInfoToPlugin()
{
    const unsigned long dialog = m_Pipe.FindDialogForResult(kDialogTitle);
    if (dialog == 0)
        return false;
    SPipeMessage info(1, eMsgInfo, u"Default", u"Default", u"Default");
    info.SetMessageString(eMsgStr1, m_ExportFile.GetPath().Str().c_str());
    info.SetNumChannels(m_Channels);
    info.SetBitDepth(m_BitDepth);
    info.SetSamplingRate(m_SamplingRate);
    info.SetNumFrames(m_Frames);
    m_Pipe.Get()->SendRequest(info);
    WHostDialog::PostMessage(dialog, m_CloseMessage.c_str());
    ClosePipe();
    return true;
}

bool SAdobePluginController::SendDisconnectToPlugin(bool closeWindow)
{
    m_Pipe.Disconnect(kDialogTitle, m_CloseMessage, closeWindow);
    return true;
}

bool SAdobePluginController::MinimizeWindows()
{
    WHostDialog::MinimiseMainWindow();
    return true;
}
