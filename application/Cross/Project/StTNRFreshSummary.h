// StTNRFreshSummary: while it lives, the project answers every selection
// query from its track tree as it stands, not from the summary that the
// change messages refresh. A command that runs right after a click (before
// the messages are delivered) or in the middle of its own edit needs that.
//
// Restores the previous hold on destruction. Interface thread only.
#pragma once

#include "SProjectData.h"

class StTNRFreshSummary {
public:
    explicit StTNRFreshSummary(SProjectData* project)
        : m_pProject(project), m_bWasHeld(project != nullptr && project->GetHoldSummary())
    {
        if (m_pProject != nullptr)
            m_pProject->SetHoldSummary(true);
    }
    ~StTNRFreshSummary()
    {
        if (m_pProject != nullptr)
            m_pProject->SetHoldSummary(m_bWasHeld);
    }
    StTNRFreshSummary(const StTNRFreshSummary&) = delete;
    StTNRFreshSummary& operator=(const StTNRFreshSummary&) = delete;

private:
    SProjectData* m_pProject;
    bool m_bWasHeld;
};
