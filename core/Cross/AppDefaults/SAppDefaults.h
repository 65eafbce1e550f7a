// SAppDefaults: the installation defaults "Data.def", a small XML file beside the
// program (root "AppDefaults"): the text of the link to the product page
// ("LinkText"), the address of the update system ("UpdateURL") and the purchase
// node ("Purchase", see SAppPurchaseInfo).
//
// Opening it copies the affiliate code, today's date and the edition flag into
// the machine-wide settings, once: only while the machine-wide "affiliate" is
// still empty. A missing or broken file is no error: an empty document stands in
// for it, every value reads empty or false and the affiliate code is "Orvalon".
//
// A singleton, created by the first Get and never saved back; it keeps the XML
// library initialised while it lives. User-interface thread.
#pragma once

#include "REVODatabase.h"
#include "SAppPurchaseInfo.h"

#include <memory>

class SAppDefaults : public REVODatabase {
public:
    // Opens the file when no document is open yet.
    static SAppDefaults* Get();
    static void Destroy();
    ~SAppDefaults() override;
    SAppDefaults(const SAppDefaults&) = delete;
    SAppDefaults& operator=(const SAppDefaults&) = delete;

    // "Data.def" in the program's folder, or the given file. True when a document is
    // open afterwards (the file's, or the empty stand-in).
    bool Open(const SFileSpec* file = nullptr) override;

    // The link text, or the product page's address when it is empty.
    SString GetLinkText() const;
    SString GetUpdateSystemURL() const;
    // The purchase node given, or the first "/AppDefaults/Purchase"; null when none.
    std::unique_ptr<SAppPurchaseInfo> GetAppPurchaseInfo(xercesc::DOMNode* node = nullptr);
    // The first-start copy into the machine-wide settings (run by Open).
    void SaveAffiliateInfoToPrefs();

private:
    explicit SAppDefaults(const SFileSpec* file = nullptr);
    static std::unique_ptr<SAppDefaults> s_pInstance;
};
