// SProjectController: the controller of one open project.
//
// It is the identity of every per-document broadcast message (SMessageId is
// its first base, so a message's id is the controller itself): on
// construction it hands itself to its project as the message id, which the
// project passes down its track tree, and takes it back on destruction. It
// listens to the project messages and, when its own document opens, builds
// the sound clips of every audio track of the project.
//
// The working controllers of a document (commands, sound, export) are made
// by Initialize in a derived controller of the program; this build has none
// of those classes yet, so Initialize only records the start and end of the
// initialisation in the debug log.
//
// Ownership: the project is not owned and must outlive the controller.
// Threads: the interface thread.
#pragma once

#include "SMessageId.h"
#include "SProjectMessageListener.h"

class SProjectData;

class SProjectController : public SMessageId, public SProjectMessageListener {
public:
    // With a project, the project (and its tracks) take this controller as
    // their message id.
    explicit SProjectController(SProjectData* project);
    ~SProjectController() override;
    SProjectController(const SProjectController&) = delete;
    SProjectController& operator=(const SProjectController&) = delete;

    // Creates the working controllers; a derived controller replaces it.
    virtual void Initialize();

    SProjectData* GetProjectData() const { return m_pProject; }

protected:
    // For its own document: rebuilds the clips of every audio track.
    bool OnDocumentOpened(SProjectController* controller) override;

private:
    SProjectData* m_pProject;
};
