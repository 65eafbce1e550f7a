// WAppDetector: the editors a finished export can be handed to, one of each,
// owned, in the order in which titles are tried (an editor whose title holds
// another's comes first: "Macromedia Flash Professional 8" before
// "Macromedia Flash").
#pragma once

#include "WAppInfo.h"

#include <memory>
#include <vector>

class WAppDetector {
public:
    WAppDetector();
    ~WAppDetector();
    WAppDetector(const WAppDetector&) = delete;
    WAppDetector& operator=(const WAppDetector&) = delete;

    // The editor whose main window is frontmost among the desktop's
    // top-level windows with a title; null when none runs.
    WAppInfo* DetectApp();
    // The editor a window of this title belongs to, without looking at the
    // desktop; null when none.
    WAppInfo* DetectApp(const SString& windowTitle);

    size_t GetSize() const { return m_Editors.size(); }
    WAppInfo* GetAt(size_t index) const { return m_Editors[index].get(); }

private:
    std::vector<std::unique_ptr<WAppInfo>> m_Editors;
};
