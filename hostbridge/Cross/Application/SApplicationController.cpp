#include "SApplicationController.h"

#include "SAppPrefs.h"
#include "SBroadcast.h"
#include "SBroadcastMessage.h"
#include "SCommandController.h"
#include "SElementBase.h"
#include "SExportSettings.h"
#include "SPluginManager.h"
#include "SProjectController.h"
#include "SSeqTrack.h"
#include "SSoundController.h"
#include "SSoundFile.h"
#include "STempestoController.h"
#include "STempestoDlg.h"
#include "SUserPrefs.h"
#include "SViewExtras.h"
#include "SWaveLoadingQueue.h"

SApplicationController::SApplicationController()
    : m_bShowWaveforms(SUserPrefs::Get()->GetShowWave()), m_bAutoScroll(SUserPrefs::Get()->GetAutoScroll()),
      m_bAutoSnap(SUserPrefs::Get()->GetAutoSnap()), m_bFirstRun(SAppPrefs::Get()->GetFirstRun()),
      m_pTempesto(std::make_unique<STempestoDlg>(nullptr))
{
}

SApplicationController::~SApplicationController() = default;

void SApplicationController::SetInstance(SApplicationController* controller)
{
    if (s_pInstance == controller)
        return;
    delete s_pInstance;
    s_pInstance = controller;
}

void SApplicationController::Destroy()
{
    delete s_pInstance;
    s_pInstance = nullptr;
}

bool SApplicationController::Init()
{
    const int type = SUserPrefs::Get()->GetTrackHeightType();
    SViewExtras::SetHeightType(static_cast<eTimelineItemSetHeight>(type));
    return true;
}

void SApplicationController::OnAutoScroll()
{
    m_bAutoScroll = !m_bAutoScroll;
    SUserPrefs::Get()->SetAutoScroll(m_bAutoScroll);
}

void SApplicationController::OnAutoSnap()
{
    m_bAutoSnap = !m_bAutoSnap;
    SUserPrefs::Get()->SetAutoSnap(m_bAutoSnap);
}

void SApplicationController::HideWaveForms()
{
    m_bShowWaveforms = !SUserPrefs::Get()->GetShowWave();
    SUserPrefs::Get()->SetShowWave(m_bShowWaveforms);
    if (SWaveLoadingQueue::IsInstance()) {
        if (m_bShowWaveforms)
            SWaveLoadingQueue::Get()->AddSoundFilesToLoadingQueue();
        else
            SWaveLoadingQueue::Get()->PurgeWaveLoadQueues();
    }
    SBroadcast::Get()->BroadcastGlobal(kMsgShowWaveData, nullptr, nullptr);
}

SProjectController* SApplicationController::GetOrOpenProject()
{
    return m_pActiveProject ? m_pActiveProject : NewDocument(0);
}

void SApplicationController::CreateNewPluginConnection(ePluginControllerType type)
{
    SPluginManager::Get()->CreateCommunication(type == kPluginControllerNone ? kPluginControllerStudio : type);
}

void SApplicationController::SetActiveProject(SProjectController* project)
{
    if (project == m_pActiveProject)
        return;
    if (m_pActiveProject && m_pActiveProject->GetSoundController())
        m_pActiveProject->GetSoundController()->SetPlaybackMode(kPlaybackModeNone);
    m_pActiveProject = project;
    SBroadcast* broadcast = SBroadcast::Get();
    if (project) {
        if (SSoundController* sound = project->GetSoundController())
            sound->SetPlaybackMode(kPlaybackModeSlave);
        broadcast->SetActiveMessageId(project);
        broadcast->Broadcast(kMsgDocumentSwitchCurrent, false, project, nullptr, nullptr);
        STime start = project->GetSoundController() ? project->GetSoundController()->GetTime() : STime(0.0);
        STime length = project->GetCommandController()
                           ? project->GetCommandController()->GetRecommendedElementLength(start)
                           : STime(0.0);
        // The switch is announced before the start and length, whose times
        // live on this stack: both are delivered now, never queued.
        broadcast->BroadcastGlobal(kMsgTempestoStartAndLength, false, &start, &length);
    } else {
        broadcast->ResetActiveMessageId();
        broadcast->Broadcast(kMsgDocumentSwitchCurrent, false, nullptr, nullptr, nullptr);
    }
    if (STempestoController* tempesto = m_pTempesto->GetTempestoController())
        tempesto->OnActiveProjectChanged(project != nullptr);
}

SExportSettings& SApplicationController::GetExportSettings()
{
    if (!m_pExportSettings)
        m_pExportSettings = std::make_unique<SExportSettings>();
    return *m_pExportSettings;
}

void SApplicationController::PrepareElementClipboard(SSeqTrack* source)
{
    m_pClipboard.reset();
    SSoundFile* file = source ? source->GetTrackExclusiveSoundFile() : nullptr;
    const bool group = source && source->IsUsage(1);
    m_pClipboard = std::make_unique<SSeqTrack>(group ? 1u : 2u, file);
}

void SApplicationController::AddClipboardElement(SElementPtr& element, const STime& time)
{
    if (m_pClipboard)
        m_pClipboard->AddElement(element, time);
}

bool SApplicationController::ClearClipboard()
{
    m_pClipboard.reset();
    return true;
}

bool SApplicationController::IsPasteDataAvailable() const
{
    return m_pClipboard && m_pClipboard->GetNumElements() > 0;
}

SSeqTrack* SApplicationController::CreateTrackForSameCueElements(const SElementVector& elements)
{
    SSoundFile* file = elements.empty() || !elements.front() ? nullptr : elements.front()->GetSourceFile();
    auto* track = (file && file->IsMultiLayerParentFile()) ? new SSeqTrack(1u, file) : new SSeqTrack(2u, nullptr);
    track->CopyElements(elements);
    return track;
}

bool SApplicationController::SaveCopyData(SElementVector& elements)
{
    m_CopyData = elements;
    return true;
}

bool SApplicationController::OnAppModeChange()
{
    PerformPlatformAppModeChange();
    return true;
}
