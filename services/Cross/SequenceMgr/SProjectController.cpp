#include "SProjectController.h"

#include "SLogFile.h"
#include "SProjectData.h"

SProjectController::SProjectController(SProjectData* project) : m_pProject(project)
{
    if (m_pProject != nullptr)
        m_pProject->SetMessageID(this);
}

SProjectController::~SProjectController()
{
    if (m_pProject != nullptr)
        m_pProject->SetMessageID(nullptr);
}

void SProjectController::Initialize()
{
    SLogFile::Get()->Log("Project controller init...");
    SLogFile::Get()->Log("Project controller init done");
}

bool SProjectController::OnDocumentOpened(SProjectController* controller)
{
    if (controller != this || m_pProject == nullptr)
        return true;
    SSeqTrackBaseVector tracks;
    m_pProject->GetTracks(tracks, SSeqTrackBase::kUsageAudio);
    for (const SSeqTrackBasePtr& track : tracks) {
        if (auto* edit = dynamic_cast<SSeqTrackEdit*>(track.get()))
            edit->BuildSoundClipVector();
    }
    return true;
}
