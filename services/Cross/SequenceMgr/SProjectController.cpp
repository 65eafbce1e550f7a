/*
 * Ties one project to the objects that work on it. Construction registers the controller as the
 * project's message id, and Initialize builds the working controllers around the same project
 * pointer. The two message handlers then pass work on to the project or to the command controller,
 * after comparing the controller argument with this one.
 */
#include "SProjectController.h"

#include "SCommandController.h"
#include "SExportController.h"
#include "SLogFile.h"
#include "SProjectData.h"
#include "SSoundController.h"

SProjectController::SProjectController(SProjectData* project) : m_pProject(project)
{
    if (m_pProject != nullptr)
        m_pProject->SetMessageID(this);
}

SProjectController::~SProjectController()
{
    // The id is withdrawn before the working controllers go, so the project no longer names this
    // object while they are torn down.
    if (m_pProject != nullptr)
        m_pProject->SetMessageID(nullptr);
    m_pCommandController.reset();
    m_pSoundController.reset();
    m_pExportController.reset();
}

void SProjectController::Initialize()
{
    SLogFile* log = SLogFile::Get();
    log->Log("Project controller init...");
    if (m_pProject != nullptr) {
        log->Log("Project controller command init");
        SetCommandController(std::make_unique<SCommandController>(m_pProject));
        log->Log("Project controller sound init");
        SetSoundController(std::make_unique<SSoundController>(m_pProject));
        log->Log("Project controller export init");
        SetExportController(std::make_unique<SExportController>(m_pProject));
        log->Log("Project controller set init");
        // The links back are set once all three controllers are in place; the export controller
        // gets none.
        m_pCommandController->SetProjectController(this);
        m_pSoundController->SetProjectController(this);
    }
    log->Log("Project controller init done");
}

void SProjectController::SetCommandController(std::unique_ptr<SCommandController> commands)
{
    m_pCommandController = std::move(commands);
}

void SProjectController::SetSoundController(std::unique_ptr<SSoundController> sound)
{
    m_pSoundController = std::move(sound);
}

void SProjectController::SetExportController(std::unique_ptr<SExportController> exporter)
{
    m_pExportController = std::move(exporter);
}

bool SProjectController::OnDocumentOpened(SProjectController* controller)
{
    if (controller != this || m_pProject == nullptr)
        return true;
    m_pProject->BuildSoundClips();
    return true;
}

bool SProjectController::OnIsSoundFileUsed(SProjectController* controller, SSoundFile* file, uint32_t* usage)
{
    // A null controller counts as a query to this project too.
    if ((controller != nullptr && controller != this) || m_pCommandController == nullptr)
        return true;
    uint32_t used = 0;
    const bool unused = m_pCommandController->OnIsSoundFileUsed(file, &used);
    // Or-ing keeps bits already in *usage: 0x1 there and 0x2 here give 0x3.
    if (usage != nullptr)
        *usage |= used;
    return unused;
}
