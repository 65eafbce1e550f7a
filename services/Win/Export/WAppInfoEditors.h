// The editors a finished export can be handed to, one class each (titles,
// multi-drop and backslash rules as WAppDetector lists them). Each drives its
// editor's import dialog (WAppInfo::InjectThroughDialog) with its own
// shortcut, dialog title and waits; Ulead MediaStudio Pro 8 inserts through
// its project tray instead.
#pragma once

#include "WAppInfo.h"

class WAppInfoPremierePro : public WAppInfo {
public:
    WAppInfoPremierePro();
    bool InjectFiles(const std::vector<SString>& paths) override;
};

class WAppAdobeFlash : public WAppInfo {
public:
    WAppAdobeFlash();
    bool InjectFiles(const std::vector<SString>& paths) override;
};

class WAppAdobeAudition : public WAppInfo {
public:
    WAppAdobeAudition();
    bool InjectFiles(const std::vector<SString>& paths) override;
};

class WAppAdobeSoundbooth : public WAppInfo {
public:
    WAppAdobeSoundbooth();
    bool InjectFiles(const std::vector<SString>& paths) override;
};

class WAppAdobePremiereElements : public WAppInfo {
public:
    WAppAdobePremiereElements();
    bool InjectFiles(const std::vector<SString>& paths) override;
};

class WAppAdobeEncore : public WAppInfo {
public:
    WAppAdobeEncore();
    bool InjectFiles(const std::vector<SString>& paths) override;
};

class WAppAdobeAfterEffect : public WAppInfo {
public:
    WAppAdobeAfterEffect();
    bool InjectFiles(const std::vector<SString>& paths) override;
};

class WAppInfoVegas : public WAppInfo {
public:
    WAppInfoVegas();
    bool InjectFiles(const std::vector<SString>& paths) override;
};

// Inserts each file through the project tray: video files (".avi", ".mov")
// with "Insert Video File", others with "Insert Audio File".
class WAppInfoMediaStudio8 : public WAppInfo {
public:
    WAppInfoMediaStudio8();
    bool InjectFiles(const std::vector<SString>& paths) override;
};

class WAppMacromediaFlash8Pro : public WAppInfo {
public:
    WAppMacromediaFlash8Pro();
    bool InjectFiles(const std::vector<SString>& paths) override;
};

class WAppMacromediaFlash8 : public WAppInfo {
public:
    WAppMacromediaFlash8();
    bool InjectFiles(const std::vector<SString>& paths) override;
};

class WAppMacromediaFlashMX2004Pro : public WAppInfo {
public:
    WAppMacromediaFlashMX2004Pro();
    bool InjectFiles(const std::vector<SString>& paths) override;
};

class WAppMacromediaFlashMX2004 : public WAppInfo {
public:
    WAppMacromediaFlashMX2004();
    bool InjectFiles(const std::vector<SString>& paths) override;
};
