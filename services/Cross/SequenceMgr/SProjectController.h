// SProjectController: the controller of one open project.
//
// It is the identity of every per-document broadcast message (SMessageId is
// its first base, so a message's id is the controller itself): on
// construction it hands itself to its project as the message id, which the
// project passes down its track tree, and takes it back on destruction. It
// listens to the project messages and, when its own document opens, builds
// the sound clips of every audio track of the project.
//
// Initialize makes the document's working controllers: the command
// controller and the sound controller, each told that this is its project
// controller, and the export controller (a derived controller of the program
// replaces them by its own). Asked whether a sound file is in use, it adds
// its own project's use through the command controller.
//
// Ownership: the project is not owned and must outlive the controller; the
// working controllers are owned and deleted with it (commands first).
// Threads: the interface thread.
#pragma once

#include "SMessageId.h"
#include "SProjectMessageListener.h"

#include <memory>

class SCommandController;
class SExportController;
class SProjectData;
class SSoundController;

class SProjectController : public SMessageId, public SProjectMessageListener {
public:
    // With a project, the project (and its tracks) take this controller as
    // their message id.
    explicit SProjectController(SProjectData* project);
    ~SProjectController() override;
    SProjectController(const SProjectController&) = delete;
    SProjectController& operator=(const SProjectController&) = delete;

    // Creates the working controllers; a derived controller replaces it.
    // Without a project it makes none.
    virtual void Initialize();

    SCommandController* GetCommandController() const { return m_pCommandController.get(); }
    SSoundController* GetSoundController() const { return m_pSoundController.get(); }
    SExportController* GetExportController() const { return m_pExportController.get(); }
    SProjectData* GetProjectData() const { return m_pProject; }

protected:
    // For its own document: rebuilds the clips of every audio track.
    bool OnDocumentOpened(SProjectController* controller) override;
    // For its own query or one without a controller: the command
    // controller's answer, its use added to *usage.
    bool OnIsSoundFileUsed(SProjectController* controller, SSoundFile* file, uint32_t* usage) override;

    // For a derived controller that makes its own.
    void SetCommandController(std::unique_ptr<SCommandController> commands);
    void SetSoundController(std::unique_ptr<SSoundController> sound);
    void SetExportController(std::unique_ptr<SExportController> exporter);

private:
    std::unique_ptr<SCommandController> m_pCommandController;
    std::unique_ptr<SSoundController> m_pSoundController;
    std::unique_ptr<SExportController> m_pExportController;
    SProjectData* m_pProject;
};
