// SDocumentData: the project data of one open document of the program. Its
// tracks keep their view settings (SViewExtras) in the project file.
// Interface thread only.
#pragma once

#include "SProjectData.h"

class SDocumentData : public SProjectData {
public:
    explicit SDocumentData(ProjectType type = kTimelineProject) : SProjectData(type) {}
    ~SDocumentData() override = default;

    // A new SViewExtras, owned by the track that asked.
    SViewExtrasBase* CreateViewExtras() override;
};
