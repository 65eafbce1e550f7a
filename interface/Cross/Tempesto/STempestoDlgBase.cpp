/*
 * Passes host requests on to the music-search controller, testing the pointer on each call because
 * the controller may be set late or taken away. Questions and open requests turn a missing
 * controller into false or null, so a caller cannot tell that case from a refusal by the
 * controller. Results and errors otherwise come back unchanged, and no project state is kept here.
 */
#include "STempestoDlgBase.h"

#include "SExportSettings.h"
#include "STempestoController.h"
#include "STempestoShowStruct.h"

STempestoDlgBase::STempestoDlgBase(juce::Component* parent) : SCrossPlatformDlg(parent) {}

SProjectController* STempestoDlgBase::GetProjectController() const
{
    return m_pController != nullptr ? m_pController->GetProjectController() : nullptr;
}

SProjectData* STempestoDlgBase::GetProjectData() const
{
    return m_pController != nullptr ? m_pController->GetProjectData() : nullptr;
}

bool STempestoDlgBase::OpenDocument(const SFileSpec& file, const SBitFlags& flags, const SRunModeInfo* runMode,
                                    SResult* result)
{
    // Without a controller the && stops early and result is left unwritten, so false does not
    // imply that it holds an error.
    return m_pController != nullptr && m_pController->OpenDocument(file, flags, runMode, result);
}

// Can be const because only the pointer belongs to this object; the controller behind it does
// change.
bool STempestoDlgBase::OpenProject(SProjectData& project, const SRunModeInfo* runMode, SResult* result) const
{
    return m_pController != nullptr && m_pController->OpenProject(project, runMode, result);
}

void STempestoDlgBase::CloseDocument()
{
    if (m_pController != nullptr)
        m_pController->CloseDocument();
}

void STempestoDlgBase::Export()
{
    if (m_pController != nullptr)
        m_pController->Export(kExportOperationUser, STime(0.0));
}

void STempestoDlgBase::Export(SExportSettings* settings)
{
    // The pointer goes on as given, null included.
    if (m_pController != nullptr)
        m_pController->Export(settings, STime(0.0));
}

void STempestoDlgBase::ResetExportSettings()
{
    if (m_pController != nullptr)
        m_pController->ResetExportSettings();
}

bool STempestoDlgBase::IsExportEnabled() const
{
    return m_pController != nullptr && m_pController->IsExportEnabled();
}

bool STempestoDlgBase::IsReportEnabled() const
{
    return m_pController != nullptr && m_pController->IsReportEnabled();
}

void STempestoDlgBase::Report(const SString& title)
{
    if (m_pController != nullptr)
        m_pController->Report(title);
}

void STempestoDlgBase::SelectSearchUsingTempo(float bpm, const STime& start, const STime& length)
{
    if (m_pController != nullptr)
        m_pController->SelectSearchUsingTempo(bpm, start, length);
}

void STempestoDlgBase::ShowInTempesto(const STempestoShowStruct& request)
{
    // The controller's answer is dropped, since it is true whether or not the request was acted
    // on.
    if (m_pController != nullptr)
        m_pController->OnShowInTempesto(request);
}

void STempestoDlgBase::NotifyPluginAvailability()
{
    if (m_pController != nullptr)
        m_pController->NotifyPluginAvailability();
}

void STempestoDlgBase::OnCueChanged()
{
    if (m_pController != nullptr)
        m_pController->OnCueChanged();
}
