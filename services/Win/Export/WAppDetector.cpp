/*
 * Keeps one object per supported editor and works out which of them a window belongs to. The
 * constructor fills the list, and the search without arguments hands each desktop window title to
 * the overload that asks the editors in list order. Returned pointers belong to the detector and
 * must not outlive it.
 */
#include "WAppDetector.h"

#include "WAppInfoEditors.h"
#include "WDesktop.h"

WAppDetector::WAppDetector()
{
    m_Editors.push_back(std::make_unique<WAppInfoPremierePro>());
    m_Editors.push_back(std::make_unique<WAppAdobeFlash>());
    m_Editors.push_back(std::make_unique<WAppAdobeAudition>());
    m_Editors.push_back(std::make_unique<WAppAdobeSoundbooth>());
    m_Editors.push_back(std::make_unique<WAppAdobePremiereElements>());
    m_Editors.push_back(std::make_unique<WAppAdobeEncore>());
    m_Editors.push_back(std::make_unique<WAppAdobeAfterEffect>());
    m_Editors.push_back(std::make_unique<WAppInfoVegas>());
    m_Editors.push_back(std::make_unique<WAppInfoMediaStudio8>());
    // The longer titles must stay ahead of the shorter ones they contain, because the first match
    // wins.
    m_Editors.push_back(std::make_unique<WAppMacromediaFlash8Pro>());
    m_Editors.push_back(std::make_unique<WAppMacromediaFlash8>());
    m_Editors.push_back(std::make_unique<WAppMacromediaFlashMX2004Pro>());
    m_Editors.push_back(std::make_unique<WAppMacromediaFlashMX2004>());
}

WAppDetector::~WAppDetector() = default;

WAppInfo* WAppDetector::DetectApp(const SString& windowTitle)
{
    if (windowTitle.IsEmpty())
        return nullptr;
    for (const auto& editor : m_Editors)
        if (editor->MatchesWindowTitle(windowTitle))
            return editor.get();
    return nullptr;
}

WAppInfo* WAppDetector::DetectApp()
{
    WDesktop desktop;
    // Windows form the outer loop, so the window order decides between two running editors, not
    // the list order.
    for (WWindow window : desktop.GetTopLevelWindows())
        if (WAppInfo* editor = DetectApp(desktop.GetTitle(window)))
            return editor;
    return nullptr;
}
